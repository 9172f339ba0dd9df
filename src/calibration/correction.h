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
#include "services/memory.h"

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

// A system of equations solved in the least-squares sense, in 64-bit integers, by Householder
// reflections with column pivoting. The matrix is column-major, rows x (columns + 1), and its
// last column is the right-hand side. The reflections' multipliers are truncated, so a solution
// is exact only where the right-hand side stands well above the columns, as it does in the
// proportional fit of a calibration (levels in thousandths against amounts in tenths).
struct LeastSquaresFit {
    int32_t rows = 0;  // in use: at most the rows the fit was created with
    int32_t columns = 0;
    EngineBuffer<int64_t> matrix;
    EngineBuffer<int64_t> solution;      // by column once solved; 0 for a column not solved
    EngineBuffer<int32_t> pivot;         // the column that stands at each place
    EngineBuffer<int64_t> initialNorms;  // squared; -1 for a column of zeros
    EngineBuffer<int64_t> currentNorms;  // squared, of what the reflections so far leave

    // Column `column` over the rows in use; `columns` is the right-hand side.
    std::span<int64_t> Column(int32_t column);
};

// Room for `rows` equations in `columns` unknowns; kOutOfMemory.
EngineStatus CreateLeastSquaresFit(LeastSquaresFit& fit, int32_t columns, int32_t rows);

// Solves the fit's system and gives the rank reached: the number of columns solved. It stops at
// a column that earlier reflections have left smaller than it began.
int32_t SolveLeastSquares(LeastSquaresFit& fit);

// The sum of a[i] x b[i] over the shorter of the two.
int64_t DotProduct(std::span<const int64_t> a, std::span<const int64_t> b);
// a to the power k by repeated multiplication; 1 for k of 0 or below.
int64_t IntPower(int64_t a, int32_t k);
// The integer square root by Newton's steps from a power of two above it; 0 for 0 and below.
int64_t IntSqrt(int64_t a);

// A natural cubic spline in single precision, through knots of rising x.
struct CubicSpline {
    static constexpr size_t kMaxKnots = 32;

    std::vector<float> x, y;
    std::vector<float> sigma;  // the second derivative over 6 at each knot
    std::vector<float> h;      // the widths of the intervals
};

// False for fewer than 3 or more than kMaxKnots knots.
[[nodiscard]] bool PrepareCubicSpline(CubicSpline& spline, std::span<const float> xs,
                                      std::span<const float> ys);
// The value at `at`; straight on beyond the end knots.
float EvaluateCubicSpline(const CubicSpline& spline, float at);

}  // namespace quilset
