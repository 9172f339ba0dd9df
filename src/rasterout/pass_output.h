// Writing one pass of the head: its paper feed, then for each plane the position and a raster
// block of one row for every nozzle row, packed to the pass's columns and compressed.
#pragma once

#include "rasterout/raster_context.h"
#include "rasterout/step_result.h"

namespace quilset {

// kPassWritten when a pass was handled (written, or passed over for having no dots), kPageDone
// when the page has no pass left, else the fault that stopped it.
StepResult EmitNextPass(RasterJobContext& job);

}  // namespace quilset
