/*
 * Opens raster jobs on the sample printer's tables or altered copies of them, and checks what is
 * refused and what state a refusal leaves. Changes to a RasterTables copy have to come before the
 * fixture is built, because its constructor installs the tables that Open works from. The open
 * tests look at Open's result and at the stage plan in the job context; the context tests send
 * lines through WriteLines or WritePage, then read the job's status and the collected stream. In
 * the direct WriteLines calls a flush sets the third and fifth arguments, and the fourth says
 * whether passes may be written.
 */
#include "rasterout/raster_job.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "rasterout/raster_context.h"
#include "rasterout/raster_fixture.h"

namespace quilset::test {
namespace {

// Each row starts again from the sample tables and the default arguments, so a failure comes from
// the row's own change. A nullptr leaves that side as it is.
TEST(RasterJobOpen, FailsWithoutAJobForWhatItCannotPrint) {
    const struct {
        const char* what;
        std::function<void(RasterTables&)> tables;
        std::function<void(OpenArguments&)> arguments;
    } cases[] = {
        {"mode 4", nullptr, [](OpenArguments& a) { a.mode = 4; }},
        {"mode 6", nullptr, [](OpenArguments& a) { a.mode = 6; }},
        {"a start left of the page edge", nullptr, [](OpenArguments& a) { a.hStartDots = -3; }},
        {"a start by dot position too far right for its bits",
         [](RasterTables& t) { t.jobOptions.at(kOptionDotPosition) = 1; },
         [](OpenArguments& a) {
             // At two bits a dot, a start of INT32_MAX dots is 4294967294 bits, more than an
             // int32_t can hold.
             a.flags |= raster_flag::kTwoBitDots;
             a.hStartDots = INT32_MAX;
         }},
        {"no print mode at 600 dpi", nullptr, [](OpenArguments& a) { a.hRes = a.vRes = 600; }},
        {"thirteen job options", [](RasterTables& t) { t.jobOptions.resize(13); }, nullptr},
        {"an interleave of 13",
         [](RasterTables& t) {
             // The default job is 720 dpi, and 720 / 55 is 13 in whole numbers. Changing every
             // print mode makes the case hold whichever one the open picks.
             for (auto& m : t.printModes) m.divisor = 55;
         },
         nullptr},
        {"a divisor of 0",
         [](RasterTables& t) {
             for (auto& m : t.printModes) m.divisor = 0;
         },
         nullptr},
        {"a missing weave row",
         [](RasterTables& t) {
             for (auto& m : t.printModes) m.weaveRow = 99;
         },
         nullptr},
        {"a feed pattern longer than any pass plan",
         [](RasterTables& t) {
             // resize keeps the feeds a pattern already has and fills up with 89 to 300 entries.
             for (auto& [key, p] : t.feedPatterns) p.resize(300, 89);
         },
         [](OpenArguments& a) {
             a.hRes = 720;
             a.vRes = 720;
         }},
        // Every stage of the plan ends before its first pass.
        {"a page without a pass", nullptr, [](OpenArguments& a) { a.pageLines = 0; }},
        {"an unwoven page without a pass", nullptr,
         [](OpenArguments& a) {
             a.pageLines = 0;
             a.hRes = 360;
             a.vRes = 360;
             a.flags = 0;
         }},
        // The bottom stage's rule is needed only when a page ends; the open finds it.
        {"a bottom feed rule that does not exist",
         [](RasterTables& t) {
             for (auto& w : t.weaves) {
                 // A top feed of -9 marks the unwoven row, which keeps its bottom feed.
                 if (w.topFeed != -9) w.bottomFeed = -12;
             }
         },
         [](OpenArguments& a) { a.flags = raster_flag::kWovenPasses; }},
        {"another bottom feed rule that does not exist, at a searched page end",
         [](RasterTables& t) {
             for (auto& w : t.weaves) {
                 // The comma puts both assignments under the if. A pageEnd of 100 makes the bottom
                 // stage search for its start, so the bad rule is met on another path than in the
                 // row above.
                 if (w.topFeed != -9) w.bottomFeed = -10, w.pageEnd = 100;
             }
         },
         nullptr},
        {"a nozzle row above the head",
         [](RasterTables& t) {
             t.modeParameters[8] = 0;
             // The leading 14 is the length of a row. The row is for 720 dpi, and after one more
             // value come the planes' offsets in lines, so -4 lifts plane 1 four lines.
             t.otherTables[107] = {14, 720, 0, 0, -4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
         },
         [](OpenArguments& a) { a.flags = raster_flag::kWovenPasses; }},
    };
    for (const auto& [what, changeTables, changeArguments] : cases) {
        RasterTables tables = printer_data::SampleRasterTables();
        // A nullptr in the table became an empty std::function, which tests false here; calling it
        // would throw.
        if (changeTables) changeTables(tables);
        RasterFixture fixture(tables);
        OpenArguments arguments;
        if (changeArguments) changeArguments(arguments);
        // EXPECT rather than ASSERT lets the remaining rows run after one fails, and the text
        // tells which row it was.
        EXPECT_FALSE(fixture.Open(arguments)) << what;
        EXPECT_EQ(fixture.Job(), nullptr) << what;
    }
}

TEST(RasterJobOpen, NeedsItsTablesAndALayoutThatHoldsThePage) {
    RasterFixture fixture;
    NozzleLayoutLines lines{.layoutLines = 99};
    const NozzleLayout layout{.form = kLayoutLines, .payload = &lines};
    EXPECT_FALSE(fixture.Open({.pageLines = 100, .layout = &layout}));
    // The layout points at this struct, so the next open sees the new value without a new layout.
    // 100 lines for a page of 100 is just enough.
    lines.layoutLines = 100;
    EXPECT_TRUE(fixture.Open({.pageLines = 100, .layout = &layout}));

    // An open has just succeeded with this fixture, so the next failure comes from the removed
    // table and shows that each open needs it there.
    std::filesystem::remove(fixture.sandbox.Printer().PathOf(printer_data::RasterTableName(1001)));
    EXPECT_FALSE(fixture.Open({}));
}

TEST(RasterJobOpen, TakesTheJobOptionsThatTheTableHas) {
    RasterTables tables = printer_data::SampleRasterTables();
    // Fewer values than the job has room for are accepted, whereas thirteen are refused in the
    // first test.
    tables.jobOptions = {12, 1, 1};
    RasterFixture fixture(tables);
    ASSERT_TRUE(fixture.Open({}));
    const auto& options = fixture.Job()->jobOptions;
    EXPECT_EQ(options[kOptionColorSelect], 12);
    EXPECT_EQ(options[kOptionDotPosition], 1);
    // The table gave values for indices 0 to 2; the rest must read as 0.
    EXPECT_TRUE(std::all_of(options.begin() + 3, options.end(), [](int32_t v) { return v == 0; }));
}

TEST(RasterJobOpen, FeedRulesThatNameEachOtherFailRatherThanLoop) {
    RasterTables tables = printer_data::SampleRasterTables();
    // A record starts with its weave row, the number of values a stage and the number of stages.
    // Six groups of 15 follow, and the final -1 ends the table.
    std::vector<int> record{1, 15, 6};
    for (int stage = 0; stage < 6; ++stage) {
        // Stage 1 feeds as the next stage with passes, stage 2 as the one before.
        const int feed = stage == 1 ? -11 : stage == 2 ? -7 : -1;
        // The values are A to E, K', feed, mask, S', limit and entry, then four zeros. Stage 1
        // takes its feed from stage 2 and stage 2 from stage 1, so following the rules without a
        // bound would never end.
        record.insert(record.end(), {180, 0, 0, 0, 0, 1, feed, -1, 1, stage == 2 ? -2 : 1,
                                     stage == 1 ? 100 : -1, 0, 0, 0, 0});
    }
    record.push_back(-1);
    tables.otherTables[106] = record;
    RasterFixture fixture(tables);
    EXPECT_FALSE(fixture.Open({.mode = kGrayMode,
                               .hRes = 360,
                               .vRes = 360,
                               .flags = raster_flag::kSixStages | raster_flag::kWovenPasses}));
}

// The six-stage weave at 360 x 360 with stage 0 and stage 3 of their own, in a table whose top
// stage does not feed.
TEST(RasterJobOpen, SixStagesFollowTheTopStageAndTheBodysMasks) {
    // -9 is no feed at all, and -1 feeds one line a pass.
    for (const int topFeed : {-9, -1}) {
        RasterTables tables = printer_data::SampleRasterTables();
        tables.maskPatterns[7] = {0x55, 0xAA};
        // Stage 3 names this pattern, but the plan should give it the body's pattern 7. Were it to
        // keep its own, the last check would find 0x11 bits instead.
        tables.maskPatterns[8] = {0x11};
        const int body = tables.weaves[1].bodyFeed;
        // clang-format off
        tables.otherTables[106] = {
            1, 15, 6,
            // A  B  C  D  E   K'  feed     mask S' limit entry
            90,   0, 0, 0, 0,  1,  -1,      -1,  1,  1,   0,   0, 0, 0, 0,
            180,  0, 0, 0, 0,  1,  topFeed, -1,  1,  1, 100,   0, 0, 0, 0,
            180,  0, 0, 0, 0,  1,  body,     7,  1, -2,  -1,   0, 0, 0, 0,
            180,  0, 0, 0, 0,  1,  -4,       8,  1, -1, 104,   0, 0, 0, 0,
            0,    0, 0, 0, 0,  1,  -9,      -1,  1,  0,   0,   0, 0, 0, 0,
            0,    0, 0, 0, 0,  1,  -9,      -1,  1,  0,   0,   0, 0, 0, 0,
            -1};
        // clang-format on
        RasterFixture fixture(tables);
        ASSERT_TRUE(fixture.Open({.mode = kGrayMode,
                                  .hRes = 360,
                                  .vRes = 360,
                                  .flags = raster_flag::kWovenPasses | raster_flag::kSixStages}))
            << topFeed;
        const RasterJobContext& job = *fixture.Job();
        const bool feeds = topFeed != -9;
        // The record gives the lead-in a limit of 1 in both rounds, so without a top feed the open
        // itself must take its passes away, and those of the top and bottom stages too, and still
        // succeed.
        EXPECT_EQ(job.stages[kLeadInStage].limit >= 1, feeds) << topFeed;
        EXPECT_EQ(job.stages[kTopStage].limit >= 1, feeds) << topFeed;
        EXPECT_EQ(job.stages[kBottomStage].limit >= 1, feeds) << topFeed;
        if (!feeds) continue;
        const Pattern& masks = job.stages[kBottomStage].maskPattern;
        // Each mask byte is repeated to fill 16 bits, so 0x55 becomes 0x5555. Just the first
        // `length` values belong to the pattern.
        EXPECT_EQ(std::vector<int32_t>(masks.values.begin(), masks.values.begin() + masks.length),
                  (std::vector<int32_t>{0x5555, 0xAAAA}))
            << topFeed;  // the bottom stage takes the body's masks
    }
}

TEST(RasterJobContext, RefusesWhatItCannotDo) {
    RasterFixture fixture;
    ASSERT_TRUE(fixture.Open({.lineBytes = 64}));
    RasterJobHandle job = fixture.Job();
    EXPECT_TRUE(SetJobParameter(job, 0, 1));
    EXPECT_FALSE(SetJobParameter(job, 4, 1));
    EXPECT_FALSE(SetJobParameter(nullptr, 0, 1));
    // A start left of the page edge would write each row before its slot.
    EXPECT_FALSE(SetJobParameter(job, 1, -3));
    // The refused start leaves the remainder as the open set it, unlike the width below, which is
    // stored although the call fails.
    EXPECT_EQ(job->hStartRemainderBits, 0);
    // Wider than a line can be: refused, but kept.
    EXPECT_FALSE(SetJobParameter(job, 3, 64 * 8 + 100));
    // 612 dots at one bit each are 76.5 bytes, rounded up to 77: the line's 64 and 13 for the
    // extra 100 dots.
    EXPECT_EQ(job->lineWidth, 64 * 8 / 8 + 13);
    // The set points at something that is no LineSet, so the kind has to be refused before the set
    // is read as one.
    const LineSetRef unknown{.kind = 2, .set = &job};
    EXPECT_FALSE(WriteLines(job, &unknown, false, true, false));
    // Without lines and without a flush there is nothing to do, and the call fails; a flush may
    // pass null, as later tests do.
    EXPECT_FALSE(WriteLines(job, nullptr, false, true, false));
    EXPECT_TRUE(CloseRasterJob(nullptr));

    ASSERT_TRUE(fixture.Open({.flags = raster_flag::kNoLineStore | raster_flag::kGroupedPasses}));
    EXPECT_FALSE(WriteLines(fixture.Job(), nullptr, true, true, true));
}

TEST(RasterJobContext, AFlushThatMayNotWriteOnlyEndsThePage) {
    RasterFixture fixture;
    ASSERT_TRUE(fixture.Open({.pageLines = 10}));
    std::mt19937 random(3);
    const DotPage page = RandomPage({.lines = 10, .lineBytes = 64, .planeCount = 7}, random);
    LineSet set{.bytesPerLine = 64, .firstLine = 0, .lineCount = 1};
    // The default colour mode takes seven planes. The set holds pointers into `page`, which must
    // stay alive during the calls.
    for (int32_t p = 0; p < 7; ++p) set.plane[p] = page.Line(p, 0);
    const LineSetRef ref{.kind = kFullLineSet, .set = &set};
    ASSERT_TRUE(WriteLines(fixture.Job(), &ref, false, true, false));
    // The write before this one was allowed to print, but one line of ten brought out no pass.
    // This flush succeeds although the line's dots never reach the stream.
    EXPECT_TRUE(WriteLines(fixture.Job(), &ref, true, false, true));
    EXPECT_TRUE(fixture.Stream().empty());
}

// A weave whose passes skip lines: the page cannot be printed whole.
RasterTables SkippingWeave() {
    RasterTables tables = printer_data::SampleRasterTables();
    tables.feedPatterns[9] = {30};
    tables.weaves[0].bodyFeed = 9;
    // With every print mode on row 0, the job gets the changed weave whichever mode it picks.
    for (auto& mode : tables.printModes) mode.weaveRow = 0;
    return tables;
}

TEST(RasterJobContext, AFlushThatLeavesDotsUnprintedFailsAndTheNextPageStartsClean) {
    RasterFixture fixture(SkippingWeave());
    ASSERT_TRUE(fixture.Open({.mode = kGrayMode, .pageLines = 30}));
    std::mt19937 random(11);
    const DotPage lost = RandomPage({.lines = 30, .lineBytes = 64, .density = 90}, random);
    EXPECT_FALSE(fixture.WritePage(lost));
    EXPECT_EQ(fixture.Job()->status, RasterStatus::kPageDone);

    // The lost page's bytes would otherwise be read back as part of the printout, which is
    // compared with the second page alone.
    fixture.ClearStream();
    // The same weave prints a page of 24 lines whole, so a failure here would point to something
    // left over from the lost page.
    const DotPage whole = RandomPage({.lines = 24, .lineBytes = 64}, random);
    ASSERT_TRUE(fixture.WritePage(whole));
    const auto printout = preview::Print({.hRes = 720, .vRes = 720}, fixture.Stream());
    EXPECT_TRUE(PrintsExactly(printout, {whole}, {.mode = kGrayMode}));
}

// Lines that find no free slot, where passes may not be written to make room, are refused with
// their reason; the flush that follows writes the page, and the job then keeps no fault.
TEST(RasterJobContext, KeepsWhyAWriteFailedUntilTheNextOneSucceeds) {
    RasterFixture fixture;
    ASSERT_TRUE(fixture.Open({.mode = kGrayMode, .pageLines = 2000}));
    const std::vector<uint8_t> bytes(64, 0x81);
    LineSet set{.bytesPerLine = 64, .firstLine = 0, .lineCount = 1};
    set.plane[0] = bytes.data();
    const LineSetRef ref{.kind = kFullLineSet, .set = &set};
    int32_t stored = 0;
    // The fourth argument forbids passes, so stored lines keep their slots until none is free. The
    // bound of 2000 ends the loop if that never happens, and the ASSERT after it tells the two
    // cases apart.
    for (; stored < 2000; ++stored) {
        set.firstLine = stored;
        if (!WriteLines(fixture.Job(), &ref, false, false, false)) break;
    }
    ASSERT_LT(stored, 2000);
    EXPECT_EQ(fixture.Job()->status, RasterStatus::kNoFreeSlot);
    // This flush may write passes, so the lines stored so far can leave. The line that was refused
    // is not among them.
    EXPECT_TRUE(WriteLines(fixture.Job(), nullptr, true, true, true));
    EXPECT_EQ(fixture.Job()->status, RasterStatus::kOk);
}

// The page after a flush starts from the open's plan; were that plan to hold no pass, the flush
// must fail rather than leave the job at a stale pass.
TEST(RasterJobContext, AFlushWhoseNextPageHasNoPassFails) {
    RasterFixture fixture;
    ASSERT_TRUE(fixture.Open({.mode = kGrayMode, .pageLines = 100}));
    // This empties the saved plan alone; the current page still runs on the stages that the open
    // made.
    for (PassStage& stage : fixture.Job()->savedStages) stage.limit = 0;
    EXPECT_FALSE(WriteLines(fixture.Job(), nullptr, true, true, true));
    EXPECT_EQ(fixture.Job()->status, RasterStatus::kPageDone);
}

TEST(RasterJobContext, PassesThatNeverMoveThePaperEndTheWrite) {
    RasterTables tables = printer_data::SampleRasterTables();
    // A feed of 0 leaves the paper where it is after each pass, so the end of the page is never
    // reached. The write has to notice this and return false instead of looping.
    tables.feedPatterns[9] = {0};
    tables.weaves[0].bodyFeed = 9;
    for (auto& mode : tables.printModes) mode.weaveRow = 0;
    RasterFixture fixture(tables);
    ASSERT_TRUE(fixture.Open({.mode = kGrayMode, .pageLines = 100}));
    std::mt19937 random(2);
    EXPECT_FALSE(fixture.WritePage(RandomPage({.lines = 100, .lineBytes = 64}, random)));
}

}  // namespace
}  // namespace quilset::test
