// The raster that the host renders for a page: how the page lies on the printer, its margins and
// its size in pixels.
//
// Three units meet here. The page size is in points (1/72 inch). The engine description's
// printable area and margins are in device units, Dh or Dv to the inch. Raster pixels are at the
// EngineRecord's resolution; a device length becomes pixels by dividing it by 720 / resolution,
// with 720 whatever the device's own resolution is.
//
// A page is "turned" when its width and height trade places on the printer. The full width F is
// the printable width with both side margins: a page whose device width exceeds it cannot be
// printed the way it stands.
#pragma once

#include <quilset/page_device.h>

#include <cstdint>

#include "page_device/entry_values.h"
#include "page_device/page_device_context.h"

namespace quilset {

// Chooses how the page lies: writes `media`, `longEdgeScan` and `originLeadingEdge`, and swaps
// `page` when it is turned. Orientations 1 and 3 ask for the page sideways.
void OrientPage(EngineRecord& engine, PointPair& page, int32_t deviceAcross, int32_t deviceAlong,
                float fullWidth, int32_t orientation, bool turnHint);

// Writes every output of the geometry into the EngineRecord. Returns false, having written
// nothing, when its resolution is not a positive finite number.
bool ComputePageGeometry(EngineRecord& engine, PointPair page, int32_t orientation,
                         const PageDeviceContext& context);

// Truncates toward zero; a value beyond int32 takes the nearest end, and not a number gives 0.
int32_t TruncateToInt32(double value);

}  // namespace quilset
