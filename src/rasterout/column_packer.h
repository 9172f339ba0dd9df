// The PassColumnPacker keeps the columns of a row that a pass prints, packed together: one byte
// for every S bytes of the line. It works through 256-entry tables built at open from the packing
// table file:
//
//     mask 0x5555 at S = 2, 1 bit a dot:   source  a.b.c.d.  e.f.g.h.   (. not printed)
//                                           packed  abcdefgh
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "rasterout/raster_context.h"

namespace quilset {

// `values` are the 16-bit entries of table 103 (1 bit a dot) or 104 (2 bits). Sets nothing.
[[nodiscard]] bool BuildPackingTables(RasterJobContext& job, int32_t stage,
                                      std::span<const int16_t> values);

// Packs `source` through the mask for the current stage; the packed length, or nothing.
std::optional<int32_t> PackColumns(const RasterJobContext& job, std::span<const uint8_t> source,
                                   uint8_t* destination, uint16_t mask);

// The horizontal position of a pass's first printed column.
int64_t ColumnPhase(const RasterJobContext& job, uint16_t firstMask, int64_t position);

}  // namespace quilset
