// The printer's fixed description: its resolution, the media it takes, its raster and margins.
// It comes from data file 0, read once when the module starts and kept until it stops.
#pragma once

#include <cstdint>
#include <optional>

#include "common/bytes.h"

namespace quilset {

// Byte offsets of the file are given by each field; the bytes between them are not read. Lengths
// are in points unless said otherwise.
struct EngineDescription {
    // The shortest file that holds every field.
    static constexpr size_t kFileSize = 108;

    int32_t horizontalResolution = 0;  // 0: of the printer, dpi
    int32_t verticalResolution = 0;    // 4
    int32_t maxMediaWidth = 0;         // 8
    int32_t maxMediaHeight = 0;        // 12
    int32_t rasterWidth = 0;           // 16: pixels; sizes the band buffers
    int32_t bandHeight = 0;            // 40: lines
    int16_t trayCount = 0;             // 44
    int16_t binCount = 0;              // 48
    // 56 and 59. The page device toggles them in memory; the file is never written.
    int8_t negativePrint = 0;
    int8_t mirrorPrint = 0;
    int8_t bitsPerPixel = 0;     // 64
    int8_t planeCount = 0;       // 65
    int16_t deviceVariant = 0;   // 72
    int32_t minMediaWidth = 0;   // 80
    int32_t minMediaHeight = 0;  // 84
    // 88 and 92, in device units (those of the resolution above), as are the margins.
    int32_t printableWidth = 0;
    int32_t printableLength = 0;
    // 96: where a page wider than the printable width and its margins, and longer than wide, is
    // placed: -1, 0 or a distance that shares the excess between the two margins.
    int32_t overWidePlacement = 0;
    int16_t leftMargin = 0;    // 100
    int16_t topMargin = 0;     // 102
    int16_t rightMargin = 0;   // 104
    int16_t bottomMargin = 0;  // 106
};

// Nothing when the file is shorter than EngineDescription::kFileSize: a description cut short
// would pass zeros off as the printer's limits.
std::optional<EngineDescription> ParseEngineDescription(ByteSpan file);

}  // namespace quilset
