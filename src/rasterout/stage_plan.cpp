// Stage planning: the feeds of each stage's rule, and the plan of a page's stages that the open
// makes once for every page.
#include <algorithm>
#include <vector>

#include "rasterout/pass_schedule.h"

namespace quilset {
namespace {

// Rules that name other stages can name each other; this many steps means a loop.
constexpr int32_t kMaxRuleDepth = 8;

// Rounds toward minus infinity for a positive step, where plain integer division rounds toward
// zero. With step 4, -1 gives -1 instead of 0. StageTotalFeed needs this when a range starts at
// position 0.
int64_t FloorDiv(int64_t value, int64_t step) {
    return value >= 0 ? value / step : -((-value + step - 1) / step);
}

// The stage whose own rule gives the feeds of `stage`, following the rules that take another
// stage's feeds; nothing when a rule names no stage with passes, or the rules go round in a loop.
std::optional<int32_t> RuleOwner(const RasterJobContext& job, int32_t stage) {
    // Each turn moves one stage along the chain, so a valid chain returns long before the count
    // runs out and only a loop reaches the end.
    for (int32_t depth = 0; depth <= kMaxRuleDepth; ++depth) {
        if (stage < 0 || stage >= kStageCount) return std::nullopt;
        std::optional<int32_t> other;
        switch (job.stages[stage].feedRule) {
        case kFeedBodyRows:
            // The body and edge stages hold their own row counts. The top and bottom stages go on
            // to the body, whose own rule then decides, so they can end up with a pattern or any
            // other rule the body has.
            if (stage == kBodyStage || stage == kEdgeStage) return stage;
            if (stage != kTopStage && stage != kBottomStage) return std::nullopt;
            other = kBodyStage;
            break;
        case kFeedAsEarlier:
            // Takes the nearest earlier stage that has passes. Stages with a limit below 1 are
            // skipped, so the limits must be settled before feeds are asked for.
            for (int32_t earlier = stage - 1; earlier >= 0 && stage > 0 && !other; --earlier) {
                if (job.stages[earlier].limit >= 1) other = earlier;
            }
            break;
        case kFeedAsLater:
            for (int32_t later = stage + 1; later < kStageCount && stage > 0 && !other; ++later) {
                if (job.stages[later].limit >= 1) other = later;
            }
            break;
        default: return stage;
        }
        if (!other) return std::nullopt;
        stage = *other;
    }
    return std::nullopt;
}

// The feed of a rule that feeds the same after every pass; nothing for the other rules.
std::optional<int64_t> SteadyFeed(const RasterJobContext& job, int32_t owner) {
    switch (job.stages[owner].feedRule) {
    case kFeedOne: return 1;
    case kFeedThree: return 3;
    case kFeedFive: return 5;
    case kFeedBodyRows:
    // By the time this is reached, RuleOwner has reduced the body-rows rule to the body or edge
    // stage, so both rules read the owner's own parameters.
    case kFeedOwnRows: return job.params[owner].rowsA;
    case kFeedNone: return 0;
    default: return std::nullopt;
    }
}

// Rule -6 feeds one line after every K passes; the top stage counts its passes from one.
int64_t EveryKShift(int32_t owner) { return owner == kTopStage ? 1 : 0; }

}  // namespace

// The feed after the pass at `position`, counted within the stage. The rule, pattern and
// parameters all come from the owner, not from the stage asked about. A missing pattern, a
// negative feed or an unknown rule gives nothing, which callers turn into kFeedRuleInvalid.
std::optional<int32_t> StageFeed(const RasterJobContext& job, int32_t stage, int64_t position) {
    const auto owner = RuleOwner(job, stage);
    if (!owner) return std::nullopt;
    const PassStage& record = job.stages[*owner];
    int64_t feed = -1;
    if (const auto steady = SteadyFeed(job, *owner)) {
        feed = *steady;
    } else if (record.feedRule == kFeedPattern) {
        if (record.feedPattern.Present()) feed = record.feedPattern.At(position);
    } else if (record.feedRule == kFeedEveryK) {
        // At least 1, so that the remainder below never divides by zero.
        const int64_t k = std::max(job.params[*owner].columnPasses, 1);
        // With K = 4 the feeding positions are 0, 4, 8 for most owners. For the top stage the
        // shift of one makes them 3, 7, 11, so it feeds only after four full passes.
        feed = (position + EveryKShift(*owner)) % k == 0 ? 1 : 0;
    }
    if (feed < 0) return std::nullopt;
    return static_cast<int32_t>(feed);
}

// Sum of the feeds after passes `from` up to but not including `to`, without walking the range. It
// must agree with adding up StageFeed over the same positions, so a change to a rule there needs
// the same change here.
std::optional<int64_t> StageTotalFeed(const RasterJobContext& job, int32_t stage, int64_t from,
                                      int64_t to) {
    if (stage < 0 || stage >= kStageCount) return std::nullopt;
    // An empty or reversed range feeds nothing, and this is answered before the rule is looked at,
    // so a zero here doesn't prove that the rule is valid.
    if (to <= from) return 0;
    const auto owner = RuleOwner(job, stage);
    if (!owner) return std::nullopt;
    const PassStage& record = job.stages[*owner];
    const int64_t count = to - from;
    if (record.feedRule == kFeedBodyRows) return count * job.params[*owner].rowsA;
    if (SteadyFeed(job, *owner)) {
        const auto feed = StageFeed(job, *owner, from);
        if (!feed) return std::nullopt;
        return count * *feed;
    }
    if (record.feedRule == kFeedEveryK) {
        const int64_t k = std::max(job.params[*owner].columnPasses, 1);
        const int64_t shift = EveryKShift(*owner);
        // Counts the multiples of K among the shifted positions. For K = 4, no shift and the range
        // 0 to 8, it is floor(7/4) - floor(-1/4) = 1 - (-1) = 2, the feeds at positions 0 and 4.
        return FloorDiv(to + shift - 1, k) - FloorDiv(from + shift - 1, k);
    }
    if (record.feedRule != kFeedPattern || !record.feedPattern.Present()) return std::nullopt;
    const Pattern& pattern = record.feedPattern;
    int64_t cycle = 0;
    // One whole cycle of the pattern is summed here. A negative entry anywhere rejects the
    // pattern, even if the range asked for would not reach it.
    for (int32_t i = 0; i < pattern.length; ++i) {
        if (pattern.values[i] < 0) return std::nullopt;
        cycle += pattern.values[i];
    }
    // A whole cycle adds the same amount wherever it starts, so only the remainder is walked. With
    // length 4 and the range 3 to 13, two cycles cover eight passes and the loop adds positions 11
    // and 12.
    int64_t total = (count / pattern.length) * cycle;
    for (int64_t p = from + count / pattern.length * pattern.length; p < to; ++p) {
        total += pattern.At(p);
    }
    return total;
}

// Brings a 64-bit line position into 32 bits by clamping instead of wrapping. The bounds are half
// the 32-bit range, so adding two narrowed values still can't overflow.
int32_t Narrow(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN / 2, INT32_MAX / 2));
}

// Tells whether passes at `bases`, all moved down by `shift`, put enough printing rows on each of
// `lines`. Row r of a pass lies r x interleave lines below its base. The interleave must be above
// zero.
bool PassesCover(const RasterJobContext& job, const StageParams& params,
                 const std::vector<int64_t>& lines, const std::vector<int64_t>& bases,
                 int64_t shift) {
    const int64_t n = static_cast<int64_t>(lines.size());
    const int64_t interleave = job.interleave;
    for (int64_t m = 0; m < n; ++m) {
        // The last `interleave` lines need all the column passes, and each group of that size
        // before them needs one fewer. With 2 column passes, interleave 2 and four lines, the
        // needs are 1, 1, 2, 2.
        const int64_t needed = params.columnPasses - (n - 1 - m) / interleave;
        if (needed <= 0) continue;
        int64_t found = 0;
        for (const int64_t base : bases) {
            const int64_t distance = lines[m] - (base + shift);
            // A pass counts only if one of its rows falls exactly on the line, and that row is
            // neither idle nor past the rows that are sent.
            if (distance < 0 || distance % interleave != 0) continue;
            const int64_t row = distance / interleave;
            if (row >= params.idleRows && row < params.SentRows()) ++found;
        }
        if (found < needed) return false;
    }
    return true;
}

// Writes the base lines of the first passes into the stage's plan. The number of passes comes from
// `stage`, but the start and feeds come from `source`, whose start must already be set. A start of
// 10 and a steady feed of 3 give 10, 13, 16 and so on.
StepResult PlanStage(RasterJobContext& job, int32_t stage, int32_t source, int64_t firstPosition) {
    PassStage& record = job.stages[stage];
    // Two full rounds of column passes: 2 column passes with interleave 4 make 16 entries. The
    // product is taken in 64 bits and checked before anything is written to the plan.
    const int64_t count = 2LL * job.params[stage].columnPasses * job.interleave;
    if (count >= kMaxPlan) return StepResult::kPlanningFailed;
    int64_t base = job.stages[source].start;
    for (int64_t i = 0; i < count; ++i) {
        if (i > 0) {
            const auto feed = StageFeed(job, source, firstPosition + i - 1);
            if (!feed) return StepResult::kFeedRuleInvalid;
            // The running base stays in 64 bits and only the stored entry is clamped, so clamping
            // one entry doesn't shift the later ones.
            base += *feed;
        }
        record.plan[i] = Narrow(base);
    }
    record.planCount = static_cast<int32_t>(count);
    return StepResult::kDone;
}

namespace {

// Serves both the lead-in and the top stage. With six stages the lead-in must be set up first,
// because the top stage starts where it leaves off.
StepResult SetUpTopStage(RasterJobContext& job, int32_t stage) {
    PassStage& record = job.stages[stage];
    const StageParams& params = job.params[stage];
    const int32_t interleave = job.interleave;
    // A top stage that does not feed leaves the lead-in without passes too.
    if (job.stages[kTopStage].feedRule == kFeedNone) {
        record.start = 0;
        record.limit = 0;
        return StepResult::kDone;
    }
    if (record.limit == kDerivedLimit) record.limit = interleave * params.columnPasses;
    const int64_t last = (stage == kLeadInStage ? interleave * params.columnPasses : record.limit);
    // Between the first and last of `last` passes there are only last - 1 feeds.
    const auto feed = StageTotalFeed(job, stage, 0, last - 1);
    if (!feed) return StepResult::kFeedRuleInvalid;
    record.start = Narrow(-((params.idleRows - 1) * int64_t{interleave} + 1 + *feed) -
                          job.FirstRowOffset() + job.blankAboveLine);
    if (job.sixStages && stage == kTopStage) {
        const auto leadIn = StageTotalFeed(job, kLeadInStage, 0, job.stages[kLeadInStage].limit);
        if (!leadIn) return StepResult::kFeedRuleInvalid;
        // All of the lead-in's feeds count here, including the one after its last pass, since that
        // feed leads to the top stage's first pass.
        record.start = Narrow(job.stages[kLeadInStage].start + *leadIn);
    }
    // These modes override whichever start was worked out above. The feed rule may change here
    // too, so anything that sums this stage's feeds for the plan must run afterwards.
    if ((job.headOffsetMode & (head_offset::kTopFeedsSingly | head_offset::kTopFromHead)) != 0) {
        record.start = -job.FirstRowOffset();
        job.topOffset = job.FirstRowOffset();
        if ((job.headOffsetMode & head_offset::kTopFeedsSingly) != 0) {
            record.feedRule = params.columnPasses < 2 ? kFeedOne : kFeedEveryK;
        }
    }
    return StepResult::kDone;
}

void SetUpBottomStage(RasterJobContext& job) {
    PassStage& record = job.stages[kBottomStage];
    const StageParams& params = job.params[kBottomStage];
    if (job.stages[kTopStage].feedRule == kFeedNone) {
        record.start = 0;
        record.limit = 0;
        return;
    }
    if (record.limit == kDerivedLimit) record.limit = job.interleave * params.columnPasses;
    // This start stands only when the entry value is kEntrySearch. Otherwise SetPageLimits
    // replaces it with one that lies one interleave lower.
    record.start = job.pageLength - job.params[kBodyStage].PrintingRows() * job.interleave;
    if ((job.headOffsetMode & head_offset::kBottomFeedsSingly) != 0) {
        record.entryValue = kEntrySearch;
        record.feedRule = params.columnPasses < 2 ? kFeedOne : kFeedEveryK;
    }
    record.maskPattern = job.stages[kBodyStage].maskPattern;
}

StepResult SetUpEdgeStage(RasterJobContext& job) {
    PassStage& record = job.stages[kEdgeStage];
    // The body-rows rule set below takes its feed from the row count and never reads a pattern, so
    // a longer layout with an edge pattern is refused.
    if (job.layoutLonger && record.feedPattern.Present()) {
        return StepResult::kPlanningFailed;
    }
    record.feedRule = kFeedBodyRows;
    record.start = job.pageLength - job.params[kEdgeStage].PrintingRows() * job.interleave;
    if (record.limit == kDerivedLimit) record.limit = kUnlimited;
    return StepResult::kDone;
}

// Stage 2 starts where its passes, together with the top stage's, give every line just below
// the top stage's reach the passes it needs.
StepResult PlanPageTop(RasterJobContext& job) {
    PassStage& top = job.stages[kTopStage];
    PassStage& body = job.stages[kBodyStage];
    if (top.limit < 1) {
        body.start = top.start;
        return StepResult::kDone;
    }
    const auto topFeed = StageTotalFeed(job, kTopStage, 0, top.limit - 1);
    const auto ownFeed = StageFeed(job, kBodyStage, 0);
    if (!topFeed || !ownFeed) return StepResult::kFeedRuleInvalid;
    // Base line of the top stage's last pass; the search below measures the body's start from
    // here.
    const int64_t last = top.start + *topFeed;
    const int64_t step = body.entryValue == kEntryOwnFeed || body.entryValue == kEntryAsPlanned
                             ? *ownFeed
                             : body.entryValue;

    const StageParams& params = job.params[kBodyStage];
    // One full round of passes, the number PassesCover needs for its last group of lines to
    // require every column pass.
    const int64_t n = int64_t{params.columnPasses} * job.interleave;
    if (n >= kMaxPlan) return StepResult::kPlanningFailed;
    std::vector<int64_t> below(n);
    std::vector<int64_t> bases(n);
    for (int64_t m = 0; m < n; ++m) {
        const auto feed = StageTotalFeed(job, kTopStage, 0, m);
        const auto bodyFeed = StageTotalFeed(job, kBodyStage, 1, m + 1);
        if (!feed || !bodyFeed) return StepResult::kFeedRuleInvalid;
        // The line just past the entryCount rows of the top stage's pass m, on that pass's own row
        // spacing.
        below[m] = int64_t{job.passes.entryCount} * job.interleave + top.start + *feed;
        // Offset of body pass m from the body's first pass. The sum starts at position 1, as
        // PlanStage does for the body, so the search and the finished plan describe the same
        // passes.
        bases[m] = *bodyFeed;
    }
    // Tries the widest step first and then moves up a line at a time, so the lowest start that
    // covers wins. With the last pass at 20 and a step of 5 it tries 25, 24, 23 and 22. The
    // equality lets the first candidate be tried even when the step is 1 or less.
    for (int64_t candidate = last + step; candidate == last + step || candidate > last + 1;
         --candidate) {
        if (PassesCover(job, params, below, bases, candidate)) {
            body.start = Narrow(candidate);
            return StepResult::kDone;
        }
    }
    return StepResult::kPlanningFailed;
}

// Sets where each stage ends. It compares the bottom stage's start with the body's, so PlanPageTop
// must already have placed the body.
StepResult SetPageLimits(RasterJobContext& job) {
    if (job.passForm != kWovenPassForm) {
        const int32_t extent = job.PageExtent();
        job.stages[kBodyStage].endLine = extent;
        job.stages[kBodyStage].lastLine = extent;
        job.stages[kBottomStage].start = extent;
        return StepResult::kDone;
    }
    PassStage& bottom = job.stages[kBottomStage];
    if (bottom.entryValue != kEntrySearch) {
        bottom.start =
            job.pageLength - (job.params[kBodyStage].PrintingRows() - 1) * job.interleave;
    }
    // On a page shorter than about a head the bottom stage would start above the body, and the
    // stages above it would end before the page begins, in either weave: the six-stage one's
    // lead-in would hand over to a bottom stage far above its own passes. It then feeds the
    // body's rows, which ends those stages at the page extent; as they stop short of the edge
    // stage's and the lead-out's passes, they print the lines of a longer layout too.
    if (bottom.start < job.stages[kBodyStage].start) {
        bottom.feedRule = kFeedBodyRows;
        job.pageLength = job.layoutLength;
    }
    // Read only now, because the step above may have changed the page length.
    const int32_t extent = job.PageExtent();
    const auto feed = StageTotalFeed(job, kBottomStage, 0, bottom.limit);
    if (!feed) return StepResult::kFeedRuleInvalid;
    int64_t end = bottom.start + *feed;
    // Under these rules the bottom stage has no end of its own to work out, so it starts at the
    // page extent and the stages before it run up to there.
    if (bottom.feedRule == kFeedBodyRows || bottom.feedRule == kFeedAsEarlier ||
        bottom.feedRule == kFeedNone) {
        end = extent;
        bottom.start = extent;
    }
    for (int32_t stage = 0; stage <= kBottomStage; ++stage) {
        job.stages[stage].endLine = Narrow(end);
        job.stages[stage].lastLine = job.pageLength;
    }
    if (job.sixStages) bottom.lastLine = extent;
    for (const int32_t stage : {kEdgeStage, kLeadOutStage}) {
        job.stages[stage].lastLine = extent;
        // The later of the two ends, moved up by the idle rows. An extent of 1000, an end of 1010,
        // 2 idle rows and interleave 4 give 1002.
        job.stages[stage].endLine =
            Narrow(std::max<int64_t>(extent, end) - job.params[stage].idleRows * job.interleave);
    }
    return StepResult::kDone;
}

}  // namespace

// Runs the setup in an order the steps depend on: limits first, then the top and bottom stages,
// the body's start, the page limits and last the plans. The first failing step is returned at
// once, with the stages left partly set.
StepResult SetUpStages(RasterJobContext& job) {
    for (int32_t stage = 0; stage < kStageCount; ++stage) {
        job.stages[stage].index = stage;
        job.stages[stage].sourceStage = stage;
    }
    if (job.passForm != kWovenPassForm) {
        for (PassStage& stage : job.stages) stage.limit = 0;
        job.stages[kBodyStage].start = 0;
        job.stages[kBodyStage].limit = kUnlimited;
    } else {
        PassStage& body = job.stages[kBodyStage];
        // Settled before any feed is summed, because rules that follow another stage look for a
        // limit of at least 1.
        if (body.limit == kDerivedLimit) body.limit = kUnlimited;
        PassStage& leadOut = job.stages[kLeadOutStage];
        if (leadOut.limit == kDerivedLimit) leadOut.limit = kUnlimited;
        if (job.sixStages) {
            if (const StepResult step = SetUpTopStage(job, kLeadInStage); Failed(step)) return step;
        } else {
            job.stages[kLeadInStage].limit = 0;
            job.stages[kLeadOutStage].limit = 0;
            // Without a lead-in, the top stage's plan is filled with the body's start and feeds,
            // while its own start and rule stay as they are.
            job.stages[kTopStage].sourceStage = kBodyStage;
        }
        if (const StepResult step = SetUpTopStage(job, kTopStage); Failed(step)) return step;
        SetUpBottomStage(job);
        if (const StepResult step = PlanPageTop(job); Failed(step)) return step;
        if (const StepResult step = SetUpEdgeStage(job); Failed(step)) return step;
    }
    // The planners take every feed of a stage with passes as given: its rule must be valid.
    for (int32_t stage = 0; stage < kStageCount; ++stage) {
        if (job.stages[stage].limit < 1) continue;
        const auto first = StageFeed(job, stage, 0);
        const auto total = StageTotalFeed(job, stage, 0, 1);
        if (!first || !total || *total < 0) return StepResult::kFeedRuleInvalid;
    }
    if (const StepResult step = SetPageLimits(job); Failed(step)) return step;
    // Only the stages up to the body get a plan here. It comes last because the top stage's plan
    // may be built from the body's start.
    for (int32_t stage = 0; stage <= kBodyStage; ++stage) {
        if (job.stages[stage].limit < 1) continue;
        const int32_t source = job.stages[stage].sourceStage;
        if (const StepResult step = PlanStage(job, stage, source, stage == kLeadInStage ? 0 : 1);
            Failed(step))
            return step;
    }
    return StepResult::kDone;
}

}  // namespace quilset
