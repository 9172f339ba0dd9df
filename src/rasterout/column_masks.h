// Which nozzle rows of a pass print, and which dot columns each of them prints.
//
// A line is printed by K passes, each with a 16-bit column mask that repeats along the line
// (16 dots at 1 bit a dot, 8 at 2 bits). The masks of the K passes over a line share no column
// and together cover all of them; a pass that meets a line which earlier passes printed in part
// takes the columns that are left.
#pragma once

#include <cstdint>
#include <optional>

#include "rasterout/raster_context.h"
#include "rasterout/step_result.h"

namespace quilset {

enum class MaskPart : int32_t { kFirstHalf = 0, kWhole = 1, kSecondHalf = 2, kSame = 3 };

// The row of the mask's family that holds `mask`, at the part asked for; nothing when the family
// of K has no such mask. Families exist for K of 2, 4 and 8; for other K the mask is kept.
std::optional<uint16_t> TranslateMask(uint16_t mask, MaskPart part, int32_t columnPasses);
// The whole mask of the row that holds `mask`.
std::optional<uint16_t> ParentMask(uint16_t mask, int32_t columnPasses);

// Marks the entries of the prepared pass active or idle and gives each its mask; kPlanningFailed
// when no masks fit.
StepResult ChooseMasks(RasterJobContext& job);

// Gives stage `to` the masks of stage `from`, following its planned passes from `first` on.
StepResult RebuildMaskPattern(RasterJobContext& job, int32_t from, int32_t to, int64_t first);

}  // namespace quilset
