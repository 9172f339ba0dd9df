// The density formula of the colour tables. A table states two percentages: classValue, the
// strength of its ink at tone 0, and darkPercent, at tone 255. Between them the divisor runs
// quadratically:
//
//     G(e) = (darkPercent x 255 + ((classValue - darkPercent) x (255 - e)^2 + 1) / 255) / 100
//
// so that 100 and 100 give G = 255 everywhere and the density step e -> 255 e / G is the
// identity. All divisions truncate.
#pragma once

#include <array>
#include <cstdint>

namespace quilset {

// In signed arithmetic. A divisor of 0 or less, which percentages below 1 give, counts as 255:
// the step then changes nothing instead of dividing by zero.
constexpr int32_t DensityDivisor(int32_t classValue, int32_t darkPercent, int32_t tone) {
    // In 64 bits, so that percentages far outside 0 to 100 cannot overflow.
    const int64_t lightness = 255 - tone;
    const int64_t spread = int64_t{classValue} - darkPercent;
    const int64_t divisor =
        (int64_t{darkPercent} * 255 + (spread * lightness * lightness + 1) / 255) / 100;
    return divisor > 0 ? static_cast<int32_t>(divisor) : 255;
}

// The same in unsigned arithmetic, as the key-axis fill and the gain map have it.
constexpr uint32_t UnsignedDensityDivisor(int32_t classValue, int32_t darkPercent, int32_t tone) {
    const auto lightness = static_cast<uint32_t>(255 - tone);
    const uint32_t divisor =
        (static_cast<uint32_t>(darkPercent) * 255U +
         (lightness * lightness * static_cast<uint32_t>(classValue - darkPercent) + 1U) / 255U) /
        100U;
    return divisor != 0 ? divisor : 255U;
}

// A table byte after the density step; the result is stored as a byte.
constexpr uint8_t DensityStep(int32_t value, int32_t classValue, int32_t darkPercent) {
    const int32_t divisor = DensityDivisor(classValue, darkPercent, value);
    return static_cast<uint8_t>((255 * value + divisor / 2) / divisor);
}

}  // namespace quilset
