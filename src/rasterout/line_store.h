// The line store: each incoming line waits in a slot until all of its passes are written.
// Slots live in memory as far as the machine's memory allows; the rest lie in a spill file.
#pragma once

#include <cstdint>

#include "rasterout/raster_context.h"
#include "rasterout/step_result.h"

namespace quilset {

// At the end of the open: kOutOfMemory, or kSpillFailed for a spill file that cannot be made.
StepResult AllocateLineStore(RasterJobContext& job);

// The slot that holds the line, or -1.
int32_t FindSlot(const RasterJobContext& job, int32_t line);

// Whether the slot's line needs no more passes.
bool SlotReleasable(const RasterJobContext& job, const LineSlot& slot);

// Frees every slot whose line needs no more passes; true when all of them are free then.
bool ReleaseFinishedSlots(RasterJobContext& job);

void FreeAllSlots(RasterJobContext& job);

// Stores the lines of a set, writing out passes to make room when allowed.
StepResult TakeLines(RasterJobContext& job, const LineSet& lines, bool emitAllowed, bool blank);

// Reads the spilled lines that the current pass prints in this plane back into memory.
StepResult ReloadSpilledLines(RasterJobContext& job, int32_t plane);

// The stored bytes of a plane of the line in the slot, for pass row `row`.
const uint8_t* SlotPlaneBytes(const RasterJobContext& job, int32_t slot, int32_t plane,
                              int32_t row);

}  // namespace quilset
