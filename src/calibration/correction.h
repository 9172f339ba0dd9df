// The arithmetic of a calibration: for each patch, the input amount whose reference measurement
// comes nearest to what was measured; then, per ink, a curve through those pairs that takes each
// amount to the one that prints as the reference did. The integer scalings are part of the
// result: the tables must come out byte for byte.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "calibration/reference_files.h"
#include "common/status.h"

namespace quilset {

// A curve: the corrected amount for each input amount.
using CorrectionTable = std::array<uint8_t, kRampLength>;

// Where the tables of one slot go.
using SlotWriter = std::function<void(int32_t slot, std::span<const CorrectionTable> inks)>;

// Fits every set's inks and hands their tables to `write`, once for each of the set's slots.
// kBadBlock when a measurement matches no level, a fit has no divisor, or a spline set has more
// patches than a spline holds.
EngineStatus ComputeCorrectionTables(const std::vector<PatchSet>& sets, int32_t inkCount,
                                     int32_t components, const SlotWriter& write);

// The integer least-squares fit of y = c x through the origin, by a Householder reflection in
// 64-bit integers; c is 0 when the column is too small to solve for.
int64_t FitProportional(std::span<const int64_t> x, std::span<const int64_t> y);

int64_t IntSqrt(int64_t value);

// A natural cubic spline in single precision, through knots of rising x.
class CubicSpline {
public:
    static constexpr size_t kMaxKnots = 32;

    // False for fewer than 3 or more than kMaxKnots knots.
    [[nodiscard]] bool Prepare(std::span<const float> xs, std::span<const float> ys);
    float Evaluate(float at) const;

private:
    std::vector<float> x_, y_, sigma_, h_;
};

}  // namespace quilset
