// The description of a job's raster that the separation engine and the halftoning both work from.
#pragma once

#include <cstdint>

namespace quilset {

// The layout of an input pixel. The back end uses these two; BytesPerPixel knows the others.
enum class PixelFormat : int32_t { kGray = 0, kCmyk = 4 };

enum class HalftoneType : int32_t {
    kGray = 0,
    kCellsAlternate = 4,  // screened like kCells
    kThreeChannel = 5,    // three inputs to four inks
    kCells = 6,           // four inputs to seven inks, in 2 x 2 cells
};

struct HalftoneParams {
    // The `repeatCode` of a raster with two input pixels to each output pixel.
    static constexpr int32_t kHalved = -1;
    // The `extension` of a caller that knows about kHalved and `variant`.
    static constexpr int32_t kExtended = 0x300C8;

    int32_t version = 1;
    int32_t planeType = 0;  // the media's; a key of the colour block index
    PixelFormat pixelFormat = PixelFormat::kGray;
    HalftoneType halftoneType = HalftoneType::kGray;
    int32_t hRes = 0;  // of the output, dpi
    int32_t vRes = 0;
    int32_t bitsPerPixel = 0;  // of the output: 1, or 2 for three dot sizes
    int32_t repeatCode = 0;    // output pixels per input pixel less one, or kHalved
    int32_t singleLine = 0;    // 1: one input line serves both lines of a pair
    int32_t width = 0;         // output pixels a line
    int32_t variant = 0;       // counts with kHalved only
    int32_t extension = kExtended;
    int32_t reserved = 0;
};

}  // namespace quilset
