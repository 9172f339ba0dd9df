#include "separation/color_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/triplet_table.h"
#include "separation/chain_fixture.h"
#include "separation/separation_context.h"

namespace quilset::test {
namespace {

using printer_data::BinaryColorTable;
using printer_data::TaggedColorTable;
using ::testing::ElementsAre;

SeparationContextPtr Engine(const HalftoneParams& params, SeparationJobBlock job = JobBlock()) {
    SeparationContextPtr engine;
    int32_t first = 0;
    EXPECT_EQ(CreateSeparationEngine(job, params, first, engine), EngineStatus::kOk);
    engine->mainBlock = 5000;
    engine->firstHalftoneBlock = 2000;
    engine->dotTableBlock = 2010;
    return engine;
}

// Three inputs on 3 nodes an axis; every channel holds 10 + channel.
BinaryColorTable ThreeInputTable(int tableKind, int inkCount = 4) {
    return {.grid = MakeGrid(false, 3, inkCount, [](int c, auto&) { return 10 + c; }),
            .tableKind = tableKind,
            .ramp = {0, 100, 200}};
}

std::span<const uint8_t> Node(const SeparationState& state, size_t node) {
    return state.lutData.subspan(node * static_cast<size_t>(state.inkCount), state.inkCount);
}

// Diagonal nodes of a 3 x 3 x 3 grid.
constexpr size_t kDiagonal[] = {0, 13, 26};

TEST(BinaryColorTable, ReadsTheHeaderAndTheLocator) {
    BinaryColorTable table = ThreeInputTable(2);
    table.classValue = 250;
    table.darkPercent = -3;
    table.locator = {1, 2, 3, 4, 5, 6};
    const SeparationContextPtr engine = Engine(ColorParams());
    ASSERT_EQ(ReadBinaryColorTable(*engine, BinaryColorTableBlock(table)), EngineStatus::kOk);
    const SeparationState& state = engine->state;
    EXPECT_EQ(state.tableKind, 1);
    EXPECT_EQ(state.classValue, 250);
    EXPECT_EQ(state.darkPercent, -3);
    EXPECT_EQ(state.mainBlock, 5000);
    EXPECT_EQ(state.firstHalftoneBlock, 2000);
    EXPECT_EQ(state.dotTableBlock, 0);  // the locator decides
    EXPECT_THAT(state.locatorBlock, ElementsAre(1, 2, 3, 4, 5, 6));
    EXPECT_THAT(state.gridCounts, ElementsAre(3, 3, 3, 1));
    EXPECT_EQ(engine->keyChannel, 3);
    EXPECT_FALSE(state.fineRamp);

    table.locator.clear();
    table.tableKind = 4;
    table.grid = MakeGrid(false, 3, 6, [](int, auto&) { return 0; });
    const SeparationContextPtr other = Engine(ColorParams());
    ASSERT_EQ(ReadBinaryColorTable(*other, BinaryColorTableBlock(table)), EngineStatus::kOk);
    EXPECT_TRUE(other->state.locatorBlock.empty());
    EXPECT_EQ(other->keyChannel, 5);  // kind 4 keeps its key in channel 5
}

TEST(BinaryColorTable, RampFillRewritesTheGrayDiagonalUnlessTheJobSwitchesItOff) {
    struct Case {
        const char* what;
        HalftoneParams params;
        int32_t fillCode, jobVariant, tableKind;
        bool filled;
    };
    const Case cases[] = {
        {"gray job", GrayParams(), 0, 0, 1, true},
        {"colour job", ColorParams(), 0, 0, 1, false},
        {"colour job with fill code 50", ColorParams(), 50, 0, 1, true},
        {"gray job of variant 1", GrayParams(), 0, 1, 1, false},
        {"kind 0", GrayParams(), 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SeparationJobBlock job = JobBlock();
        job.fillCode = c.fillCode;
        job.jobVariant = c.jobVariant;
        const SeparationContextPtr engine = Engine(c.params, job);
        ASSERT_EQ(
            ReadBinaryColorTable(*engine, BinaryColorTableBlock(ThreeInputTable(c.tableKind))),
            EngineStatus::kOk);
        const SeparationState& state = engine->state;
        for (size_t i = 0; i < 3; ++i) {
            const auto node = Node(state, kDiagonal[i]);
            if (c.filled) {
                EXPECT_THAT(node, ElementsAre(0, 0, 0, 100 * i)) << c.what;
            } else {
                EXPECT_THAT(node, ElementsAre(10, 11, 12, 13)) << c.what;
            }
        }
        EXPECT_THAT(Node(state, 1), ElementsAre(10, 11, 12, 13)) << c.what;
    }
}

TEST(BinaryColorTable, TheDensityStepFollowsTheTablesPercentages) {
    SeparationJobBlock job = JobBlock();
    job.fillCode = 50;  // a colour job, screened in cells, with the ramp fill on
    BinaryColorTable table = ThreeInputTable(3);
    table.ramp = {0, 128, 255};
    const auto diagonal = [&](int classValue, int darkPercent) {
        table.classValue = classValue;
        table.darkPercent = darkPercent;
        const SeparationContextPtr engine = Engine(ColorParams(), job);
        EXPECT_EQ(ReadBinaryColorTable(*engine, BinaryColorTableBlock(table)), EngineStatus::kOk);
        std::vector<int> keys;
        for (const size_t node : kDiagonal) keys.push_back(Node(engine->state, node)[3]);
        return keys;
    };
    EXPECT_THAT(diagonal(100, 100), ElementsAre(0, 128, 255));
    // G(128) = (25500 + (50 x 127^2 + 1) / 255) / 100 = 286; (255 x 128 + 143) / 286 = 114.
    EXPECT_THAT(diagonal(150, 100), ElementsAre(0, 114, 255));
    // Percentages that make the divisor 0 change nothing, rather than divide by it.
    EXPECT_THAT(diagonal(0, 0), ElementsAre(0, 128, 255));
}

TEST(BinaryColorTable, FourInputsInvertTheDensityCurveAlongTheKeyAxis) {
    const auto keyAxis = [](int classValue) {
        const BinaryColorTable table = {
            .grid = MakeGrid(true, 3, 6, [](int c, auto& in) { return c == 5 ? in[3] : 7; }),
            .classValue = classValue,
            .darkPercent = 100};
        const SeparationContextPtr engine = Engine(GrayParams());
        EXPECT_EQ(ReadBinaryColorTable(*engine, BinaryColorTableBlock(table)), EngineStatus::kOk);
        std::vector<std::vector<uint8_t>> nodes;
        for (size_t n = 0; n < 3; ++n) {
            const auto node = Node(engine->state, n);
            nodes.emplace_back(node.begin(), node.end());
        }
        EXPECT_THAT(Node(engine->state, 3), ElementsAre(7, 7, 7, 7, 7, 0));  // off the key axis
        return nodes;
    };
    const auto flat = keyAxis(100);
    EXPECT_THAT(flat[1], ElementsAre(0, 0, 0, 0, 0, 127));
    EXPECT_THAT(flat[2], ElementsAre(0, 0, 0, 0, 0, 255));
    // A stronger ink at tone 0 needs more of the key for the same density.
    const auto strong = keyAxis(250);
    EXPECT_GT(strong[1][5], 127);
    EXPECT_EQ(strong[2][5], 255);
}

TaggedColorTable FourInputTagged() {
    TaggedColorTable table;
    table.grid = MakeGrid(true, 2, 8, [](int c, auto& in) { return c == 3 ? in[3] : 20 + c; });
    table.inkIds = {3, 2, 1, 0, 4, 5, 6, 255};
    table.tableKind = 3;
    return table;
}

TEST(TaggedColorTable, ReadsChunksInDirectoryOrder) {
    TaggedColorTable table = FourInputTagged();
    table.percents = {{150, 90}};
    table.moreChunks = {{"cdbg", printer_data::ByteWriter().Le16(300).Le16(80).Take()},
                        {"gama", {1, 2, 3}}};
    const SeparationContextPtr engine = Engine(GrayParams());
    ASSERT_EQ(ReadTaggedColorTable(*engine, TaggedColorTableBlock(table)), EngineStatus::kOk);
    const SeparationState& state = engine->state;
    EXPECT_EQ(engine->keyChannel, 3);
    EXPECT_THAT(state.inkIds,
                ElementsAre(3, 2, 1, 0, 4, 5, 6, 255, 255, 255, 255, 255, 255, 255, 255, 255));
    EXPECT_EQ(state.classValue, 300);  // the later chunk wins
    EXPECT_EQ(state.darkPercent, 80);
    EXPECT_EQ(state.dotTableBlock, 2010);
    EXPECT_THAT(state.gridCounts, ElementsAre(2, 2, 2, 2));
    EXPECT_EQ(state.lutData.size(), 16U * 8);
    EXPECT_TRUE(state.locatorBlock.empty());
    EXPECT_FALSE(state.fineRamp);
}

TEST(TaggedColorTable, FillsTheKeyAxisFromItsRampAndKeepsTheFineRamp) {
    TaggedColorTable table = FourInputTagged();
    table.ramp = {{5, 250}};
    table.fineRamp = {.bitsPerValue = 12,
                      .channelCount = 2,
                      .levels = {0, 128, 255},
                      .values = {0, 1, 2000, 2001, 4080, 4079}};
    const SeparationContextPtr engine = Engine(GrayParams());
    ASSERT_EQ(ReadTaggedColorTable(*engine, TaggedColorTableBlock(table)), EngineStatus::kOk);
    const SeparationState& state = engine->state;
    EXPECT_THAT(Node(state, 0), ElementsAre(0, 0, 0, 5, 0, 0, 0, 0));
    EXPECT_THAT(Node(state, 1), ElementsAre(0, 0, 0, 250, 0, 0, 0, 0));
    EXPECT_THAT(Node(state, 2), ElementsAre(20, 21, 22, 0, 24, 25, 26, 27));
    ASSERT_TRUE(state.fineRamp);
    EXPECT_EQ(state.fineRamp->levelCount, 3);
    EXPECT_EQ(state.fineRamp->channelCount, 2);
    EXPECT_EQ(state.fineRamp->bitsPerValue, 12);
    EXPECT_THAT(state.fineRamp->values, ElementsAre(0, 1, 2000, 2001, 4080, 4079));
    EXPECT_EQ(state.fineRamp->levels[1], 128);
}

TEST(ColorTables, RefuseBlocksOutsideTheFormat) {
    const auto tagged = [](auto change) {
        TaggedColorTable table = FourInputTagged();
        change(table);
        return TaggedColorTableBlock(table);
    };
    const auto binary = [](auto change) {
        BinaryColorTable table = ThreeInputTable(1);
        change(table);
        return BinaryColorTableBlock(table);
    };
    Bytes farDirectory = tagged([](auto&) {});
    farDirectory[20] = 200;
    Bytes farChunk = tagged([](auto&) {});
    Bytes noRamp = binary([](auto&) {});
    noRamp.pop_back();
    farChunk[31] = 0x7F;
    const std::pair<const char*, Bytes> cases[] = {
        {"nodes that do not rise", tagged([](auto& t) {
             t.grid.nodeLists[1] = {0, 0};
         })},
        {"nodes that stop short of 255", tagged([](auto& t) {
             t.grid.nodeLists[3] = {0, 200};
         })},
        {"no clut chunk", printer_data::TaggedBlock({{"cdbg", {0, 1, 0, 1}}})},
        {"a directory past the end", farDirectory},
        {"a chunk past the end", farChunk},
        {"a fine ramp whose levels fall", tagged([](auto& t) {
             t.fineRamp = {.channelCount = 1, .levels = {0, 200, 100, 255}, .values = {0, 0, 0, 0}};
         })},
        {"a ramp shorter than the key axis", tagged([](auto& t) { t.ramp = {{1}}; })},
        {"a gray diagonal that leaves the grid", tagged([](auto& t) {
             t.grid = MakeGrid(false, 3, 4, [](int, auto&) { return 0; });
             t.grid.nodeLists[1] = {0, 255};
             t.inkIds = {1, 2, 3, 0};
             t.ramp = {{0, 1, 2}};
         })},
        {"binary axes of different counts", binary([](auto& t) {
             t.grid.nodeLists[2] = {0, 255};
         })},
        {"binary kind 4 with 4 channels", binary([](auto& t) { t.tableKind = 4; })},
        {"binary table of 17 channels",
         binary([](auto& t) { t.grid = MakeGrid(false, 3, 17, [](int, auto&) { return 0; }); })},
        {"binary table without its ramp", noRamp},
    };
    for (const auto& [what, block] : cases) {
        const SeparationContextPtr engine = Engine(GrayParams());
        const EngineStatus status = block[kColorTableFormByte] == kTaggedForm
                                        ? ReadTaggedColorTable(*engine, block)
                                        : ReadBinaryColorTable(*engine, block);
        EXPECT_EQ(status, EngineStatus::kBadBlock) << what;
    }
}

TEST(AuxiliaryBlocks, NeedTheirChunks) {
    TaggedColorTable aux;
    aux.grid = MakeGrid(false, 2, 3, [](int c, auto&) { return c; });
    aux.inkIds = {0, 1, 2};
    AuxColorTable table;
    ASSERT_EQ(ReadAuxColorTable(TaggedColorTableBlock(aux), table), EngineStatus::kOk);
    EXPECT_EQ(table.channelCount, 3);
    EXPECT_THAT(table.gridCounts, ElementsAre(2, 2, 2));
    EXPECT_THAT(std::span(table.nodes).first(6), ElementsAre(0, 1, 2, 0, 1, 2));

    EXPECT_EQ(ReadAuxColorTable(printer_data::TaggedBlock({}), table), EngineStatus::kBadBlock);
    EXPECT_EQ(ReadAuxColorTable(printer_data::TaggedBlock({{"gama", {}}}), table),
              EngineStatus::kBadBlock);
    EXPECT_EQ(CheckAuxBlockB(printer_data::TaggedBlock({{"gama", {}}, {"clut", {}}})),
              EngineStatus::kOk);
    EXPECT_EQ(CheckAuxBlockB(printer_data::TaggedBlock({{"clut", {}}})), EngineStatus::kBadBlock);
}

TEST(TripletTable, ChecksSizeSignatureAndForm) {
    using Fault = TripletTable::Fault;
    const auto block = [](size_t entries, bool sixteenBit = false) {
        return printer_data::TripletTableBlock(
            {.entries = std::vector<std::array<int, 3>>(entries, {1, 2, 3}),
             .sixteenBit = sixteenBit,
             .shift = 2,
             .weights = {4, -5, 6}});
    };
    Bytes small = block(256);
    small.resize(809);
    small[0] = 0x29;  // says 809
    small[1] = 0x03;
    Bytes badSignature = block(256);
    badSignature[5] = 0;
    Bytes badMarker = block(256, true);
    badMarker[20] = 8;
    Bytes longer = block(256);
    longer[1] = 0x04;  // says more than there is
    const std::pair<Bytes, Fault> cases[] = {
        {block(256), Fault::kNone},   {block(512, true), Fault::kNone},
        {small, Fault::kBadSize},     {badSignature, Fault::kBadSize},
        {longer, Fault::kBadSize},    {block(300), Fault::kBadForm},
        {badMarker, Fault::kBadForm},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(TripletTable::Check(cases[i].first), cases[i].second) << i;
    }
    const Bytes sixteenBit = block(512, true);
    const auto table = TripletTable::Read(sixteenBit);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->EntryCount(), 512);
    EXPECT_EQ(table->Shift(), 2);
    EXPECT_EQ(table->Sample(511, 2), 3);
    EXPECT_THAT(table->Weights(), ElementsAre(4, -5, 6));
    EXPECT_EQ(block(256).size(), 810U);
}

}  // namespace
}  // namespace quilset::test
