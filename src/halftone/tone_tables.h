// The tables that the set-up builds for the engines: thresholds, grid steps, dot tables, density
// curves, the ramp and the diffusion thresholds, and the two fixed tone curves.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <span>

#include "common/bytes.h"
#include "common/status.h"
#include "halftone/halftone_context.h"
#include "services/memory.h"

namespace quilset {

constexpr int32_t kFullDot = 4080;  // one full dot of a cell layer

// The tables round by adding a half and truncating; their values are never negative.
inline int64_t RoundHalfUp(double x) { return static_cast<int64_t>(std::trunc(x + 0.5)); }

// Both map 0 to 0 and 255 to 255; x is at most 255.
double ToneCurveForward(double x);
double ToneCurveInverse(double x);

// The forward curve at every whole level, rounded: what the colour-table regrid stores.
const std::array<uint8_t, 256>& ToneCurveForwardBytes();

// Thresholds of the cell engines by the sum of a cell's four layer amounts >> 6.
void BuildCellThresholds(int32_t hRes, int32_t vRes, std::span<int16_t, 256> table);

// Thresholds of the gray row engines by tone level; `bits` is 1 or 2.
void BuildRowThresholds(int32_t bits, int32_t hRes, int32_t vRes,
                        std::span<const int16_t, 256> ramp, std::span<int16_t, 256> table);
// The gray two-bit engines' finishing of the row thresholds once the dot table is read.
void ApplyBuiltInThresholds(std::span<int16_t, 256> table, int32_t hRes);
// The three-channel engine's thresholds exist for 360 dpi only: kBadBlock otherwise.
EngineStatus BuiltInThresholds360(int32_t hRes, std::span<int16_t, 256> table);

// From a node list that starts at 0, rises strictly and ends at 255; kBadBlock otherwise.
EngineStatus BuildGridStepTable(std::span<const uint8_t> nodes, std::span<GridStep, 256> table);

// The ramp runs quadratically from about 2.55 hi at level 0 to 2.55 lo at level 255.
void BuildRamp(int32_t hi, int32_t lo, std::span<int16_t, 256> ramp);

EngineStatus SelectDiffusionThresholds(int32_t bits, int32_t hRes, int32_t vRes, int32_t classValue,
                                       DiffusionThresholds& thresholds);

// The colour engine's 512 dot-size entries, resampled through the inverse tone curve unless
// `resample` is false.
EngineStatus BuildDotSizeTables(ByteSpan block, std::span<DotSize, 512> table, bool resample);

// The gray two-bit engines' dot fractions, and their rewriting as shares of what is left.
EngineStatus ReadDotFractions(ByteSpan block, std::span<DotFraction, 256> table);
void NormalizeDotFractions(std::span<DotFraction, 256> table);

// Fills `slot` with the density curve of the gray two-bit engines: the jitter span, then the
// curve with enough of its ends repeated to take any jitter.
EngineStatus BuildDensityCurve(const std::array<uint8_t, 256>& curve, BufferSlot& slot);

// The gray one-bit engines' density curve, from the sixth channel of the colour table.
EngineStatus BuildBilevelDensityCurve(const SeparationState& state, std::span<int16_t, 256> curve);

// The three-channel engine's tables: level counts by amount (matrixCells x a / 255), the dot
// fractions, unnormalised, and the three cumulative tables over both.
EngineStatus BuildLevelCounts(int32_t matrixCells, std::span<uint16_t, 256> counts);
EngineStatus ReadDotFractions10(ByteSpan block, std::span<DotFraction, 256> table);
EngineStatus BuildCumulativeCounts(std::span<const uint16_t, 256> counts,
                                   std::span<const DotFraction, 256> fractions,
                                   std::span<uint32_t, 768> tables);

// Multiplies each byte by `gain` in double, truncating, at most 255.
uint8_t ApplyGain(uint8_t value, float gain);

}  // namespace quilset
