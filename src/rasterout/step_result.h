// What one step of the raster engine came to. Inside the engine every step answers with one of
// these; only the entry points of raster_job.h turn them into the true or false that the back end
// sees, with the reason kept in the job's status (StatusOf).
#pragma once

#include <optional>

#include "rasterout/raster_job.h"

namespace quilset {

enum class [[nodiscard]] StepResult : int32_t{
    kDone,         // the step did its part
    kPassWritten,  // a pass went out, or was passed over for having no dots
    kPageDone,     // no pass is left on the page: the normal end of a flush
    kDotsLeft,     // no pass is left on the page, but dots of it were never printed
    kNoFirstPass,  // the plan gives the page no pass at all
    kNoFreeSlot,   // every slot is taken and passes may not be written to free one
    kLineMissing,  // a pass needs a line that has not arrived
    kOutOfMemory,
    kCommandFailed,    // a printer command cannot be built or written
    kRefused,          // refused for a reason that the status has no code for: it stays as it was
    kPackingFailed,    // a row cannot be packed to the pass's columns
    kFeedRuleInvalid,  // a stage's feed rule or one of its feeds is invalid
    kPlanningFailed,   // a pass or a transition between stages cannot be planned
    kSpillFailed,      // the spill file cannot be written or read
    kLineTooLong,      // a line does not fit its slot, or lies beyond the page
};

constexpr bool Succeeded(StepResult result) {
    return result == StepResult::kDone || result == StepResult::kPassWritten;
}
constexpr bool Failed(StepResult result) { return !Succeeded(result); }

// The status that the job keeps for a result; nothing where the status stays as it was. Some
// results share a number: the faults of the feed rules with those of the packing, a page that
// ran out of passes before its dots, or has none, with the page done.
constexpr std::optional<RasterStatus> StatusOf(StepResult result) {
    switch (result) {
    case StepResult::kDone:
    case StepResult::kPassWritten: return RasterStatus::kOk;
    case StepResult::kPageDone:
    case StepResult::kDotsLeft:
    case StepResult::kNoFirstPass: return RasterStatus::kPageDone;
    case StepResult::kNoFreeSlot: return RasterStatus::kNoFreeSlot;
    case StepResult::kLineMissing: return RasterStatus::kLineMissing;
    case StepResult::kOutOfMemory: return RasterStatus::kOutOfMemory;
    case StepResult::kCommandFailed: return RasterStatus::kCommandFailed;
    case StepResult::kRefused: return std::nullopt;
    case StepResult::kPackingFailed:
    case StepResult::kFeedRuleInvalid: return RasterStatus::kPackingFailed;
    case StepResult::kPlanningFailed: return RasterStatus::kPlanningFailed;
    case StepResult::kSpillFailed: return RasterStatus::kSpillFailed;
    case StepResult::kLineTooLong: return RasterStatus::kLineTooLong;
    }
    return std::nullopt;
}

}  // namespace quilset
