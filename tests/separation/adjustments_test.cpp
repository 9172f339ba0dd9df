#include "separation/adjustments.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "separation/chain_fixture.h"
#include "separation/separation_context.h"

namespace quilset::test {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;

constexpr int32_t kTable = 5000;

// An index and a colour table of `inkCount` channels that all hold `value`.
std::map<int32_t, Bytes> Blocks(int inkCount, int value, int tableKind = 3) {
    printer_data::TaggedColorTable table;
    table.grid = MakeGrid(true, 2, inkCount, [&](int, auto&) { return value; });
    table.inkIds.assign(static_cast<size_t>(inkCount), 9);
    table.inkIds[std::min(5, inkCount - 1)] = 0;
    table.tableKind = tableKind;
    table.percents = {{100, 100}};
    table.fineRamp = {.channelCount = 1, .levels = {0, 255}, .values = {1000, 3000}};
    return {{0, IndexBlock(SmallIndex({ColorRow(kTable)}))},
            {kTable, printer_data::TaggedColorTableBlock(table)}};
}

// A curve block whose curve k maps every input to 10 (k + 1).
Bytes CurveBlock(int code, int curves) {
    Bytes block = {static_cast<uint8_t>(code), 1};
    for (int k = 0; k < curves; ++k)
        block.insert(block.end(), 256, static_cast<uint8_t>(10 * (k + 1)));
    return block;
}

std::vector<uint8_t> FirstNode(const ChainRun& run) {
    const SeparationState& state = GetSeparationState(*run.engine);
    return {state.lutData.begin(), state.lutData.begin() + state.inkCount};
}

TEST(CurveBlock, EachChannelTakesItsCurve) {
    struct Case {
        int code, inkCount, curves;
        std::vector<uint8_t> node;
    };
    const Case cases[] = {
        {4, 8, 8, {20, 50, 30, 60, 40, 10, 70, 80}},
        {3, 6, 6, {20, 50, 30, 60, 40, 10}},
        {2, 4, 6, {20, 30, 40, 10}},  // with equal percentages the density domain is the plain one
    };
    for (const Case& c : cases) {
        const Bytes block = CurveBlock(c.code, c.curves);
        const Property curves[] = {{PropertyKey::kCurveBlock, block}};
        const ChainRun run = RunChain(JobBlock(curves), ColorParams(), Blocks(c.inkCount, 77));
        ASSERT_EQ(run.status, EngineStatus::kOk) << c.code;
        EXPECT_EQ(run.blocksRead, (std::vector<int32_t>{0, kTable}));
        EXPECT_EQ(FirstNode(run), c.node) << c.code;
        EXPECT_THAT(GetSeparationState(*run.engine).outputCurve, Each(10));
    }
}

TEST(CurveBlock, RefusesAnotherInkCountOrAShortBlock) {
    const Bytes wrongCount = CurveBlock(4, 8);
    const Bytes unknown = CurveBlock(9, 8);
    const Bytes shortBlock = CurveBlock(4, 7);
    const std::pair<const Bytes*, EngineStatus> cases[] = {
        {&wrongCount, EngineStatus::kUnsupported},
        {&unknown, EngineStatus::kUnsupported},
        {&shortBlock, EngineStatus::kBadBlock}};
    for (const auto& [block, status] : cases) {
        const Property curves[] = {{PropertyKey::kCurveBlock, *block}};
        const int inkCount = block == &wrongCount ? 6 : 8;
        EXPECT_EQ(RunChain(JobBlock(curves), ColorParams(), Blocks(inkCount, 1)).status, status);
    }
}

// The density curve flattens the light tones into plateaus of up to three levels; its inverse
// comes back to the first level of a plateau.
TEST(CurveBlock, DensityDomainCurvesOfIdentityKeepValuesWithinTwoLevels) {
    Bytes identity = {2, 1};
    for (int k = 0; k < 4; ++k) {
        for (int v = 0; v < 256; ++v) identity.push_back(static_cast<uint8_t>(v));
    }
    for (int value = 0; value < 256; ++value) {
        SeparationContextPtr engine;
        int32_t first = 0;
        ASSERT_EQ(CreateSeparationEngine(JobBlock(), ColorParams(), first, engine),
                  EngineStatus::kOk);
        ASSERT_TRUE(engine->lut.Allocate(4));
        std::ranges::fill(engine->lut, static_cast<uint8_t>(value));
        engine->state.inkCount = 4;
        engine->state.classValue = 250;
        engine->state.darkPercent = 100;
        ASSERT_EQ(ApplyCurveBlock(identity, *engine), EngineStatus::kOk);
        for (const uint8_t mapped : engine->lut) EXPECT_NEAR(mapped, value, 2) << value;
    }
}

// A calibration file: its text header and four slots of eight tables, table t of slot s holding
// 16 s + t everywhere.
std::string CalibrationFile(const std::string& rows) {
    std::string file = "Calibration //200\r\nslot name hRes vRes plane bits\r\n" + rows +
                       "//\r\n100 Other Media101\r\n//\r\n";
    for (int slot = 0; slot < 4; ++slot) {
        for (int table = 0; table < 8; ++table)
            file.append(256, static_cast<char>(16 * slot + table));
    }
    return file;
}

TEST(Calibration, TheMatchingSlotCalibratesAndEndsTheChain) {
    const std::string rows =
        "0 Media101 360 360 2 2\r\n1 Media101 720 720 2 1\r\n2 Media101 720 720 2 2\r\n"
        "3 Other 720 720 2 2\r\n";
    const int32_t gain = 2048;
    const std::string file = CalibrationFile(rows);
    const Property properties[] = {{PropertyKey::kCalibrationTable, AsBytes(file)},
                                   {PropertyKey::kOutputGain, PropertyBytes(gain)}};
    const ChainRun run = RunChain(JobBlock(properties), ColorParams(), Blocks(8, 77));
    ASSERT_EQ(run.status, EngineStatus::kOk);
    EXPECT_EQ(run.blocksRead, (std::vector<int32_t>{0, kTable}));
    // Slot 2; tables 0 to 7 are curves 1, 2, 3, 0, 4, 5, 6, 7; and no gain after them.
    EXPECT_EQ(FirstNode(run), (std::vector<uint8_t>{32, 36, 33, 37, 34, 35, 38, 39}));
    EXPECT_THAT(GetSeparationState(*run.engine).fineRamp->values, ElementsAre(1000, 3000));

    // Without a matching row slot 0 applies.
    const std::string other = CalibrationFile("3 Media101 360 360 2 2\r\n");
    const Property slot0[] = {{PropertyKey::kCalibrationTable, AsBytes(other)}};
    EXPECT_EQ(FirstNode(RunChain(JobBlock(slot0), ColorParams(), Blocks(8, 77))),
              (std::vector<uint8_t>{0, 4, 1, 5, 2, 3, 6, 7}));
}

// The header ends with its last line's own break; the slot's first byte is a table's, whatever
// its value.
TEST(Calibration, ASlotThatBeginsWithALineBreakByteReadsInPlace) {
    for (const char first : {'\n', '\r'}) {
        std::string file = CalibrationFile("3 Media101 360 360 2 2\r\n");  // slot 0 applies
        const size_t slotArea = file.size() - 4 * 8 * 256;
        std::fill_n(file.begin() + static_cast<ptrdiff_t>(slotArea), 256, first);
        const Property properties[] = {{PropertyKey::kCalibrationTable, AsBytes(file)}};
        // Table 0 is curve 1, which channel 0 takes.
        EXPECT_EQ(FirstNode(RunChain(JobBlock(properties), ColorParams(), Blocks(8, 77))),
                  (std::vector<uint8_t>{static_cast<uint8_t>(first), 4, 1, 5, 2, 3, 6, 7}));
    }
}

TEST(Calibration, ChecksTheBinaryHeaderAndTheSlotArea) {
    const std::string text = CalibrationFile("3 Media101 720 720 2 2\r\n");
    const auto tuna = [&](uint8_t format, uint16_t codes, uint8_t layout) {
        std::string file = "TUNA" + std::string(296, '\0') + text;
        file[96] = static_cast<char>(format);
        file[100] = 44;  // the text starts at 300
        file[101] = 1;
        file[256] = static_cast<char>(layout);
        file[264] = static_cast<char>(codes);
        return file;
    };
    const std::pair<std::string, EngineStatus> cases[] = {
        {tuna(2, 3, 1), EngineStatus::kBlockMissing},  // accepted: the chain is done, -1 ends it
        {tuna(1, 3, 1), EngineStatus::kBadCalibrationVersion},
        {tuna(2, 5, 1), EngineStatus::kBadCalibrationVersion},
        {tuna(2, 3, 0), EngineStatus::kBadCalibrationHeader},
        {text.substr(0, text.size() - 1), EngineStatus::kBadBlock},  // slot 3 cut short
        {"no marks at all", EngineStatus::kBadBlock},
    };
    for (const auto& [file, status] : cases) {
        const Property calibration[] = {{PropertyKey::kCalibrationTable, AsBytes(file)}};
        ChainRun run = RunChain(JobBlock(calibration), ColorParams(), Blocks(8, 77));
        const EngineStatus expected =
            status == EngineStatus::kBlockMissing ? EngineStatus::kOk : status;
        EXPECT_EQ(run.status, expected) << file.substr(0, 40);
    }
    const SlotMatch match = FindCalibrationSlot(
        {.hRes = 720, .vRes = 720, .separationKey = 101, .planeType = 2, .bitsPerPixel = 2}, text);
    EXPECT_EQ(match.slot, 3);
    EXPECT_EQ(match.headerLength, text.find("//\r\n", text.find("Media101\r\n")) + 4);
}

TEST(OutputGain, ScalesTheInksOnceAfterEverythingElse) {
    const auto gained = [](int32_t gain, int tableKind, int value) {
        const Property properties[] = {{PropertyKey::kOutputGain, PropertyBytes(gain)}};
        return RunChain(JobBlock(properties), ColorParams(), Blocks(8, value, tableKind));
    };
    // Kind 3 scales the bytes directly, up to 255, and the fine ramp up to 4079.
    const ChainRun doubled = gained(2048, 3, 100);
    ASSERT_EQ(doubled.status, EngineStatus::kOk);
    EXPECT_THAT(FirstNode(doubled), Each(200));
    EXPECT_THAT(GetSeparationState(*doubled.engine).fineRamp->values, ElementsAre(2000, 4079));
    EXPECT_THAT(FirstNode(gained(2048, 3, 200)), Each(255));
    EXPECT_THAT(FirstNode(gained(1024, 3, 200)), Each(200));

    // Kind 1 goes through the gain map: with equal percentages it doubles up to 254.
    const ChainRun mapped = gained(2048, 1, 100);
    EXPECT_THAT(FirstNode(mapped), Each(200));
    EXPECT_THAT(FirstNode(gained(2048, 1, 127)), Each(254));
    EXPECT_THAT(FirstNode(gained(2048, 1, 200)), Each(254));
    std::array<uint8_t, 256> curve{};
    for (int v = 0; v < 256; ++v) curve[v] = static_cast<uint8_t>(std::min(2 * v, 254));
    // The key axis of a flat table holds 100 everywhere.
    EXPECT_THAT(GetSeparationState(*mapped.engine).outputCurve, Each(curve[100]));

    EXPECT_EQ(gained(2048, 0, 100).status, EngineStatus::kBadBlock);
    EXPECT_EQ(gained(1024, 0, 100).status, EngineStatus::kOk);
}

}  // namespace
}  // namespace quilset::test
