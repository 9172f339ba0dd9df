/*
 * Runs the separation engine's chain on blocks built in memory and checks which blocks it asks
 * for, in what order, and the state it ends with. A map from block number to bytes takes the place
 * of the data files; RunChain feeds it to a new engine and returns the status, the blocks read and
 * the engine. The sample tests take their map from SampleBlocks and their job from JobFor, while
 * the others build small indexes and grids, so that one row or one damaged block decides the
 * outcome. State is read by reference out of the engine, so the run has to outlive that reference.
 */
#include "separation/separation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "printer_data/ink_model.h"
#include "printer_data/sample_blocks.h"
#include "printer_data/sample_colors.h"
#include "printer_data/sample_media.h"
#include "separation/chain_fixture.h"
#include "separation/separation_context.h"

namespace quilset::test {
namespace {

using printer_data::InkSet;
using ::testing::ElementsAre;

// The keys are the numbers by which the chain asks for its blocks. Of the three tables only
// kGrayTableBlock is in the binary form, and the dot table expectations further down rest on that
// difference.
std::map<int32_t, Bytes> SampleBlocks(InkSet inkSet) {
    using namespace printer_data;
    return {
        {kColorBlockIndex, IndexBlock(SampleColorIndex(inkSet))},
        {kColorTableBlock, TaggedColorTableBlock(SampleColorTable(inkSet))},
        {kGrayTableBlock, BinaryColorTableBlock(SampleGrayTable(inkSet))},
        {kBilevelGrayTableBlock, TaggedColorTableBlock(SampleBilevelGrayTable(inkSet))},
    };
}

// The job of a sample media as the back end describes it.
struct MediaJob {
    SeparationJobBlock job;
    HalftoneParams params;
};

// Starts from the fixture's defaults and overwrites what depends on the media, so the gray and the
// color job of one media differ in the halftone parameters alone. planeType goes into both
// records.
MediaJob JobFor(const printer_data::SampleMedia& media, bool gray) {
    MediaJob job{.job = JobBlock(), .params = gray ? GrayParams() : ColorParams()};
    job.job.planeType = printer_data::kPlaneType;
    job.job.separationKey = media.separationKey;
    job.params.planeType = printer_data::kPlaneType;
    job.params.hRes = media.hRes;
    job.params.vRes = media.vRes;
    job.params.bitsPerPixel = media.bitsPerDot;
    return job;
}

// Each media runs in color and in gray, and bitsPerDot picks the expected branch. In gray, 2 bits
// lead to kGrayTableBlock and 1 bit to kBilevelGrayTableBlock; color reads kColorTableBlock at
// either depth, and there only the halftone list and the dot table differ.
TEST(SeparationChain, EverySampleMediaReachesItsTableAndHalftoneBlocks) {
    using namespace printer_data;
    for (const InkSet inkSet : kInkSets) {
        const std::map<int32_t, Bytes> blocks = SampleBlocks(inkSet);
        for (const SampleMedia& media : MediaOf(inkSet)) {
            const bool threeSizes = media.bitsPerDot == 2;
            for (const bool gray : {false, true}) {
                const MediaJob job = JobFor(media, gray);
                const ChainRun run = RunChain(job.job, job.params, blocks);
                ASSERT_EQ(run.status, EngineStatus::kOk) << media.name;
                const int32_t table = !gray        ? kColorTableBlock
                                      : threeSizes ? kGrayTableBlock
                                                   : kBilevelGrayTableBlock;
                // Exactly two reads, the index and then the table it names: the sample rows ask
                // for no optional or auxiliary block.
                EXPECT_THAT(run.blocksRead, ElementsAre(0, table));
                const SeparationState& state = GetSeparationState(*run.engine);
                EXPECT_EQ(state.mainBlock, table);
                if (gray) {
                    EXPECT_EQ(state.firstHalftoneBlock,
                              threeSizes ? kGrayHalftoneList : kBilevelGrayHalftoneList);
                    // A binary table leaves its dot table to the locator.
                    EXPECT_EQ(state.dotTableBlock, threeSizes ? 0 : kNoBlock);
                    EXPECT_EQ(state.inkCount, 6);
                    // The one-dot screening needs a class of its own.
                    EXPECT_EQ(state.classValue, threeSizes ? 100 : 250);
                } else {
                    EXPECT_EQ(state.firstHalftoneBlock,
                              threeSizes ? kColorHalftoneList : kBilevelColorHalftoneList);
                    EXPECT_EQ(state.dotTableBlock, threeSizes ? kColorDotTable : kNoBlock);
                    EXPECT_EQ(state.inkCount, 8);
                }
                // Four input axes of 17 steps make 83521 nodes. With one value per ink and no
                // padding, lutData then holds 83521 * 6 = 501126 values in gray and 83521 * 8 =
                // 668168 in color.
                EXPECT_EQ(state.NodeCount(), 17U * 17 * 17 * 17);
                EXPECT_EQ(state.lutData.size(), state.NodeCount() * state.inkCount);
                // Full key ink at entry 0, none at entry 255.
                EXPECT_GT(state.outputCurve[0], 200);
                EXPECT_EQ(state.outputCurve[255], 0);
            }
        }
    }
}

// For this table state.dotTableBlock stays 0, so the number has to be read out of the locator
// itself: 16 bits, low byte first, in the last two of its 20 bytes.
TEST(SeparationChain, SampleGrayTableNamesItsDotTableThroughTheLocator) {
    const printer_data::SampleMedia& media = printer_data::MediaOf(InkSet::kStandard).front();
    // The test depends on the order of the media list. A first media with one dot size would lead
    // to the bilevel gray table, which is tagged and gives kNoBlock instead of a locator's number.
    ASSERT_EQ(media.bitsPerDot, 2);
    const MediaJob job = JobFor(media, true);
    const ChainRun run = RunChain(job.job, job.params, SampleBlocks(InkSet::kStandard));
    ASSERT_EQ(run.status, EngineStatus::kOk);
    const SeparationState& state = GetSeparationState(*run.engine);
    // Asserted, because the next line reads bytes 18 and 19.
    ASSERT_EQ(state.locatorBlock.size(), 20U);
    EXPECT_EQ(ReadLe16(&state.locatorBlock[18]), printer_data::kGrayDotTable);
    // The key axis ramps the key channel alone.
    for (int n = 0; n < 17; ++n) {
        // The last axis varies fastest, so with the other three inputs at 0 node n starts at value
        // n * 6; node 16 starts at 96.
        const auto node = state.lutData.subspan(static_cast<size_t>(n) * 6, 6);
        EXPECT_EQ(node[5], state.nodeLists[3][n]);
        EXPECT_EQ(node[0] + node[1] + node[2] + node[3] + node[4], 0);
    }
}

// Where the ink limit holds a node back, more of one input means less of the others.
TEST(SampleColorTable, StaysWithinTheInkLimitAndElseDarkensWithEveryInput) {
    using namespace printer_data;
    const ColorGrid grid = SampleColorTable(InkSet::kStandard).grid;
    // The density of a node in the thirds of the spectrum, with every ink's large dots.
    const auto density = [&](size_t node) {
        // One sum for each third of the spectrum, collected over the inks.
        std::array<double, 3> sum{};
        for (int ink = 0; ink < kInkCount; ++ink) {
            const Density d = DotDensity(InkSet::kStandard, static_cast<Ink>(ink), DotSize::kLarge);
            // A node has 8 values and 255 is full ink, so a value of 51 adds a fifth of that ink's
            // large-dot density.
            const double share = grid.nodes[node * 8 + ink] / 255.0;
            sum[0] += share * d.red;
            sum[1] += share * d.green;
            sum[2] += share * d.blue;
        }
        // The thirds are added up, so the comparison below asks for a node that is darker overall
        // and lets a single third get lighter.
        return sum[0] + sum[1] + sum[2];
    };
    // Distance in nodes to the next step on each axis, the slowest first: 4913, 289, 17 and 1.
    const size_t strides[] = {17 * 17 * 17, 17 * 17, 17, 1};
    const auto total = [&](size_t node) {
        int sum = 0;
        for (int ink = 0; ink < kInkCount; ++ink) sum += grid.nodes[node * 8 + ink];
        return sum;
    };
    // The limit is 2.6 full inks. Multiplying first keeps the integer division exact: 6630 / 10 =
    // 663. One unit per ink is then taken off, so that a node which rounding left just below the
    // limit still counts as limited.
    constexpr int kLimited = 255 * 26 / 10 - kInkCount;
    for (size_t node = 0; node < grid.NodeCount(); ++node) {
        // This comes to 663 plus one unit per ink, which leaves each ink room to round up by one.
        ASSERT_LE(total(node), kLimited + 2 * kInkCount) << node;
        EXPECT_EQ(grid.nodes[node * 8 + 7], 0);
        for (size_t axis = 0; axis < 4; ++axis) {
            // Step 16 is the last on an axis, and adding the stride there would land in another
            // row or past the grid. Node 33 is 1 * 17 + 16, so node 34 already begins the next row
            // of the last axis. This test has to come first, because it keeps total from reading
            // beyond the nodes.
            if ((node / strides[axis]) % 17 == 16 || total(node + strides[axis]) >= kLimited) {
                continue;
            }
            // The 1e-9 absorbs rounding between floating-point sums that ought to be equal.
            EXPECT_GE(density(node + strides[axis]) + 1e-9, density(node)) << node << ' ' << axis;
        }
    }
}

// The key is derived once, at creation, while the stored selector can keep more than the key does:
// 0x10007 gives key 0x10007 & 0xFFFF = 7, yet the job still holds 0x10007 afterwards.
TEST(SeparationContext, CreateDerivesTheIndexKey) {
    struct Case {
        // These three go into creation; the three after them are what the context has to hold when
        // it returns.
        int32_t version, jobVariant, indexSelector;
        int32_t indexKey, selector, finalVersion;
    };
    const Case cases[] = {
        {1, 0, 4, 4, 4, 1},              // the back end's records
        {0, 0, 4, 4, 2, 3},              // version 0 is version 3 with selector 2
        {1, 0, 2, 4, 2, 1},              // selector 2 means key 4
        {1, 0, 0x10007, 7, 0x10007, 1},  // the low 16 bits
        {1, 1, 7, 4, 7, 1},              // variant 1 forces 4
        {1, 4, 7, 0, 0, 1},              // variant 4 forces 0
    };
    for (const Case& c : cases) {
        SeparationJobBlock job = JobBlock();
        job.jobVariant = c.jobVariant;
        job.indexSelector = c.indexSelector;
        HalftoneParams params = ColorParams();
        params.version = c.version;
        // Any value but 0 would do: it shows that the 0 checked below was written by the call.
        int32_t first = -5;
        SeparationContextPtr engine;
        ASSERT_EQ(CreateSeparationEngine(job, params, first, engine), EngineStatus::kOk);
        EXPECT_EQ(first, 0);
        EXPECT_EQ(engine->indexKey, c.indexKey) << c.indexSelector;
        EXPECT_EQ(engine->job.indexSelector, c.selector);
        EXPECT_EQ(engine->params.version, c.finalVersion);
        EXPECT_EQ(engine->chainStep, ChainStep::kIndex);
        const auto gains = GetSeparationState(*engine).gains;
        EXPECT_THAT(gains, ElementsAre(1.0F, 1.0F, 1.0F, 1.0F));
        // Takes the pointer itself and leaves it empty, as the next check shows.
        EXPECT_EQ(DestroySeparationEngine(engine), EngineStatus::kOk);
        EXPECT_FALSE(engine);
    }
}

// Index rows that name an optional block and both auxiliary blocks.
std::map<int32_t, Bytes> AuxiliaryBlocks() {
    // The optional block's number is a base number plus this row's offset: 6000, 7000 and 8000
    // with 7 give 6007, 7007 and 8007. All three are in the map, so a wrong choice of base shows
    // in the list of blocks read and not as a block that cannot be found.
    IndexRow row = ColorRow(5000);
    row.optionalOffset = 7;
    row.auxBlockA = 5100;
    row.auxBlockB = 5200;
    ColorBlockIndex index = SmallIndex({row});
    index.baseNumbers = {6000, 7000, 8000};
    printer_data::TaggedColorTable aux;
    // Two steps on three inputs make 8 nodes, here with 3 values each.
    aux.grid = MakeGrid(false, 2, 3, [](int, auto&) { return 9; });
    aux.inkIds = {0, 1, 2};
    const Bytes auxBlock = printer_data::TaggedColorTableBlock(aux);
    printer_data::TaggedColorTable table;
    table.grid = MakeGrid(true, 2, 8, [](int c, auto& in) { return c == 5 ? in[3] : 0; });
    table.inkIds = kSevenInkIds;
    // Both entries are present but empty, which the walk accepts. The damage test below leaves out
    // gama to get this block refused.
    const Bytes gamma = printer_data::TaggedBlock({{"clut", {}}, {"gama", {}}});
    return {{0, IndexBlock(index)},
            {6007, auxBlock},
            {7007, auxBlock},
            {8007, auxBlock},
            {5100, auxBlock},
            {5200, gamma},
            {5000, printer_data::TaggedColorTableBlock(table)}};
}

TEST(SeparationChain, WalksTheOptionalAndAuxiliaryBlocks) {
    const char name[] = "Proof";
    // Base numbers count from 1 in this property: 3 picks 8000, which makes the optional block
    // 8000 + 7 = 8007.
    const uint8_t third = 3;
    const Property optional[] = {{PropertyKey::kOptionalBlockName, AsBytes(name)}};
    const Property fromThird[] = {{PropertyKey::kOptionalBlockName, AsBytes(name)},
                                  {PropertyKey::kOptionalBase, {&third, 1}}};
    const Property emptyName[] = {{PropertyKey::kOptionalBlockName, AsBytes("\0")}};
    struct Case {
        // A view of one of the arrays above, which therefore have to outlive the cases.
        std::span<const Property> properties;
        std::vector<int32_t> blocks;
    };
    const Case cases[] = {
        {{}, {0, 5100, 5200, 5000}},
        {emptyName, {0, 5100, 5200, 5000}},
        {optional, {0, 6007, 5100, 5200, 5000}},  // counted from the first base number
        {fromThird, {0, 8007, 5100, 5200, 5000}},
    };
    for (const Case& c : cases) {
        const ChainRun run = RunChain(JobBlock(c.properties), ColorParams(), AuxiliaryBlocks());
        EXPECT_EQ(run.status, EngineStatus::kOk);
        EXPECT_EQ(run.blocksRead, c.blocks);
        // In the first two cases these 24 values have to come from block 5100, since block 5200
        // has an empty clut and the main table in block 5000 has four inputs.
        EXPECT_EQ(run.engine->auxTableB.nodes.size(), 8U * 3);
    }
}

// Each case swaps one block of a working set for a damaged one. The chain has to stop right there,
// so the damaged block is also the last one read: after a bad 5100, neither 5200 nor 5000 is asked
// for.
TEST(SeparationChain, RefusesDamagedBlocksWithTheirCodes) {
    const Bytes table = printer_data::TaggedColorTableBlock(
        {.grid = MakeGrid(true, 2, 8, [](int, auto&) { return 0; }), .inkIds = kSevenInkIds});
    struct Case {
        const char* what;
        int32_t block;
        Bytes bytes;
    };
    const Case cases[] = {
        {"no matching row", 0, IndexBlock(SmallIndex({GrayRow(5000)}))},
        {"index without marks", 0, printer_data::ToBytes("5000 0 V1 Media101\r\n")},
        {"colour table of 15 bytes", 5000, Bytes(15, 0)},
        {"colour table cut short", 5000, Bytes(table.begin(), table.end() - 1)},
        {"auxiliary block without directory", 5100, Bytes(24, 0)},
        {"auxiliary block B without gama", 5200, printer_data::TaggedBlock({{"clut", {}}})},
    };
    for (const Case& c : cases) {
        std::map<int32_t, Bytes> blocks = AuxiliaryBlocks();
        // Has to come before the case's own block, which for block 5000 replaces this table again.
        blocks[5000] = table;
        blocks[c.block] = c.bytes;
        const ChainRun run = RunChain(JobBlock(), ColorParams(), blocks);
        EXPECT_EQ(run.status, EngineStatus::kBadBlock) << c.what;
        EXPECT_EQ(run.blocksRead.back(), c.block) << c.what;
    }
}

TEST(SeparationChain, NamesNoMoreBlocksOnceComplete) {
    IndexRow row = ColorRow(5000);
    const std::map<int32_t, Bytes> blocks = {
        {0, IndexBlock(SmallIndex({row}))},
        {5000, printer_data::TaggedColorTableBlock(
                   {.grid = MakeGrid(true, 2, 8, [](int, auto&) { return 0; }),
                    .inkIds = kSevenInkIds})}};
    ChainRun run = RunChain(JobBlock(), ColorParams(), blocks);
    ASSERT_EQ(run.status, EngineStatus::kOk);
    // Starts at 0, a real block number, so that kNoBlock afterwards can only come from the call.
    // The index fed here is valid, and the refusal is due to the chain being complete.
    int32_t next = 0;
    EXPECT_EQ(FeedSeparationBlock(*run.engine, blocks.at(0), next), EngineStatus::kBadBlock);
    EXPECT_EQ(next, kNoBlock);

    // The refused block does no harm to the engine: gains can still be set on it and read back.
    EXPECT_EQ(SetSeparationGains(*run.engine, 0.5F, 1.0F, 1.5F, 2.0F), EngineStatus::kOk);
    EXPECT_THAT(GetSeparationState(*run.engine).gains, ElementsAre(0.5F, 1.0F, 1.5F, 2.0F));
}

// The gain is 1 plus the density in hundredths, so -20 gives 0.8. The comparison is exact on
// purpose, as arithmetic in float could end on a neighbouring value.
TEST(DensityGain, IsTheFloatNearestToTheDensityInHundredths) {
    EXPECT_EQ(DensityGain(-20), 0.8F);
    EXPECT_EQ(DensityGain(50), 1.5F);
    EXPECT_EQ(DensityGain(0), 1.0F);
    // Worked out in double and rounded to float once: 93 * 0.01, from 100 - 7.
    EXPECT_EQ(DensityGain(-7), static_cast<float>(93 * 0.01));
}

}  // namespace
}  // namespace quilset::test
