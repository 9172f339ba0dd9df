#include "rasterout/pass_schedule.h"

#include <gtest/gtest.h>

#include <memory>

#include "rasterout/column_masks.h"

namespace quilset {
namespace {

// A job in the middle of a page, with just what the planning reads.
std::unique_ptr<RasterJobContext> PlannedJob() {
    auto job = std::make_unique<RasterJobContext>();
    job->interleave = 4;
    job->passForm = 1;
    job->pageLength = job->layoutLength = 126;
    EXPECT_TRUE(job->passes.entries.Allocate(1));
    job->passes.entryCount = 1;
    for (int32_t stage = 0; stage < kStageCount; ++stage) {
        job->stages[stage].index = stage;
        job->stages[stage].sourceStage = stage;
        job->stages[stage].endLine = 1 << 20;
        job->stages[stage].lastLine = 1 << 20;
    }
    for (const int32_t stage : {kBodyStage, kBottomStage, kLeadOutStage}) {
        job->params[stage].rowsA = 10;
        job->params[stage].columnPasses = 2;
    }
    job->stages[kBodyStage].feedRule = kFeedBodyRows;
    job->stages[kBodyStage].limit = kUnlimited;
    job->stages[kBottomStage].feedRule = kFeedPattern;
    job->stages[kBottomStage].feedPattern.length = 1;
    job->stages[kBottomStage].feedPattern.values[0] = 5;
    job->stages[kBottomStage].limit = 8;
    job->currentStage = kBodyStage;
    job->passCounter = 9;
    job->position = 3;
    job->passes.base = 100;
    return job;
}

TEST(FeedRules, GiveTheFeedsOfTheirStages) {
    auto job = PlannedJob();
    job->stages[kTopStage].feedRule = kFeedFive;
    EXPECT_EQ(StageTotalFeed(*job, kTopStage, 2, 6), 20);
    job->stages[kTopStage].feedRule = kFeedEveryK;
    job->params[kTopStage].columnPasses = 4;
    std::vector<int64_t> ones;
    for (int64_t p = 0; p < 12; ++p) {
        if (StageFeed(*job, kTopStage, p) == 1) ones.push_back(p);
    }
    EXPECT_EQ(ones, (std::vector<int64_t>{3, 7, 11}));
    EXPECT_EQ(StageTotalFeed(*job, kTopStage, 0, 12), 3);
    job->stages[kTopStage].feedRule = kFeedBodyRows;
    EXPECT_EQ(StageFeed(*job, kTopStage, 5), 10);
    job->stages[kTopStage].feedRule = 42;
    EXPECT_EQ(StageFeed(*job, kTopStage, 0), std::nullopt);
    job->stages[kLeadInStage].feedRule = kFeedAsEarlier;
    EXPECT_EQ(StageFeed(*job, kLeadInStage, 0), std::nullopt);
}

TEST(PageEnd, CountsTheBottomPassesByItsMode) {
    // 25 lines remain below the body's last pass.
    auto job = PlannedJob();
    job->stages[kBottomStage].entryValue = 102;
    ASSERT_EQ(AdvancePass(*job), StepResult::kDone);
    EXPECT_EQ(job->currentStage, kBottomStage);
    EXPECT_EQ(job->stages[kBottomStage].limit, 12);  // K x I + (25 - 4 + 1) / 5
    EXPECT_EQ(job->passes.base, 105);

    job = PlannedJob();
    job->stages[kBottomStage].entryValue = 0;
    job->params[kBottomStage].modeNumber = 4;
    job->pageLength = 106;  // 5 lines remain
    ASSERT_EQ(AdvancePass(*job), StepResult::kDone);
    EXPECT_EQ(job->stages[kBottomStage].limit, 31);
    EXPECT_EQ(job->remainingLines, 0);

    job = PlannedJob();
    job->stages[kBottomStage].limit = 0;
    EXPECT_EQ(AdvancePass(*job), StepResult::kPageDone);
}

// Page-end mode 100 looks for the bottom stage's start that covers the lines below the body's
// reach, as the body's coming passes would add to them.
TEST(PageEnd, SearchesTheBottomStartWithTheBodysNextFeeds) {
    auto job = PlannedJob();
    job->interleave = 1;
    job->position = 2;  // the body's next pass is its fourth, with a feed of 7
    PassStage& body = job->stages[kBodyStage];
    body.feedRule = kFeedPattern;
    body.feedPattern.length = 2;
    body.feedPattern.values[0] = 5;
    body.feedPattern.values[1] = 7;
    PassStage& bottom = job->stages[kBottomStage];
    bottom.entryValue = 100;
    bottom.feedRule = kFeedOne;
    bottom.start = 90;
    ASSERT_EQ(AdvancePass(*job), StepResult::kDone);
    // Lines 107 and 107 + 5 need one and two passes of ten rows: from 103 on, the first two
    // bottom passes (103 and 104) both print line 112.
    EXPECT_EQ(job->currentStage, kBottomStage);
    EXPECT_EQ(job->passes.base, 103);
    EXPECT_EQ(bottom.start, 103);
}

TEST(PageEnd, PlansTheLeadOutStageInTheSixStageWeave) {
    auto job = PlannedJob();
    job->sixStages = true;
    job->stages[kBottomStage].entryValue = -302;
    job->stages[kLeadOutStage].feedRule = kFeedOne;
    job->stages[kLeadOutStage].limit = kUnlimited;
    job->stages[kLeadOutStage].entryValue = -400;
    ASSERT_EQ(AdvancePass(*job), StepResult::kDone);
    EXPECT_EQ(job->passes.base, 105);
    // The lead-out starts where the bottom stage's eight passes of 5 lines end.
    EXPECT_EQ(job->stages[kBottomStage].endLine, 145);
    EXPECT_EQ(job->stages[kLeadOutStage].start, 145);
    EXPECT_EQ(job->stages[kBottomStage].plan[1], 110);
}

// The lead-out counts its positions on from the bottom stage's last, and so do its masks: a
// bottom stage of 5 passes hands over at index 5 of its 8 masks, each residue in its turn.
TEST(PageEnd, RebuildsTheLeadOutMasksFromWhereTheBottomStageEnds) {
    auto job = PlannedJob();
    job->sixStages = true;
    PassStage& bottom = job->stages[kBottomStage];
    bottom.entryValue = -302;
    bottom.limit = 5;
    PassStage& leadOut = job->stages[kLeadOutStage];
    leadOut.feedRule = kFeedOne;
    leadOut.limit = kUnlimited;
    leadOut.entryValue = -400;
    bottom.maskPattern.length = leadOut.maskPattern.length = 8;
    for (int32_t i = 0; i < 8; ++i) bottom.maskPattern.values[i] = i + 1;
    ASSERT_EQ(AdvancePass(*job), StepResult::kDone);
    // The bottom stage's passes lie at 105 + 5 i, residues 1, 2, 3, 0, ...; the lead-out's at
    // 130 + k, residues 2, 3, 0, 1, ...
    ASSERT_EQ(leadOut.start, 130);
    const std::vector<int32_t> masks(leadOut.maskPattern.values.begin(),
                                     leadOut.maskPattern.values.begin() + 8);
    EXPECT_EQ(masks, (std::vector<int32_t>{6, 7, 8, 1, 2, 3, 4, 5}));
}

// The lead-in and top stages print as many passes as their limits say, and only then give way,
// even when a pass of theirs lies at the stages' end line.
TEST(StageSteps, TheTopStagesPrintUpToTheirLimits) {
    auto job = PlannedJob();
    job->sixStages = true;
    job->currentStage = kLeadInStage;
    job->position = 0;
    job->passes.base = 0;
    PassStage& leadIn = job->stages[kLeadInStage];
    leadIn.feedRule = kFeedOne;
    leadIn.start = 0;
    leadIn.limit = 3;
    leadIn.endLine = 1;
    PassStage& top = job->stages[kTopStage];
    top.feedRule = kFeedOne;
    top.start = 3;
    top.limit = 2;
    top.endLine = 4;
    std::vector<std::pair<int32_t, int32_t>> passes;  // stage, base
    for (int32_t i = 0; i < 4; ++i) {
        ASSERT_EQ(AdvancePass(*job), StepResult::kDone);
        passes.emplace_back(job->currentStage, job->passes.base);
    }
    EXPECT_EQ(passes, (std::vector<std::pair<int32_t, int32_t>>{
                          {kLeadInStage, 1}, {kLeadInStage, 2}, {kTopStage, 3}, {kTopStage, 4}}));
}

// Only the stages below the body lead out into the edge stage; from the top it starts where its
// plan says.
TEST(EdgeStage, IsEnteredFromTheTopAtItsOwnStart) {
    auto job = PlannedJob();
    job->currentStage = kTopStage;
    job->position = 0;
    job->stages[kTopStage].feedRule = kFeedOne;
    job->stages[kTopStage].limit = 1;
    job->stages[kBodyStage].start = 200;
    job->stages[kBodyStage].endLine = 100;  // nothing left for the body
    job->stages[kBottomStage].limit = 0;
    PassStage& edge = job->stages[kEdgeStage];
    edge.feedRule = kFeedOne;
    edge.limit = kUnlimited;
    edge.start = 500;
    ASSERT_EQ(AdvancePass(*job), StepResult::kDone);
    EXPECT_EQ(job->currentStage, kEdgeStage);
    EXPECT_EQ(job->passes.base, 500);
}

// Edge mode 41 looks at the body's last feed, walking the body as far as its limit allows.
TEST(EdgeStage, LeadsOutByTheLastFeedOfALimitedBody) {
    auto job = PlannedJob();
    job->currentStage = kBottomStage;
    job->position = 7;  // the bottom stage's last pass
    PassStage& body = job->stages[kBodyStage];
    body.feedRule = kFeedPattern;
    body.feedPattern.length = 1;
    body.feedPattern.values[0] = 13;
    body.limit = 3;
    PassStage& edge = job->stages[kEdgeStage];
    edge.feedRule = kFeedOne;
    edge.limit = kUnlimited;
    edge.entryValue = -200;
    job->params[kEdgeStage].modeNumber = 41;
    ASSERT_EQ(AdvancePass(*job), StepResult::kDone);
    EXPECT_EQ(job->currentStage, kEdgeStage);
    // 12 below the bottom stage's last pass, after a feed of 13: the feed that the bottom stage
    // would have made next is not counted.
    EXPECT_EQ(job->passes.base, 100 + 12);
}

TEST(PerResidueStart, TakesTheFirstLineThatAResidueStillNeeds) {
    auto job = PlannedJob();
    job->perResidueStart = true;
    job->pageBase = 10;
    job->params[kBodyStage].rowsB = 0;
    job->residueNextLine = {50, 5, 70, 33};
    ASSERT_EQ(PreparePass(*job), StepResult::kDone);
    EXPECT_EQ(job->passes.base, 33);
    EXPECT_EQ(job->pageBase, 33);

    job->residueNextLine = {5, 5, 5, 5};
    job->pageEnded = true;
    EXPECT_EQ(PreparePass(*job), StepResult::kPageDone);
}

TEST(ColumnMasks, TranslateWithinTheirFamily) {
    EXPECT_EQ(TranslateMask(0x5555, MaskPart::kFirstHalf, 2), 0x1111);
    EXPECT_EQ(TranslateMask(0x4444, MaskPart::kWhole, 2), 0x5555);
    EXPECT_EQ(TranslateMask(0x8888, MaskPart::kSecondHalf, 4), 0x8080);
    EXPECT_EQ(TranslateMask(0x0101, MaskPart::kWhole, 8), 0x0101);
    EXPECT_EQ(TranslateMask(0x1234, MaskPart::kWhole, 2), std::nullopt);
    EXPECT_EQ(TranslateMask(0x1234, MaskPart::kWhole, 3), 0x1234);
}

// A bottom pass over lines that earlier passes printed in part, one line a row.
TEST(ColumnMasks, ABottomPassTakesTheFirstHalfWhereItsMaskIsTakenAndSkipsWhatIsLeft) {
    auto job = std::make_unique<RasterJobContext>();
    job->interleave = 1;
    job->currentStage = kBottomStage;
    job->position = 0;
    job->lastLineWritten = 100;
    job->stages[kBottomStage].index = kBottomStage;
    job->stages[kBottomStage].sourceStage = kBottomStage;
    job->stages[kBottomStage].lastLine = 1000;
    StageParams& params = job->params[kBottomStage];
    params.rowsA = 2;
    params.rowsB = 2;
    params.overlapRows = 1;
    params.columnPasses = 2;
    const std::array<uint16_t, 5> printed = {0x8888, 0x4444, 0x1111, 0, 0};
    ASSERT_TRUE(job->store.slots.Allocate(5) && job->passes.entries.Allocate(5));
    job->store.ringSize = 5;
    job->store.ringPosition[0] = 4;
    for (int32_t i = 0; i < 5; ++i) {
        job->store.slots[i] = LineSlot{.line = 10 + i, .printedColumns = printed[i], .flags = 0};
    }
    job->passes.entryCount = 5;
    job->passes.base = 10;
    ASSERT_EQ(PreparePass(*job), StepResult::kDone);

    // The pass's columns are 0x5555; its first row takes 0x1111 and its last 0x5555.
    const auto& entries = job->passes.entries;
    EXPECT_EQ(entries[0].mask, 0x1111);
    EXPECT_EQ(entries[1].mask, 0x1111);  // 0x5555 would print 0x4444 twice
    EXPECT_EQ(entries[1].flags, 0);
    EXPECT_EQ(entries[2].flags, kEntryIdle);  // neither half is free
    EXPECT_EQ(entries[3].mask, 0x5555);
    EXPECT_EQ(entries[4].mask, 0x5555);
}

}  // namespace
}  // namespace quilset
