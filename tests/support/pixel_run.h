// A run of pixels as a host hands it to CSOCAAdjust, in any of its layouts and widths, and read
// back as plain numbers.
#pragma once

#include <quilset/color_adjust.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace quilset::test {

using Pixel = std::array<uint32_t, 4>;  // C, M, Y, K

class PixelRun {
public:
    PixelRun(const std::vector<Pixel>& pixels, int32_t bitsPerSample, int32_t layout);
    PixelRun(const PixelRun&) = delete;
    PixelRun& operator=(const PixelRun&) = delete;

    // Points into this run; pixel count, layout, width and maximum filled in, work on.
    ColorAdjustRequest Request(int32_t inputKind, uint32_t selector, int32_t objectKind = 0);
    std::vector<Pixel> Pixels() const;

private:
    size_t count_;
    int32_t bytes_;
    int32_t layout_;
    std::array<std::vector<uint8_t>, 4> planes_;  // interleaved: the first holds all
};

}  // namespace quilset::test
