// Pass stepping: from one pass of the page to the next, through the stages, with the plans of the
// page's end that are made when the body reaches it.
#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "rasterout/column_masks.h"
#include "rasterout/line_store.h"
#include "rasterout/pass_schedule.h"

namespace quilset {
namespace {

// More passes than this at one base line mean feeds that never move the paper.
constexpr int32_t kMaxPassesInPlace = 4096;
// Walks over the passes of unlimited stages stop here rather than run on.
constexpr int64_t kMaxWalk = 1 << 20;

StepResult StepPass(RasterJobContext& job);

StepResult LeadOut(RasterJobContext& job, int64_t reached);

// Moves on while the current stage has no pass left at this position or base. `lastPass` is the
// base of the pass last printed when stepping down the page; the edge stage leads out from it.
// From the top of the page the edge stage starts where its plan says.
StepResult SkipStages(RasterJobContext& job, std::optional<int64_t> lastPass) {
    while (job.position >= job.stages[job.currentStage].limit ||
           job.passes.base >= job.stages[job.currentStage].endLine) {
        if (++job.currentStage >= kStageCount) {
            job.currentStage = kStageCount - 1;
            return StepResult::kPageDone;
        }
        job.position = 0;
        job.passes.base = job.stages[job.currentStage].start;
        if (job.currentStage == kEdgeStage && lastPass && job.stages[kEdgeStage].limit >= 1) {
            if (const StepResult led = LeadOut(job, *lastPass); Failed(led)) return led;
        }
    }
    return StepResult::kDone;
}

// The edge stage starts below what the stage before it reached, by its entry value.
StepResult LeadOut(RasterJobContext& job, int64_t reached) {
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
        default: return StepResult::kPlanningFailed;
        }
    } else if (entry < 0) {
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
    int64_t line = base + feed + CurrentParams(job).idleRows * interleave;
    const int64_t first = line;
    for (int64_t m = 0; m < n; ++m) {
        if (m > 0) {
            const auto next = StageFeed(job, kBodyStage, bodyPosition + m);
            if (!next) return std::nullopt;
            line += *next;
        }
        int64_t kept = line;
        while (kept >= job.pageLength) kept -= interleave;
        lines[m] = kept;
        const auto bottomFeed = StageTotalFeed(job, kBottomStage, 1, m + 1);
        if (!bottomFeed) return std::nullopt;
        bases[m] = bottom.start + *bottomFeed;
    }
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

// The page-end rules of the five-stage weave below the entry codes, keyed by the bottom stage's
// mode number: where the bottom stage starts below the body's last pass (its advance) and how many
// passes it makes (its limit), from the lines r that the body leaves and the stage's feed g.
enum class EndAdvance : int8_t {
    kOwnFeed,             // g
    kBodyFeed,            // the body's feed where the patterns stand, plus `advanceLines`
    kLines,               // `advanceLines`
    kFeedLessInterleave,  // the body's last feed less one interleave
};
enum class EndLimit : int8_t {
    kKept,
    kLines,       // `limitLines`
    kPerFeed,     // one pass for every g of at least `rLeast` lines, and `limitLines` more (g >= 1)
    kPastMargin,  // r below `rLeast`: r := 0, `shortLimit`; else r := r - `rCut`, r + `limitLines`
};

struct PageEndRule {
    std::array<int16_t, 6> modes;
    int32_t modeCount;
    EndAdvance advance;
    int32_t advanceLines;
    EndLimit limit;
    int32_t limitLines;
    int32_t rLeast;
    int32_t rCut;
    int32_t shortLimit;
};

constexpr std::array<PageEndRule, 11> kPageEndRules = {{
    {{3, 74}, 2, EndAdvance::kBodyFeed, -6, EndLimit::kKept, 0, 0, 0, 0},
    {{4, 28, 72, 75}, 4, EndAdvance::kOwnFeed, 0, EndLimit::kPastMargin, 24, 7, 7, 31},
    {{8, 76}, 2, EndAdvance::kLines, 11, EndLimit::kLines, 16, 0, 0, 0},
    {{10}, 1, EndAdvance::kOwnFeed, 0, EndLimit::kPerFeed, 16, 1, 0, 0},
    {{27, 58, 59, 63, 68, 86}, 6, EndAdvance::kBodyFeed, 0, EndLimit::kKept, 0, 0, 0, 0},
    {{29, 52, 53, 70}, 4, EndAdvance::kOwnFeed, 0, EndLimit::kPerFeed, 11, 1, 0, 0},
    {{30}, 1, EndAdvance::kOwnFeed, 0, EndLimit::kPastMargin, 18, 6, 5, 23},
    {{47}, 1, EndAdvance::kLines, 13, EndLimit::kLines, 16, 0, 0, 0},
    {{55, 56}, 2, EndAdvance::kOwnFeed, 0, EndLimit::kPerFeed, 5, 6, 0, 0},
    {{62, 69}, 2, EndAdvance::kLines, 45, EndLimit::kKept, 0, 0, 0, 0},
    {{81, 83}, 2, EndAdvance::kFeedLessInterleave, 0, EndLimit::kKept, 0, 0, 0, 0},
}};

const PageEndRule* FindPageEndRule(int32_t modeNumber) {
    for (const PageEndRule& rule : kPageEndRules) {
        const auto modes = std::span(rule.modes).first(static_cast<size_t>(rule.modeCount));
        if (std::ranges::find(modes, modeNumber) != modes.end()) return &rule;
    }
    return nullptr;
}

// The bottom stage ends where the feeds of its passes from its start have taken it.
StepResult EndBottomStage(RasterJobContext& job) {
    PassStage& bottom = job.stages[kBottomStage];
    const auto total = StageTotalFeed(job, kBottomStage, 0, bottom.limit);
    if (!total) return StepResult::kFeedRuleInvalid;
    bottom.endLine = Narrow(bottom.start + *total);
    return StepResult::kDone;
}

// Entry code 100: the bottom stage starts where its passes first cover the lines left, or the
// body goes on when they would start below its next pass.
StepResult SearchedEnd(RasterJobContext& job, int64_t base, int64_t feed, int32_t bodyPosition) {
    PassStage& bottom = job.stages[kBottomStage];
    const auto found = SearchBottomStart(job, base, feed, bodyPosition);
    if (!found) return StepResult::kFeedRuleInvalid;
    int64_t next = *found;
    if (next < base) {
        // It would start above the body's pass: feed the body's rows instead.
        bottom.feedRule = kFeedBodyRows;
        next = base + feed;
    }
    if (base + feed < next) {
        job.currentStage = kBodyStage;
        job.position = bodyPosition;
        const int64_t grow = (base - bottom.start) + 2 + feed;
        if (!job.layoutLonger) bottom.start = Narrow(bottom.start + grow);
        bottom.lastLine = Narrow(bottom.lastLine + grow);
        bottom.endLine = Narrow(bottom.endLine + grow);
        next = base + feed;
    }
    job.passes.base = Narrow(next);
    if (job.currentStage == kBodyStage) return StepResult::kDone;
    bottom.start = job.passes.base;
    return EndBottomStage(job);
}

// Entry codes 101 to 106: the bottom stage's advance below the body's last pass, and its limit.
StepResult CodedEnd(RasterJobContext& job, int64_t feed, int32_t g, int64_t& remaining,
                    int64_t& advance) {
    PassStage& bottom = job.stages[kBottomStage];
    const int64_t interleave = job.interleave;
    const int64_t passes = job.params[kBottomStage].columnPasses * interleave;
    switch (bottom.entryValue) {
    case kEndCountedLessOne:
    case kEndCounted: {
        if (g < 1) return StepResult::kPlanningFailed;
        remaining = remaining < interleave ? 0 : remaining - interleave + 1;
        advance = g;
        const int64_t lessOne = bottom.entryValue == kEndCountedLessOne ? 1 : 0;
        bottom.limit = Narrow(passes - lessOne + remaining / g);
        return StepResult::kDone;
    }
    case kEndAtPassCount: {
        bottom.limit = Narrow(passes);
        const auto own = StageFeed(job, kBottomStage, job.passCounter % bottom.limit);
        if (!own) return StepResult::kFeedRuleInvalid;
        advance = *own;
        return StepResult::kDone;
    }
    case kEndFirstFeed:
    case kEndFirstFeedAndOne: {
        const auto own = StageFeed(job, kBottomStage, 0);
        if (!own) return StepResult::kFeedRuleInvalid;
        advance = *own + (bottom.entryValue == kEndFirstFeedAndOne ? 1 : 0);
        return StepResult::kDone;
    }
    default: advance = feed - interleave; return StepResult::kDone;
    }
}

// The rules by mode number (kPageEndRules).
StepResult RuledEnd(RasterJobContext& job, int64_t feed, int64_t q, int32_t g, int64_t& remaining,
                    int64_t& advance) {
    PassStage& bottom = job.stages[kBottomStage];
    const auto bodyAtQ = StageFeed(job, kBodyStage, q);
    if (!bodyAtQ) return StepResult::kFeedRuleInvalid;
    const PageEndRule* rule = FindPageEndRule(job.params[kBottomStage].modeNumber);
    if (rule == nullptr) return StepResult::kFeedRuleInvalid;
    if (rule->limit == EndLimit::kPerFeed && g < 1) return StepResult::kPlanningFailed;
    switch (rule->advance) {
    case EndAdvance::kOwnFeed: advance = g; break;
    case EndAdvance::kBodyFeed: advance = *bodyAtQ + rule->advanceLines; break;
    case EndAdvance::kLines: advance = rule->advanceLines; break;
    case EndAdvance::kFeedLessInterleave: advance = feed - job.interleave; break;
    }
    switch (rule->limit) {
    case EndLimit::kKept: break;
    case EndLimit::kLines: bottom.limit = rule->limitLines; break;
    case EndLimit::kPerFeed:
        remaining = std::max<int64_t>(remaining, rule->rLeast);
        bottom.limit = Narrow((remaining - 1) / g + rule->limitLines);
        break;
    case EndLimit::kPastMargin: {
        const int64_t before = remaining;
        const bool fewLines = before < rule->rLeast;
        remaining = fewLines ? 0 : before - rule->rCut;
        bottom.limit = fewLines ? rule->shortLimit : Narrow(before + rule->limitLines);
        break;
    }
    }
    return StepResult::kDone;
}

// The bottom stage of the five-stage weave, by its entry code or its mode number.
StepResult FiveStageEnd(RasterJobContext& job, int64_t base, int64_t feed, int32_t bodyPosition,
                        int64_t q, int32_t g, int64_t& remaining) {
    PassStage& bottom = job.stages[kBottomStage];
    const int32_t entry = bottom.entryValue;
    if (entry == kEntrySearch) return SearchedEnd(job, base, feed, bodyPosition);
    int64_t advance = 0;
    const StepResult ruled = entry >= kEndCountedLessOne && entry <= kEndFirstFeedAndOne
                                 ? CodedEnd(job, feed, g, remaining, advance)
                                 : RuledEnd(job, feed, q, g, remaining, advance);
    if (Failed(ruled)) return ruled;
    job.passes.base = Narrow(base + advance);
    bottom.start = job.passes.base;
    return EndBottomStage(job);
}

StepResult SixStageEnd(RasterJobContext& job, int64_t base, int64_t feed, int32_t bodyPosition,
                       int64_t q) {
    PassStage& bottom = job.stages[kBottomStage];
    PassStage& leadOut = job.stages[kLeadOutStage];
    const int64_t interleave = job.interleave;
    const int32_t entry = bottom.entryValue;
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
    if (!planned) return StepResult::kFeedRuleInvalid;
    job.passes.base = Narrow(base + advance);
    bottom.start = job.passes.base;
    if (const StepResult step = PlanStage(job, kBottomStage, kBottomStage, q + 1); Failed(step))
        return step;
    const int64_t period = int64_t{job.params[kBottomStage].columnPasses} * interleave;
    if (const StepResult step =
            RebuildMaskPattern(job, kBodyStage, kBottomStage, bodyPosition % period);
        Failed(step))
        return step;
    if (const StepResult ended = EndBottomStage(job); Failed(ended)) return ended;
    if (leadOut.entryValue == kEntryAsPlanned) {
        leadOut.start = bottom.endLine;
    } else if (leadOut.entryValue == kEntryFeedAtPassCount) {
        const auto first = StageFeed(job, kLeadOutStage, 0);
        if (!first) return StepResult::kFeedRuleInvalid;
        leadOut.start = bottom.start + *first;
    }
    if (const StepResult step =
            PlanStage(job, kLeadOutStage, kLeadOutStage, bottom.limit % period + 1);
        Failed(step))
        return step;
    // The lead-out counts its positions on from the bottom stage's last.
    return RebuildMaskPattern(job, kBottomStage, kLeadOutStage, bottom.limit);
}

// The body cannot go on: plan the bottom stage so that the last lines get their passes.
StepResult PlanPageEnd(RasterJobContext& job, int64_t feed) {
    PassStage& bottom = job.stages[kBottomStage];
    if (bottom.limit == 0) return StepResult::kPageDone;
    const int64_t base = job.passes.base;
    const int32_t bodyPosition = job.position;
    int64_t remaining =
        job.pageLength - base - 1 - int64_t{job.passes.entryCount - 1} * job.interleave;
    job.currentStage = kBottomStage;
    job.position = 0;
    const int64_t q =
        (job.stages[kTopStage].feedRule == kFeedPattern ? job.stages[kTopStage].limit - 1 : 0) +
        (job.stages[kBodyStage].feedRule == kFeedPattern ? bodyPosition : 0);
    if (job.stages[kLeadOutStage].limit >= 1) {
        if (const StepResult step = SixStageEnd(job, base, feed, bodyPosition, q); Failed(step))
            return step;
        job.remainingLines = Narrow(remaining);
        return StepResult::kDone;
    }
    const auto g = StageFeed(job, kBottomStage, q);
    if (!g) return StepResult::kFeedRuleInvalid;
    if (const StepResult step = FiveStageEnd(job, base, feed, bodyPosition, q, *g, remaining);
        Failed(step))
        return step;
    job.remainingLines = Narrow(remaining);
    if (job.currentStage == kBodyStage) return StepResult::kDone;
    // The stage's end line is where its passes have fed the paper: the lead-out starts there.
    job.stages[kLeadOutStage].start = bottom.endLine;
    if (const StepResult step = PlanStage(job, kBottomStage, kBottomStage, 1); Failed(step))
        return step;
    return RebuildMaskPattern(job, kBodyStage, kBottomStage, bodyPosition);
}

}  // namespace

StepResult AdvancePass(RasterJobContext& job) {
    const int32_t before = job.passes.base;
    if (const StepResult step = StepPass(job); Failed(step)) return step;
    // Passes that never move the paper would go on for ever.
    job.passesInPlace =
        job.passCounter > 0 && job.passes.base == before ? job.passesInPlace + 1 : 0;
    if (job.passesInPlace > kMaxPassesInPlace) return StepResult::kPlanningFailed;
    FillEntries(job);
    return StepResult::kDone;
}

namespace {

StepResult StepPass(RasterJobContext& job) {
    const int64_t printed = job.passes.base;
    ++job.passCounter;
    ++job.position;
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
            const auto feed = StageTotalFeed(job, stage, 0, job.position);
            if (!feed) return StepResult::kFeedRuleInvalid;
            job.passes.base = Narrow(record.start + *feed);
            if (record.limit != kUnlimited) break;
        }
        // The lead-out belongs to the stages below the body.
        if (const StepResult step = SkipStages(job, std::nullopt); Failed(step)) return step;
        break;
    case kBodyStage: {
        const auto feed = StageFeed(job, stage, job.position);
        if (!feed) return StepResult::kFeedRuleInvalid;
        const bool goesOn = record.limit != kUnlimited
                                ? job.position < record.limit
                                : job.passes.base + *feed < job.stages[kBottomStage].start;
        if (goesOn) {
            job.passes.base += *feed;
        } else if (const StepResult planned = PlanPageEnd(job, *feed); Failed(planned)) {
            return planned;
        }
        if (job.currentStage != kBodyStage || goesOn) {
            if (const StepResult step = SkipStages(job, printed); Failed(step)) return step;
        }
        break;
    }
    case kBottomStage:
    case kLeadOutStage: {
        const int64_t counted =
            stage == kLeadOutStage ? job.position + job.stages[kBottomStage].limit : job.position;
        const auto feed = StageFeed(job, stage, counted);
        if (!feed) return StepResult::kFeedRuleInvalid;
        job.passes.base += *feed;
        if (const StepResult step = SkipStages(job, printed); Failed(step)) return step;
        break;
    }
    default: {
        const auto feed = StageFeed(job, stage, job.position);
        if (!feed) return StepResult::kFeedRuleInvalid;
        const int64_t next = job.passes.base + int64_t{*feed};
        if (next >= record.endLine) return StepResult::kPageDone;
        job.passes.base = Narrow(next);
        break;
    }
    }
    return StepResult::kDone;
}

}  // namespace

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

StepResult PreparePass(RasterJobContext& job) {
    if (job.perResidueStart) {
        int64_t next = INT64_MAX;
        for (int32_t r = 0; r < job.interleave; ++r) {
            const int32_t line = job.residueNextLine[r];
            if (line > job.pageBase && line < job.PageExtent())
                next = std::min<int64_t>(next, line);
        }
        if (next == INT64_MAX) {
            return job.pageEnded ? StepResult::kPageDone : StepResult::kLineMissing;
        }
        job.passes.base = std::max(Narrow(next), job.pageBase);
        job.pageBase = job.passes.base;
    }
    FillEntries(job);
    return ChooseMasks(job);
}

}  // namespace quilset
