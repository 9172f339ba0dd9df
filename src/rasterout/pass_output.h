// Writing one pass of the head: its paper feed, then for each plane the position and a raster
// block of one row for every nozzle row, packed to the pass's columns and compressed.
#pragma once

#include "rasterout/raster_context.h"

namespace quilset {

// True when a pass was handled (written, or skipped for having no dots); false with the reason
// in the status, kPageDone when the page has no pass left.
[[nodiscard]] bool EmitNextPass(RasterJobContext& job);

}  // namespace quilset
