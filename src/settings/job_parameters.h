// The back end's working description of a job: the host's, completed from the engine description
// and the media's row.
#pragma once

#include <cstdint>

#include "common/arithmetic.h"

namespace quilset {

struct JobParameters {
    // From the engine description.
    int32_t deviceVariant = 0;
    int32_t planeCount = 0;

    // From the host.
    int32_t mediaIndex = 18;
    int32_t colorModelCode = 0;        // 0 for a gray job
    int32_t horizontalResolution = 0;  // of the host's raster, dpi
    int32_t verticalResolution = 0;
    int32_t paperWidth = 0;  // points
    int32_t paperLength = 0;
    int32_t rasterWidth = 0;   // host pixels
    int32_t rasterHeight = 0;  // host lines
    int32_t lineLength = 0;    // bytes from one band line to the next
    int32_t copies = 0;
    int32_t outputPage = 1;   // 0: pages are taken but not printed
    int16_t layoutCode = -1;  // the raster tables' default variant

    // From the media's row.
    int32_t horizontalFactor = 4;  // printer dots per host pixel
    int32_t verticalFactor = 2;    // printer lines per host line
    int32_t bitsPerPixel = 0;      // per dot
    int32_t planeType = 0;
    int32_t separationKey = 0;
    int32_t printMode = 0;  // a character code

    bool IsColor() const { return colorModelCode != 0; }
    // The tables index media from 0; the user and the calibration files number them from 1.
    int32_t MediaNumber() const { return mediaIndex + 1; }
    int32_t PrinterHorizontalResolution() const { return horizontalResolution * horizontalFactor; }
    int32_t PrinterVerticalResolution() const { return verticalResolution * verticalFactor; }
    // Bytes of one ink row of a halftoned line: its dots, in whole 32-bit words.
    int32_t RowBytes() const {
        return DivideRoundingUp(rasterWidth * horizontalFactor * bitsPerPixel, 32) * 4;
    }
};

}  // namespace quilset
