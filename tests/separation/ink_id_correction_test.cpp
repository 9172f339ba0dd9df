#include "separation/ink_id_correction.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "separation/chain_fixture.h"

namespace quilset::test {
namespace {

using ::testing::ElementsAre;

constexpr int32_t kTable = 5000;
constexpr int32_t kRankCurves = 5050;  // the group's base plus the row's offset

// "CW:" records of seven IDs, all with id byte 5.
Bytes CwRecords(const std::vector<std::vector<uint8_t>>& records) {
    Bytes list;
    for (const std::vector<uint8_t>& ids : records) {
        list.insert(list.end(), {'C', 'W', ':', 5});
        list.insert(list.end(), ids.begin(), ids.end());
        list.push_back(0xFE);
    }
    list.push_back(0xFF);
    return list;
}

// Rank curves: curve r maps every amount to r.
Bytes RankCurves(int count) {
    Bytes block;
    for (int rank = 0; rank < count; ++rank)
        block.insert(block.end(), 256, static_cast<uint8_t>(rank));
    return block;
}

// A version-500 chain whose seven-ink table holds 77 everywhere, with a fine ramp of one channel.
std::map<int32_t, Bytes> Blocks(const Bytes& reference, int indexVersion = 500) {
    IndexRow row = ColorRow(kTable);
    row.inkIdRowOffset = 50;
    ColorBlockIndex index = SmallIndex({row}, indexVersion);
    printer_data::TaggedColorTable table;
    table.grid = MakeGrid(true, 2, 8, [](int, auto&) { return 77; });
    table.inkIds = kSevenInkIds;
    table.fineRamp = {.channelCount = 1, .levels = {0, 255}, .values = {1000, 3000}};
    // The ink order: the record of id 5 names the channels in order; another id is skipped.
    const Bytes inkOrder = {9, 6, 5, 4, 0xFE, 5, 0, 1, 2, 3, 4, 5, 6, 0xFE, 0xFF};
    return {{0, IndexBlock(index)},
            {kTable, printer_data::TaggedColorTableBlock(table)},
            {980, inkOrder},
            {990, reference},
            {kRankCurves, RankCurves(60)}};
}

std::vector<uint8_t> FirstNode(const ChainRun& run) {
    const SeparationState& state = GetSeparationState(*run.engine);
    return {state.lutData.begin(), state.lutData.begin() + state.inkCount};
}

const std::vector<uint8_t> kUnchanged(8, 77);

TEST(InkIdContext, RawReferenceIdsRankTheDifferences) {
    // 45 is the first ID itself: type 1 (step 2, lowest 30, range 3). 44 against 40 gives rank
    // (44 - 40 - 30 + 50) / 2 = 12; equal IDs give rank 10.
    const Bytes records = CwRecords({{45, 44, 40, 40, 40, 40, 40}});
    const Property properties[] = {{PropertyKey::kInkIdRecords, records}};
    const ChainRun run =
        RunChain(JobBlock(properties), ColorParams(), Blocks({45, 40, 40, 40, 40, 40, 40}));
    ASSERT_EQ(run.status, EngineStatus::kOk);
    EXPECT_EQ(run.blocksRead, (std::vector<int32_t>{0, kTable, 980, 990, kRankCurves}));
    EXPECT_EQ(FirstNode(run), (std::vector<uint8_t>{10, 12, 10, 10, 10, 10, 10, 77}));
    // Fine values follow the coarse curve of their channel: 10 x 16.
    EXPECT_THAT(GetSeparationState(*run.engine).fineRamp->values, ElementsAre(160, 160));
    EXPECT_FALSE(run.engine->inkId);
}

TEST(InkIdContext, RawTypesBringTheirOwnRankParameters) {
    const Bytes records = CwRecords({{40, 40, 40, 40, 40, 40, 40}});
    const Property properties[] = {{PropertyKey::kInkIdRecords, records}};
    // Type 2: step 1, lowest 32, no range: 40 against 40 gives rank 18.
    ChainRun run =
        RunChain(JobBlock(properties), ColorParams(), Blocks({2, 40, 40, 40, 40, 40, 40, 40}));
    ASSERT_EQ(run.status, EngineStatus::kOk);
    EXPECT_EQ(FirstNode(run), (std::vector<uint8_t>{18, 18, 18, 18, 18, 18, 18, 77}));
    // Type 1 corrects nothing when every difference stays below its range of 3.
    run = RunChain(JobBlock(properties), ColorParams(), Blocks({42, 42, 38, 38, 40, 41, 39}));
    ASSERT_EQ(run.status, EngineStatus::kOk);
    EXPECT_EQ(FirstNode(run), kUnchanged);
}

TEST(InkIdContext, InvalidOrEmptyRecordsSwitchTheCorrectionOff) {
    const std::vector<uint8_t> ids = {40, 40, 40, 40, 40, 40, 40};
    Bytes otherId = CwRecords({ids, ids});
    otherId[3 + 12] = 6;
    Bytes unended = CwRecords({ids});
    unended.pop_back();
    const Bytes cases[] = {
        CwRecords({{40, 128}}),
        CwRecords({std::vector<uint8_t>(21, 40)}),
        CwRecords({ids, ids, ids, ids, ids}),
        CwRecords({ids, {40, 40}}),
        otherId,
        unended,
        {0xFF},
        CwRecords({{}}),  // a record without values leaves nothing to correct
    };
    for (const Bytes& records : cases) {
        const Property properties[] = {{PropertyKey::kInkIdRecords, records}};
        const ChainRun run = RunChain(JobBlock(properties), ColorParams(), Blocks({45}));
        EXPECT_EQ(run.status, EngineStatus::kOk);
        EXPECT_EQ(run.blocksRead, (std::vector<int32_t>{0, kTable}));
    }
}

Bytes Text(const std::string& body) {
    return printer_data::ToBytes(
        "zzzz\r\n<ic_data>\r\n  <version=\"10_00\">  <!-- a comment -->\r\n"
        "  <ink_num=7> <id_row=3>\r\n"
        "  <id=0:40-40-40-40-40-40-40>\r\n  <id=1:30-31-32-33-34-35-36>\r\n"
        "  <id=2:50-50-50-50-50-50-50>\r\n"
        "  <default_id_step=1> <default_id_lowest_value=0> <default_nc_range=0>\r\n"
        "  <default_rank_lower_limmt=0> <default_rank_upper_limmt=59>\r\n" +
        body + "</ic_data>\r\n");
}

TEST(InkIdContext, ReferenceTextsChooseTheirRowsByResolution) {
    // Rank = measured - reference + 50.
    const Bytes records = CwRecords({{45, 44, 40, 40, 40, 40, 40}, {31, 31, 33, 33, 34, 35, 36}});
    const Property properties[] = {{PropertyKey::kInkIdRecords, records}};
    struct Case {
        const char* mode;
        std::vector<uint8_t> node;
    };
    const Case cases[] = {
        {"<mode> h_res v_res mode\r\n & 360 * single n 1\r\n & * 720 single n 2\r\n</mode>",
         {51, 50, 51, 50, 50, 50, 50, 77}},
        {"<mode> v_res mode & 720 single n 1 </mode>", {55, 54, 50, 50, 50, 50, 50, 77}},
        // Each row shifted to a mean of 50: the measured one by (3 + 350 - 289) / 7 = 9, the
        // reference by 10.
        {"<mode> mode & single a 1 </mode>", {54, 53, 49, 49, 49, 49, 49, 77}},
        // Seven column names, the most a header holds.
        {"<mode> h_res h_res v_res v_res h_res v_res mode & * * * * * 720 single n 2 </mode>",
         {51, 50, 51, 50, 50, 50, 50, 77}},
    };
    for (const Case& c : cases) {
        const ChainRun run = RunChain(JobBlock(properties), ColorParams(), Blocks(Text(c.mode)));
        ASSERT_EQ(run.status, EngineStatus::kOk) << c.mode;
        EXPECT_EQ(FirstNode(run), c.node) << c.mode;
    }
}

TEST(InkIdContext, RefusesReferenceTextsOutsideTheGrammar) {
    const Bytes records = CwRecords({{45, 44, 40, 40, 40, 40, 40}});
    const Property properties[] = {{PropertyKey::kInkIdRecords, records}};
    const std::string good = "<mode> mode & single n 1 </mode>";
    const Bytes goodText = Text(good);
    std::string version(goodText.begin(), goodText.end());
    version.replace(version.find("10_00"), 5, "10_01");
    const Bytes cases[] = {
        printer_data::ToBytes(version),
        Text("<mode> v_res mode & 360 single n 1 </mode>"),  // no row for 720
        Text("<mode> h_res h_res h_res v_res v_res v_res v_res mode & * * * * * * * single n 1 "
             "</mode>"),                           // eight column names
        Text("<mode> mode & single n 2 </mode>"),  // beyond the one CW record
        Text("<colour=1>" + good),
        Text(good + "<ink_num=12345678901>"),
        Text("<id=4:1-2>" + good),           // rows 0 to 3 only
        Text("<id=4294967295:1-2>" + good),  // which is no row below 0 either
        Bytes{'z', 'z', 'z', 'y'},
    };
    for (const Bytes& reference : cases) {
        const ChainRun run = RunChain(JobBlock(properties), ColorParams(), Blocks(reference));
        EXPECT_EQ(run.status, EngineStatus::kBadBlock);
        EXPECT_EQ(run.blocksRead.back(), 990);
    }
    // A reference of other ink count drops the correction without an error.
    std::string six(goodText.begin(), goodText.end());
    six.replace(six.find("ink_num=7"), 9, "ink_num=6");
    const ChainRun dropped =
        RunChain(JobBlock(properties), ColorParams(), Blocks(printer_data::ToBytes(six)));
    EXPECT_EQ(dropped.status, EngineStatus::kOk);
    EXPECT_EQ(FirstNode(dropped), kUnchanged);
}

TEST(InkIdContext, OlderIndexesFindTheirCurvesThroughAReferenceIndex) {
    const Bytes records = CwRecords({{45, 44, 40, 40, 40, 40, 40}});
    const Property properties[] = {{PropertyKey::kInkIdRecords, records}};
    std::map<int32_t, Bytes> blocks = Blocks(Text("<mode> mode & single n 1 </mode>"), 300);
    IndexRow reference = GrayRow(5077);  // matched with key 0
    blocks[5900] = IndexBlock(SmallIndex({reference}, 300));
    blocks[5077] = blocks[kRankCurves];
    const ChainRun run = RunChain(JobBlock(properties), ColorParams(), blocks);
    ASSERT_EQ(run.status, EngineStatus::kOk);
    EXPECT_EQ(run.blocksRead, (std::vector<int32_t>{0, kTable, 980, 990, 5900, 5077}));
    EXPECT_EQ(FirstNode(run), (std::vector<uint8_t>{55, 54, 50, 50, 50, 50, 50, 77}));

    // Dual mode needs a version-500 index.
    blocks[990] = Text("<mode> mode & dual n 1 n 1 n 1 </mode>");
    EXPECT_EQ(RunChain(JobBlock(properties), ColorParams(), blocks).status,
              EngineStatus::kBadBlock);
}

TEST(InkIdContext, DualModeBlendsTheMeasuredRowsByTheWeightTable) {
    const Bytes records = CwRecords(
        {{44, 40, 40, 40, 40, 40, 40}, {48, 40, 40, 40, 40, 40, 40}, {52, 40, 40, 40, 40, 40, 40}});
    const Property properties[] = {{PropertyKey::kInkIdRecords, records}};
    std::map<int32_t, Bytes> blocks = Blocks(Text("<mode> mode & dual n 1 n 2 n 3 </mode>"));
    // Every entry weighs the three rows 1 : 1 : 2, so the blend of ID 0 is (44 + 48 + 104) / 4.
    blocks[2010] = printer_data::TripletTableBlock(
        {.entries = std::vector<std::array<int, 3>>(256, {1, 1, 1}), .weights = {1, 1, 2}});
    const ChainRun run = RunChain(JobBlock(properties), ColorParams(), blocks);
    ASSERT_EQ(run.status, EngineStatus::kOk);
    EXPECT_EQ(run.blocksRead, (std::vector<int32_t>{0, kTable, 980, 990, 2010, kRankCurves}));
    // Level 77 of ID 0 ranks 49 - 40 + 50 = 59; the others 50.
    EXPECT_EQ(FirstNode(run), (std::vector<uint8_t>{59, 50, 50, 50, 50, 50, 50, 77}));

    blocks[2010] = printer_data::TripletTableBlock(
        {.entries = std::vector<std::array<int, 3>>(256, {0, 0, 0}), .weights = {1, 1, 2}});
    EXPECT_EQ(RunChain(JobBlock(properties), ColorParams(), blocks).status,
              EngineStatus::kBadBlock);
}

}  // namespace
}  // namespace quilset::test
