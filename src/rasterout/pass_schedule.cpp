/*
 * Works out where each pass puts the head: its base line and the feed that leads to the next.
 * SetUpStages resolves the limits, starts and end lines of the stages once and plans the base
 * lines of those down to the body. AdvancePass then steps the pass and changes stage as limits or
 * end lines are reached; when the body can go no further, the rest of the page is planned from the
 * point actually reached. PreparePass fills the entries for the current base and has their masks
 * chosen. Steps that fail record a status in the job and return false.
 */
#include "rasterout/pass_schedule.h"

#include <algorithm>
#include <vector>

#include "rasterout/column_masks.h"
#include "rasterout/line_store.h"

namespace quilset {
namespace {

// Rules that name other stages can name each other; this many steps means a loop.
constexpr int32_t kMaxRuleDepth = 8;
// Walks over the passes of unlimited stages stop here rather than run on.
constexpr int64_t kMaxWalk = 1 << 20;

// Rounds down for negative values too, where plain division would round towards zero: -1 by 4
// gives -1, not 0. TotalFeed needs this when a range starts at position 0. The step must be
// positive.
int64_t FloorDiv(int64_t value, int64_t step) {
    return value >= 0 ? value / step : -((-value + step - 1) / step);
}

std::optional<int32_t> Feed(const RasterJobContext& job, int32_t stage, int64_t position,
                            int depth) {
    if (stage < 0 || stage >= kStageCount || depth > kMaxRuleDepth) return std::nullopt;
    const PassStage& record = job.stages[stage];
    const StageParams& params = job.params[stage];
    int64_t feed = -1;
    switch (record.feedRule) {
    case kFeedOne: feed = 1; break;
    case kFeedThree: feed = 3; break;
    case kFeedFive: feed = 5; break;
    case kFeedBodyRows:
        if (stage == kBodyStage || stage == kEdgeStage) {
            feed = params.rowsA;
        } else if (stage == kTopStage || stage == kBottomStage) {
            return Feed(job, kBodyStage, position, depth + 1);
        }
        break;
    case kFeedPattern:
        if (record.feedPattern.Present()) feed = record.feedPattern.At(position);
        break;
    case kFeedEveryK: {
        // The top stage counts one position ahead: with 4 column passes it feeds at positions 3, 7
        // and 11, while other stages with this rule feed at 0, 4 and 8.
        const int64_t counted = stage == kTopStage ? position + 1 : position;
        feed = counted % std::max(params.columnPasses, 1) == 0 ? 1 : 0;
        break;
    }
    case kFeedAsEarlier:
        for (int32_t other = stage - 1; other >= 0 && stage > 0; --other) {
            if (job.stages[other].limit >= 1) return Feed(job, other, position, depth + 1);
        }
        break;
    case kFeedAsLater:
        for (int32_t other = stage + 1; other < kStageCount && stage > 0; ++other) {
            if (job.stages[other].limit >= 1) return Feed(job, other, position, depth + 1);
        }
        break;
    case kFeedOwnRows: feed = params.rowsA; break;
    case kFeedNone: feed = 0; break;
    default: break;
    }
    // A -1 still standing means that no branch gave a feed; a negative row count or pattern value
    // ends here as well.
    if (feed < 0) return std::nullopt;
    return static_cast<int32_t>(feed);
}

// The sum of Feed over the positions from `from` up to but not including `to`, worked out by rule
// rather than step by step. It must keep agreeing with Feed, since starts and end lines come from
// here while single steps use Feed.
std::optional<int64_t> TotalFeed(const RasterJobContext& job, int32_t stage, int64_t from,
                                 int64_t to, int depth) {
    if (stage < 0 || stage >= kStageCount || depth > kMaxRuleDepth) return std::nullopt;
    // An empty range gives 0 before the rule is looked at, so a 0 from here does not show that the
    // rule is valid.
    if (to <= from) return 0;
    const PassStage& record = job.stages[stage];
    const int64_t count = to - from;
    switch (record.feedRule) {
    case kFeedOne:
    case kFeedThree:
    case kFeedFive:
    case kFeedOwnRows: {
        const auto feed = Feed(job, stage, from, depth);
        if (!feed) return std::nullopt;
        return count * *feed;
    }
    case kFeedBodyRows:
        if (stage == kTopStage || stage == kBottomStage) {
            return TotalFeed(job, kBodyStage, from, to, depth + 1);
        }
        if (stage == kBodyStage || stage == kEdgeStage) return count * job.params[stage].rowsA;
        return std::nullopt;
    case kFeedNone: return 0;
    case kFeedPattern: {
        const Pattern& pattern = record.feedPattern;
        if (!pattern.Present()) return std::nullopt;
        int64_t cycle = 0;
        for (int32_t i = 0; i < pattern.length; ++i) {
            if (pattern.values[i] < 0) return std::nullopt;
            cycle += pattern.values[i];
        }
        // Whole cycles are multiplied and only the rest is walked. With feeds 3 and 5, positions 1
        // to 5 make two cycles, 16, plus position 5, which feeds 5: 21 in all.
        int64_t total = (count / pattern.length) * cycle;
        for (int64_t p = from + count / pattern.length * pattern.length; p < to; ++p) {
            total += pattern.At(p);
        }
        return total;
    }
    case kFeedEveryK: {
        const int64_t k = std::max(job.params[stage].columnPasses, 1);
        const int64_t shift = stage == kTopStage ? 1 : 0;
        // Counts the multiples of k in the range. With k of 4, positions 0 to 4 give 1 - (-1) = 2,
        // for positions 0 and 4; the top stage, shifted by one, gives 1, for position 3.
        return FloorDiv(to + shift - 1, k) - FloorDiv(from + shift - 1, k);
    }
    case kFeedAsEarlier:
        for (int32_t other = stage - 1; other >= 0 && stage > 0; --other) {
            if (job.stages[other].limit >= 1) return TotalFeed(job, other, from, to, depth + 1);
        }
        return std::nullopt;
    case kFeedAsLater:
        for (int32_t other = stage + 1; other < kStageCount && stage > 0; ++other) {
            if (job.stages[other].limit >= 1) return TotalFeed(job, other, from, to, depth + 1);
        }
        return std::nullopt;
    default: return std::nullopt;
    }
}

// Clamping to half the range leaves room for later 32-bit sums, such as a base plus a feed.
int32_t Narrow(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN / 2, INT32_MAX / 2));
}

// Whether the passes at `bases` print each line of `lines` often enough: line m needs
// K - (n - 1 - m) / I of them, where n lines are checked.
bool PassesCover(const RasterJobContext& job, const StageParams& params,
                 const std::vector<int64_t>& lines, const std::vector<int64_t>& bases,
                 int64_t shift) {
    const int64_t n = static_cast<int64_t>(lines.size());
    const int64_t interleave = job.interleave;
    for (int64_t m = 0; m < n; ++m) {
        // With 2 column passes, an interleave of 2 and 4 lines, the first two lines need 1 pass
        // each and the last two need 2.
        const int64_t needed = params.columnPasses - (n - 1 - m) / interleave;
        if (needed <= 0) continue;
        int64_t found = 0;
        for (const int64_t base : bases) {
            const int64_t distance = lines[m] - (base + shift);
            if (distance < 0 || distance % interleave != 0) continue;
            const int64_t row = distance / interleave;
            if (row >= params.idleRows && row < params.SentRows()) ++found;
        }
        if (found < needed) return false;
    }
    return true;
}

// The base lines of a stage's passes from its start, with the feeds from `firstPosition` on.
bool PlanStage(RasterJobContext& job, int32_t stage, int32_t source, int64_t firstPosition) {
    PassStage& record = job.stages[stage];
    const int64_t count = 2LL * job.params[stage].columnPasses * job.interleave;
    if (count >= kMaxPlan) return job.Fail(RasterStatus::kPlanningFailed);
    int64_t base = job.stages[source].start;
    for (int64_t i = 0; i < count; ++i) {
        if (i > 0) {
            // The first entry is the start itself, so entry i needs i feeds. Start and feeds come
            // from the source stage while the plan goes to this one; the two differ for the top
            // stage when there is no lead-in.
            const auto feed = Feed(job, source, firstPosition + i - 1, 0);
            if (!feed) return job.Fail(RasterStatus::kPackingFailed);
            base += *feed;
        }
        record.plan[i] = Narrow(base);
    }
    record.planCount = static_cast<int32_t>(count);
    return true;
}

bool SetUpTopStage(RasterJobContext& job, int32_t stage) {
    PassStage& record = job.stages[stage];
    const StageParams& params = job.params[stage];
    const int32_t interleave = job.interleave;
    // A top stage that does not feed leaves the lead-in without passes too.
    if (job.stages[kTopStage].feedRule == kFeedNone) {
        record.start = 0;
        record.limit = 0;
        return true;
    }
    if (record.limit == kDerivedLimit) record.limit = interleave * params.columnPasses;
    const int64_t last = (stage == kLeadInStage ? interleave * params.columnPasses : record.limit);
    const auto feed = TotalFeed(job, stage, 0, last - 1, 0);
    if (!feed) return job.Fail(RasterStatus::kPackingFailed);
    record.start = Narrow(-((params.idleRows - 1) * int64_t{interleave} + 1 + *feed) -
                          job.FirstRowOffset() + job.blankAboveLine);
    if (job.sixStages && stage == kTopStage) {
        const auto leadIn = TotalFeed(job, kLeadInStage, 0, job.stages[kLeadInStage].limit, 0);
        if (!leadIn) return job.Fail(RasterStatus::kPackingFailed);
        // Here the stage carries on where the lead-in ends, so the lead-in must have been set up
        // first; the start worked out above is replaced.
        record.start = Narrow(job.stages[kLeadInStage].start + *leadIn);
    }
    if ((job.headOffsetMode & (head_offset::kTopFeedsSingly | head_offset::kTopFromHead)) != 0) {
        // The start and the top offset cancel out in the feed that WritePass computes, so a pass
        // at this start needs no paper movement if none was made before.
        record.start = -job.FirstRowOffset();
        job.topOffset = job.FirstRowOffset();
        if ((job.headOffsetMode & head_offset::kTopFeedsSingly) != 0) {
            record.feedRule = params.columnPasses < 2 ? kFeedOne : kFeedEveryK;
        }
    }
    return true;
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
    // Provisional: SetPageLimits puts it one interleave lower unless the entry value asks for a
    // search, and planning at the end of the body can move it again.
    record.start = job.pageLength - job.params[kBodyStage].PrintingRows() * job.interleave;
    if ((job.headOffsetMode & head_offset::kBottomFeedsSingly) != 0) {
        record.entryValue = kEntrySearch;
        record.feedRule = params.columnPasses < 2 ? kFeedOne : kFeedEveryK;
    }
    record.maskPattern = job.stages[kBodyStage].maskPattern;
}

bool SetUpEdgeStage(RasterJobContext& job) {
    PassStage& record = job.stages[kEdgeStage];
    if (job.layoutLonger && record.feedPattern.Present()) {
        return job.Fail(RasterStatus::kPlanningFailed);
    }
    record.feedRule = kFeedBodyRows;
    record.start = job.pageLength - job.params[kEdgeStage].PrintingRows() * job.interleave;
    if (record.limit == kDerivedLimit) record.limit = kUnlimited;
    return true;
}

// Stage 2 starts where its passes, together with the top stage's, give every line just below
// the top stage's reach the passes it needs.
bool PlanPageTop(RasterJobContext& job) {
    PassStage& top = job.stages[kTopStage];
    PassStage& body = job.stages[kBodyStage];
    if (top.limit < 1) {
        body.start = top.start;
        return true;
    }
    const auto topFeed = TotalFeed(job, kTopStage, 0, top.limit - 1, 0);
    const auto ownFeed = Feed(job, kBodyStage, 0, 0);
    if (!topFeed || !ownFeed) return job.Fail(RasterStatus::kPackingFailed);
    // The base of the top stage's last pass: its passes have one feed fewer between them than
    // their number.
    const int64_t last = top.start + *topFeed;
    const int64_t step = body.entryValue == kEntryOwnFeed || body.entryValue == kEntryAsPlanned
                             ? *ownFeed
                             : body.entryValue;

    const StageParams& params = job.params[kBodyStage];
    const int64_t n = int64_t{params.columnPasses} * job.interleave;
    if (n >= kMaxPlan) return job.Fail(RasterStatus::kPlanningFailed);
    std::vector<int64_t> below(n);
    std::vector<int64_t> bases(n);
    for (int64_t m = 0; m < n; ++m) {
        const auto feed = TotalFeed(job, kTopStage, 0, m, 0);
        const auto bodyFeed = TotalFeed(job, kBodyStage, 1, m + 1, 0);
        if (!feed || !bodyFeed) return job.Fail(RasterStatus::kPackingFailed);
        // The line one interleave below the last entry of top pass m, so the first that this pass
        // cannot reach on its residue.
        below[m] = int64_t{job.passes.entryCount} * job.interleave + top.start + *feed;
        bases[m] = *bodyFeed;
    }
    // Tries the largest step first and then moves up line by line, so the body starts as far down
    // as coverage allows. With a last base of -1 and a step of 5 the candidates are 4, 3, 2 and 1.
    // The equality in the condition lets a step of 1 or less be tried once.
    for (int64_t candidate = last + step; candidate == last + step || candidate > last + 1;
         --candidate) {
        if (PassesCover(job, params, below, bases, candidate)) {
            body.start = Narrow(candidate);
            return true;
        }
    }
    return job.Fail(RasterStatus::kPlanningFailed);
}

bool SetPageLimits(RasterJobContext& job) {
    if (job.passForm != 1) {
        const int32_t extent = job.PageExtent();
        job.stages[kBodyStage].endLine = extent;
        job.stages[kBodyStage].lastLine = extent;
        job.stages[kBottomStage].start = extent;
        return true;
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
    const int32_t extent = job.PageExtent();
    const auto feed = TotalFeed(job, kBottomStage, 0, bottom.limit, 0);
    if (!feed) return job.Fail(RasterStatus::kPackingFailed);
    int64_t end = bottom.start + *feed;
    if (bottom.feedRule == kFeedBodyRows || bottom.feedRule == kFeedAsEarlier ||
        bottom.feedRule == kFeedNone) {
        // A bottom stage with one of these rules gets no stretch of its own: the body may run
        // until its next base would reach the extent.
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
        job.stages[stage].endLine =
            Narrow(std::max<int64_t>(extent, end) - job.params[stage].idleRows * job.interleave);
    }
    return true;
}

}  // namespace

std::optional<int32_t> StageFeed(const RasterJobContext& job, int32_t stage, int64_t position) {
    return Feed(job, stage, position, 0);
}

std::optional<int64_t> StageTotalFeed(const RasterJobContext& job, int32_t stage, int64_t from,
                                      int64_t to) {
    return TotalFeed(job, stage, from, to, 0);
}

// The order matters: the lead-in comes before the top stage that continues it, the top stage
// before the search for the body's start, and that before SetPageLimits, which compares the bottom
// stage's start with the body's. Plans come last because they begin from the finished starts.
bool SetUpStages(RasterJobContext& job) {
    for (int32_t stage = 0; stage < kStageCount; ++stage) {
        job.stages[stage].index = stage;
        job.stages[stage].sourceStage = stage;
    }
    if (job.passForm != 1) {
        for (PassStage& stage : job.stages) stage.limit = 0;
        job.stages[kBodyStage].start = 0;
        job.stages[kBodyStage].limit = kUnlimited;
    } else {
        PassStage& body = job.stages[kBodyStage];
        if (body.limit == kDerivedLimit) body.limit = kUnlimited;
        PassStage& leadOut = job.stages[kLeadOutStage];
        if (leadOut.limit == kDerivedLimit) leadOut.limit = kUnlimited;
        if (job.sixStages) {
            if (!SetUpTopStage(job, kLeadInStage)) return false;
        } else {
            job.stages[kLeadInStage].limit = 0;
            job.stages[kLeadOutStage].limit = 0;
            job.stages[kTopStage].sourceStage = kBodyStage;
        }
        if (!SetUpTopStage(job, kTopStage)) return false;
        SetUpBottomStage(job);
        if (!PlanPageTop(job)) return false;
        if (!SetUpEdgeStage(job)) return false;
    }
    // The planners take every feed of a stage with passes as given: its rule must be valid.
    for (int32_t stage = 0; stage < kStageCount; ++stage) {
        if (job.stages[stage].limit < 1) continue;
        const auto first = Feed(job, stage, 0, 0);
        const auto total = TotalFeed(job, stage, 0, 1, 0);
        if (!first || !total || *total < 0) return job.Fail(RasterStatus::kPackingFailed);
    }
    if (!SetPageLimits(job)) return false;
    // Only the stages down to the body are planned now. Those below begin where the stages above
    // them stop, which PlanPageEnd and LeadOut find out later.
    for (int32_t stage = 0; stage <= kBodyStage; ++stage) {
        if (job.stages[stage].limit < 1) continue;
        const int32_t source = job.stages[stage].sourceStage;
        // The body's stepping raises the position before it reads a feed, so its plan takes the
        // feed at position 1 first; the lead-in's stepping sums its feeds from position 0.
        if (!PlanStage(job, stage, source, stage == kLeadInStage ? 0 : 1)) return false;
    }
    return true;
}

}  // namespace quilset

// Stepping from pass to pass.
namespace quilset {
namespace {

// More passes than this at one base line mean feeds that never move the paper.
constexpr int32_t kMaxPassesInPlace = 4096;

bool StepPass(RasterJobContext& job);

bool LeadOut(RasterJobContext& job, int64_t reached);

// Moves on while the current stage has no pass left at this position or base. `lastPass` is the
// base of the pass last printed when stepping down the page; the edge stage leads out from it.
// From the top of the page the edge stage starts where its plan says.
bool SkipStages(RasterJobContext& job, std::optional<int64_t> lastPass) {
    // A stage with a limit of 0 is left at once, since its position starts at 0. A stage may also
    // be left by its base alone, with passes still open in its limit.
    while (job.position >= job.stages[job.currentStage].limit ||
           job.passes.base >= job.stages[job.currentStage].endLine) {
        if (++job.currentStage >= kStageCount) {
            // Keeps the index valid for lookups of the current stage after the page is done.
            // Running out of stages goes through Fail like a fault, but under its own status.
            job.currentStage = kStageCount - 1;
            return job.Fail(RasterStatus::kPageDone);
        }
        job.position = 0;
        job.passes.base = job.stages[job.currentStage].start;
        // LeadOut replaces the base just taken from the stage's start, since the real entry
        // depends on where the last pass was.
        if (job.currentStage == kEdgeStage && lastPass && job.stages[kEdgeStage].limit >= 1 &&
            !LeadOut(job, *lastPass)) {
            return false;
        }
    }
    return true;
}

// The edge stage starts below what the stage before it reached, by its entry value.
bool LeadOut(RasterJobContext& job, int64_t reached) {
    PassStage& edge = job.stages[kEdgeStage];
    const int32_t entry = edge.entryValue;
    const int64_t remaining = job.remainingLines;
    int64_t advance = 0;
    if (entry == kEntryByMode) {
        switch (job.params[kEdgeStage].modeNumber) {
        case 1: advance = std::min<int64_t>(remaining + 1, 6); break;
        case 18: advance = remaining; break;
        case 24:
        case 25:
        case 44:
        // With lines remaining the result runs from 6 to 10: 12 lines give 11 % 5 + 6 = 7.
        case 48: advance = remaining == 0 ? 5 : (remaining - 1) % 5 + 6; break;
        case 26:
        case 46: advance = remaining > 5 ? (remaining - 1) % 5 + 6 : remaining; break;
        case 29:
        case 30:
        case 39: advance = remaining + 2; break;
        case 41: {
            // The body's passes as far as it would go on: its limit, or the bottom stage's start.
            const PassStage& body = job.stages[kBodyStage];
            int64_t base = body.start;
            int32_t lastFeed = 0;
            // The walk decides to go on by the same test as StepPass does for the body, so the two
            // must change together. The bound ends it when the body feeds 0 and never nears the
            // bottom stage.
            for (int64_t p = 1; p < kMaxWalk; ++p) {
                const auto feed = StageFeed(job, kBodyStage, p);
                if (!feed) break;
                const bool goesOn = body.limit != kUnlimited
                                        ? p < body.limit
                                        : base + *feed < job.stages[kBottomStage].start;
                if (!goesOn) break;
                lastFeed = *feed;
                base += *feed;
            }
            advance = remaining + (lastFeed == 13 ? 12 : 4);
            break;
        }
        default: return job.Fail(RasterStatus::kPlanningFailed);
        }
    } else if (entry < 0) {
        // A negative entry value is an upper bound: -8 advances 8 with 12 lines remaining, and 3
        // with 3.
        advance = std::min<int64_t>(remaining, -int64_t{entry});
    } else {
        advance = entry;
    }
    advance += job.params[kEdgeStage].rowsA;
    job.passes.base = Narrow(reached + advance);
    edge.start = job.passes.base;
    return PlanStage(job, kEdgeStage, kEdgeStage, 1);
}

// Mode 100: the first shift of the bottom stage at which the lines below the body's reach all
// get their passes. Nothing when a feed rule is invalid.
std::optional<int64_t> SearchBottomStart(RasterJobContext& job, int64_t base, int64_t feed,
                                         int32_t bodyPosition) {
    PassStage& bottom = job.stages[kBottomStage];
    const StageParams& params = job.params[kBottomStage];
    const int64_t interleave = job.interleave;
    const int64_t n = int64_t{job.params[kBodyStage].columnPasses} * interleave;
    if (n >= kMaxPlan) return base + feed;
    std::vector<int64_t> lines(n);
    std::vector<int64_t> bases(n);
    // The search checks the lines on which the body's coming passes would have begun to print.
    int64_t line = base + feed + CurrentParams(job).idleRows * interleave;
    const int64_t first = line;
    for (int64_t m = 0; m < n; ++m) {
        if (m > 0) {
            const auto next = StageFeed(job, kBodyStage, bodyPosition + m);
            if (!next) return std::nullopt;
            line += *next;
        }
        // A line past the page is moved up by whole interleaves, which keeps its residue: with a
        // page length of 1000 and an interleave of 4, 1006 becomes 998.
        int64_t kept = line;
        while (kept >= job.pageLength) kept -= interleave;
        lines[m] = kept;
        const auto bottomFeed = StageTotalFeed(job, kBottomStage, 1, m + 1);
        if (!bottomFeed) return std::nullopt;
        bases[m] = bottom.start + *bottomFeed;
    }
    // The smallest shift wins, so the bottom stage starts as high as coverage allows. When none
    // works, the value returned lies one line below the first checked line and the stage is left
    // unchanged.
    for (int64_t shift = 0; shift <= first - bottom.start; ++shift) {
        if (PassesCover(job, params, lines, bases, shift)) {
            const int64_t start = bottom.start + shift;
            if (!job.layoutLonger) bottom.start = Narrow(start);
            bottom.lastLine = Narrow(bottom.lastLine + shift);
            return start;
        }
    }
    return first + 1;
}

struct BottomRule {
    std::initializer_list<int32_t> modes;
    int kind;
};

// Places the bottom stage below the body's last pass by its entry value: a search, one of the
// rules 101 to 106, or a table by mode number. `remaining` is changed in place because the caller
// stores it for LeadOut. After a search the body may be the current stage again.
bool FiveStageEnd(RasterJobContext& job, int64_t base, int64_t feed, int32_t bodyPosition,
                  int64_t q, int32_t g, int64_t& remaining) {
    PassStage& bottom = job.stages[kBottomStage];
    const int64_t interleave = job.interleave;
    const int64_t k = job.params[kBottomStage].columnPasses;
    const int32_t mode = bottom.entryValue;
    int64_t advance = 0;
    if (mode == kEntrySearch) {
        const auto found = SearchBottomStart(job, base, feed, bodyPosition);
        if (!found) return job.Fail(RasterStatus::kPackingFailed);
        int64_t next = *found;
        if (next < base) {
            // It would start above the body's pass: feed the body's rows instead.
            bottom.feedRule = kFeedBodyRows;
            next = base + feed;
        }
        if (base + feed < next) {
            // The bottom stage would begin further down than the body's next pass, so the body
            // gets that pass first.
            job.currentStage = kBodyStage;
            job.position = bodyPosition;
            // Brings the start to base + feed + 2 unless the layout is longer: from 900 with a
            // feed of 10 the body goes to 910 and the start to 912. Another feed of 10 would pass
            // 912, so the page end is planned again from there.
            const int64_t grow = (base - bottom.start) + 2 + feed;
            if (!job.layoutLonger) bottom.start = Narrow(bottom.start + grow);
            bottom.lastLine = Narrow(bottom.lastLine + grow);
            bottom.endLine = Narrow(bottom.endLine + grow);
            next = base + feed;
        }
        job.passes.base = Narrow(next);
        if (job.currentStage == kBodyStage) return true;
        bottom.start = job.passes.base;
        const auto total = StageTotalFeed(job, kBottomStage, 0, bottom.limit);
        if (!total) return job.Fail(RasterStatus::kPackingFailed);
        bottom.endLine = Narrow(bottom.start + *total);
        return true;
    }
    if (mode >= 101 && mode <= 106) {
        switch (mode) {
        case 101:
        case 102: {
            if (g < 1) return job.Fail(RasterStatus::kPlanningFailed);
            remaining = remaining < interleave ? 0 : remaining - interleave + 1;
            advance = g;
            // With 2 column passes, an interleave of 4, g of 3 and 12 lines left, `remaining`
            // becomes 9 and mode 101 allows 7 + 3 = 10 passes.
            bottom.limit = Narrow(k * interleave - (mode == 101 ? 1 : 0) + remaining / g);
            break;
        }
        case 103: {
            bottom.limit = Narrow(k * interleave);
            const auto f = StageFeed(job, kBottomStage, job.passCounter % bottom.limit);
            if (!f) return job.Fail(RasterStatus::kPackingFailed);
            advance = *f;
            break;
        }
        case 104:
        case 106: {
            const auto f = StageFeed(job, kBottomStage, 0);
            if (!f) return job.Fail(RasterStatus::kPackingFailed);
            advance = *f + (mode == 106 ? 1 : 0);
            break;
        }
        default: advance = feed - interleave; break;
        }
    } else {
        const int32_t number = job.params[kBottomStage].modeNumber;
        const auto bodyAtQ = StageFeed(job, kBodyStage, q);
        if (!bodyAtQ) return job.Fail(RasterStatus::kPackingFailed);
        auto is = [number](std::initializer_list<int32_t> numbers) {
            return std::ranges::find(numbers, number) != numbers.end();
        };
        // Raises the remaining lines to a floor and then counts passes from them: number 10 with 9
        // lines and g of 2 gets 8 / 2 + 16 = 20 passes.
        auto countedLimit = [&](int64_t floor, int64_t extra) {
            if (g < 1) return false;
            remaining = std::max(remaining, floor);
            bottom.limit = Narrow((remaining - 1) / g + extra);
            advance = g;
            return true;
        };
        if (is({3, 74})) {
            advance = *bodyAtQ - 6;
        } else if (is({4, 28, 72, 75})) {
            advance = g;
            const int64_t old = remaining;
            // Below 7 lines the limit stays at 31, and at 7 the sum gives 31 too, so the two cases
            // join; 10 lines leave 3 and allow 34 passes.
            remaining = old < 7 ? 0 : old - 7;
            bottom.limit = old < 7 ? 31 : Narrow(old + 24);
        } else if (is({8, 76})) {
            advance = 11;
            bottom.limit = 16;
        } else if (is({10})) {
            if (!countedLimit(1, 16)) return job.Fail(RasterStatus::kPlanningFailed);
        } else if (is({27, 58, 59, 63, 68, 86})) {
            advance = *bodyAtQ;
        } else if (is({29, 52, 53, 70})) {
            if (!countedLimit(1, 11)) return job.Fail(RasterStatus::kPlanningFailed);
        } else if (is({30})) {
            advance = g;
            const int64_t old = remaining;
            remaining = old < 6 ? 0 : old - 5;
            bottom.limit = old < 6 ? 23 : Narrow(old + 18);
        } else if (is({47})) {
            advance = 13;
            bottom.limit = 16;
        } else if (is({55, 56})) {
            if (!countedLimit(6, 5)) return job.Fail(RasterStatus::kPlanningFailed);
        } else if (is({62, 69})) {
            advance = 45;
        } else if (is({81, 83})) {
            advance = feed - interleave;
        } else {
            return job.Fail(RasterStatus::kPackingFailed);
        }
    }
    job.passes.base = Narrow(base + advance);
    bottom.start = job.passes.base;
    const auto total = StageTotalFeed(job, kBottomStage, 0, bottom.limit);
    if (!total) return job.Fail(RasterStatus::kPackingFailed);
    bottom.endLine = Narrow(bottom.start + *total);
    return true;
}

// Settles the bottom stage and the lead-out together. The order is needed: the bottom stage's
// start gives its end line, and the lead-out's start may be taken from either.
bool SixStageEnd(RasterJobContext& job, int64_t base, int64_t feed, int32_t bodyPosition,
                 int64_t q) {
    PassStage& bottom = job.stages[kBottomStage];
    PassStage& leadOut = job.stages[kLeadOutStage];
    const int64_t interleave = job.interleave;
    const int32_t entry = bottom.entryValue;
    // At least 1, because the pattern step and the pass count are taken modulo this value below.
    const int32_t limit = std::max(bottom.limit, 1);
    int64_t advance = feed;
    // Entries that take the bottom stage's own feed at a position.
    auto ownFeed = [&](int64_t position) {
        const auto f = StageFeed(job, kBottomStage, position);
        if (f) advance = *f;
        return f.has_value();
    };
    bool planned = true;
    if (entry == kEntryAsPlanned) {
        advance = bottom.start - base;
    } else if (entry >= 1) {
        advance = entry;
    } else if (entry == kEntryFeedAtPatternStep) {
        planned = ownFeed(q % limit);
    } else if (entry == kEntryFirstFeed) {
        planned = ownFeed(0);
    } else if (entry == kEntryFeedAtPassCount) {
        planned = ownFeed(job.passCounter % limit);
    } else if (entry == kEntryFeedLessInterleave) {
        advance = feed - interleave;
    }
    if (!planned) return job.Fail(RasterStatus::kPackingFailed);
    job.passes.base = Narrow(base + advance);
    bottom.start = job.passes.base;
    if (!PlanStage(job, kBottomStage, kBottomStage, q + 1)) return false;
    const int64_t period = int64_t{job.params[kBottomStage].columnPasses} * interleave;
    if (!RebuildMaskPattern(job, kBodyStage, kBottomStage, bodyPosition % period)) return false;
    const auto total = StageTotalFeed(job, kBottomStage, 0, bottom.limit);
    if (!total) return job.Fail(RasterStatus::kPackingFailed);
    bottom.endLine = Narrow(bottom.start + *total);
    if (leadOut.entryValue == kEntryAsPlanned) {
        leadOut.start = bottom.endLine;
    } else if (leadOut.entryValue == kEntryFeedAtPassCount) {
        const auto first = StageFeed(job, kLeadOutStage, 0);
        if (!first) return job.Fail(RasterStatus::kPackingFailed);
        leadOut.start = bottom.start + *first;
    }
    // StepPass reads the lead-out's feeds at its position plus the bottom stage's limit, so the
    // plan must start at the same place within the period.
    if (!PlanStage(job, kLeadOutStage, kLeadOutStage, bottom.limit % period + 1)) return false;
    // The lead-out counts its positions on from the bottom stage's last.
    return RebuildMaskPattern(job, kBottomStage, kLeadOutStage, bottom.limit);
}

// The body cannot go on: plan the bottom stage so that the last lines get their passes.
bool PlanPageEnd(RasterJobContext& job, int64_t feed) {
    PassStage& bottom = job.stages[kBottomStage];
    if (bottom.limit == 0) return job.Fail(RasterStatus::kPageDone);
    const int64_t base = job.passes.base;
    const int32_t bodyPosition = job.position;
    int64_t remaining =
        job.pageLength - base - 1 - int64_t{job.passes.entryCount - 1} * job.interleave;
    // Set before the planners run, as the search reads the current stage's parameters;
    // FiveStageEnd may hand the page back to the body.
    job.currentStage = kBottomStage;
    job.position = 0;
    // The step reached in the feed patterns, so that a patterned bottom stage can go on from it;
    // stages with other rules add nothing.
    const int64_t q =
        (job.stages[kTopStage].feedRule == kFeedPattern ? job.stages[kTopStage].limit - 1 : 0) +
        (job.stages[kBodyStage].feedRule == kFeedPattern ? bodyPosition : 0);
    if (job.stages[kLeadOutStage].limit >= 1) {
        if (!SixStageEnd(job, base, feed, bodyPosition, q)) return false;
        job.remainingLines = Narrow(remaining);
        return true;
    }
    const auto g = StageFeed(job, kBottomStage, q);
    if (!g) return job.Fail(RasterStatus::kPackingFailed);
    if (!FiveStageEnd(job, base, feed, bodyPosition, q, *g, remaining)) return false;
    job.remainingLines = Narrow(remaining);
    if (job.currentStage == kBodyStage) return true;
    const auto bottomFeed = StageTotalFeed(job, kBottomStage, 0, bottom.limit);
    if (!bottomFeed) return job.Fail(RasterStatus::kPackingFailed);
    job.stages[kLeadOutStage].start = Narrow(bottom.start + *bottomFeed);
    if (!PlanStage(job, kBottomStage, kBottomStage, 1)) return false;
    return RebuildMaskPattern(job, kBodyStage, kBottomStage, bodyPosition);
}

}  // namespace

bool AdvancePass(RasterJobContext& job) {
    const int32_t before = job.passes.base;
    if (!StepPass(job)) return false;
    // Passes that never move the paper would go on for ever.
    job.passesInPlace =
        job.passCounter > 0 && job.passes.base == before ? job.passesInPlace + 1 : 0;
    // A feed of 0 is legal, since several passes may share a base line; only a long stretch of
    // them fails.
    if (job.passesInPlace > kMaxPassesInPlace) return job.Fail(RasterStatus::kPlanningFailed);
    FillEntries(job);
    return true;
}

namespace {

bool StepPass(RasterJobContext& job) {
    const int64_t printed = job.passes.base;
    ++job.passCounter;
    ++job.position;
    // The counter has to stand at -1 before the page, so that the first step lands here.
    // SkipStages then goes on to the first stage that has passes.
    if (job.passCounter == 0) {
        job.currentStage = kLeadInStage;
        job.position = 0;
        job.passes.base = job.stages[kLeadInStage].start;
        return SkipStages(job, std::nullopt);
    }
    const int32_t stage = job.currentStage;
    PassStage& record = job.stages[stage];
    switch (stage) {
    case kLeadInStage:
    case kTopStage:
        // The stages at the top print all their passes before the stages are looked at again: a
        // pass of theirs whose base reaches the end line would otherwise hand the page to the
        // stages below, at feeds planned for a longer page. One without a limit ends there.
        if (job.position < record.limit) {
            // The base is summed from the start each time instead of adding one feed, which keeps
            // it in step with the starts that SetUpTopStage derives from the same totals.
            const auto feed = StageTotalFeed(job, stage, 0, job.position);
            if (!feed) return job.Fail(RasterStatus::kPackingFailed);
            job.passes.base = Narrow(record.start + *feed);
            if (record.limit != kUnlimited) break;
        }
        // The lead-out belongs to the stages below the body.
        if (!SkipStages(job, std::nullopt)) return false;
        break;
    case kBodyStage: {
        const auto feed = StageFeed(job, stage, job.position);
        if (!feed) return job.Fail(RasterStatus::kPackingFailed);
        // With a limit the position decides; without one the body goes on while its next base
        // stays above the bottom stage's start.
        const bool goesOn = record.limit != kUnlimited
                                ? job.position < record.limit
                                : job.passes.base + *feed < job.stages[kBottomStage].start;
        if (goesOn) {
            job.passes.base += *feed;
        } else if (!PlanPageEnd(job, *feed)) {
            return false;
        }
        // When FiveStageEnd has given the body one more pass, the base is already in place and
        // there is no change of stage to look for.
        if (job.currentStage != kBodyStage || goesOn) {
            if (!SkipStages(job, printed)) return false;
        }
        break;
    }
    case kBottomStage:
    case kLeadOutStage: {
        // The lead-out's positions continue the bottom stage's: with a bottom limit of 16, its
        // position 1 reads the feed at 17.
        const int64_t counted =
            stage == kLeadOutStage ? job.position + job.stages[kBottomStage].limit : job.position;
        const auto feed = StageFeed(job, stage, counted);
        if (!feed) return job.Fail(RasterStatus::kPackingFailed);
        job.passes.base += *feed;
        if (!SkipStages(job, printed)) return false;
        break;
    }
    default: {
        const auto feed = StageFeed(job, stage, job.position);
        if (!feed) return job.Fail(RasterStatus::kPackingFailed);
        const int64_t next = job.passes.base + int64_t{*feed};
        if (next >= record.endLine) return job.Fail(RasterStatus::kPageDone);
        job.passes.base = Narrow(next);
        break;
    }
    }
    return true;
}

}  // namespace

// Entries start out idle, and DataSlot finds nothing to print for an idle entry, so PreparePass
// has masks chosen only after this has run.
void FillEntries(RasterJobContext& job) {
    PassList& list = job.passes;
    for (int32_t i = 0; i < list.entryCount; ++i) {
        PassEntry& entry = list.entries[i];
        entry.row = i;
        entry.line = list.base + i * job.interleave;
        entry.flags = kEntryIdle;
        entry.mask = kAllColumns;
        entry.slot = FindSlot(job, entry.line);
    }
}

bool PreparePass(RasterJobContext& job) {
    if (job.perResidueStart) {
        int64_t next = INT64_MAX;
        for (int32_t r = 0; r < job.interleave; ++r) {
            // ReleasePass keeps for each residue the line where its next pass begins, and the
            // topmost of these is taken. With 720, 721, 718 and 723, all below the page base, the
            // new base is 718.
            const int32_t line = job.residueNextLine[r];
            if (line > job.pageBase && line < job.PageExtent())
                next = std::min<int64_t>(next, line);
        }
        if (next == INT64_MAX) {
            return job.Fail(job.pageEnded ? RasterStatus::kPageDone : RasterStatus::kLineMissing);
        }
        job.passes.base = std::max(Narrow(next), job.pageBase);
        job.pageBase = job.passes.base;
    }
    // Done again after AdvancePass because the base may have changed above and lines may have been
    // stored or released since.
    FillEntries(job);
    if (!ChooseMasks(job)) return job.Fail(RasterStatus::kPlanningFailed);
    return true;
}

}  // namespace quilset
