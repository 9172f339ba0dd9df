#include "halftone/tone_tables.h"

#include <algorithm>
#include <cmath>

#include "common/arithmetic.h"
#include "halftone/fixed_tables.h"

namespace quilset {
namespace {

using halftone_tables::Knot;

// Both curves interpolate their table in 256ths of a level; the table ends with a 0 behind its
// last entry, which only a fraction of 0 reaches.
double InterpolateCurve(const std::array<int32_t, 256>& table, double x, double scale) {
    const auto whole = static_cast<int32_t>(x);
    const auto fraction = static_cast<int32_t>((x - whole) * 256);
    const int32_t low = table[whole];
    const int32_t high = whole + 1 < 256 ? table[whole + 1] : 0;
    return (low * (256 - fraction) + high * fraction) * scale;
}

std::span<const Knot> CellKnots(int32_t hRes, int32_t vRes) {
    if (hRes == 2 * vRes) return halftone_tables::kKnots2x1;
    if (hRes == 4 * vRes) return halftone_tables::kKnots4x1;
    if (2 * hRes == vRes) return halftone_tables::kKnots1x2;
    // Square, and the ratios that have no knots of their own.
    return halftone_tables::kKnots1x1;
}

// A triplet table block starts with its size and the bytes fb 69 f7 dc; then, at these offsets,
// its sample form (32 bits), component count and entry count (16 bits each), the 16-bit form's
// marker and shift (16 bits each); its entries start at kTripletHeaderSize.
constexpr size_t kTripletFormOffset = 8;
constexpr size_t kTripletComponentsOffset = 16;
constexpr size_t kTripletEntriesOffset = 18;
constexpr int32_t kTripletHeaderSize = 32;
constexpr std::array<uint8_t, 4> kTripletSignature{0xfb, 0x69, 0xf7, 0xdc};
// The size a table states must cover its entries and this much more: the header and the weights.
constexpr uint32_t kTripletTrailerAllowance = 42;

bool HasTripletSignature(ByteSpan block) {
    return block.size() >= 8 && std::ranges::equal(block.subspan(4, 4), kTripletSignature);
}

// An 8-bit table of three components: its entry count, or 0 when it is not one.
int32_t EightBitTripletEntries(ByteSpan block) {
    if (block.size() < kTripletHeaderSize || !HasTripletSignature(block)) return 0;
    ByteReader reader(block);
    const uint32_t form = reader.At(kTripletFormOffset).Le32();
    const uint16_t components = reader.At(kTripletComponentsOffset).Le16();
    const uint16_t entries = reader.Le16();
    if (form != 0 || components != 3) return 0;
    if (block.size() < kTripletHeaderSize + 3 * size_t{entries}) return 0;
    return entries;
}

// Entries 0, step, 2 step ... of an 8-bit table that EightBitTripletEntries accepted, until one
// whose amounts add up to more than 255, which gives `overflow`; the entries before it stay.
EngineStatus ReadFractionTriplets(ByteSpan block, int32_t step, EngineStatus overflow,
                                  std::span<DotFraction, 256> table) {
    for (int32_t i = 0; i < 256; ++i) {
        const uint8_t* triplet = block.data() + kTripletHeaderSize + 3 * step * i;
        const int32_t sum = triplet[0] + triplet[1] + triplet[2];
        if (sum > 255) return overflow;
        table[i] = {.small = triplet[0],
                    .medium = triplet[1],
                    .large = triplet[2],
                    .sum = static_cast<int16_t>(sum)};
    }
    return EngineStatus::kOk;
}

// The cumulative layer amounts, each between the one before and one full dot.
DotSize LimitLayers(int64_t t, int64_t u, int64_t c) {
    const int64_t first = std::clamp<int64_t>(c, 0, kFullDot);
    const int64_t second = std::clamp<int64_t>(c + u, first, kFullDot);
    const int64_t third = std::clamp<int64_t>(c + u + t, second, kFullDot);
    return {.t = static_cast<int16_t>(third - second),
            .u = static_cast<int16_t>(second - first),
            .c = static_cast<int16_t>(first),
            .total = static_cast<int16_t>(third)};
}

}  // namespace

double ToneCurveForward(double x) {
    return InterpolateCurve(halftone_tables::kForwardToneTable, x, 1.0 / 32768);
}

double ToneCurveInverse(double x) {
    return InterpolateCurve(halftone_tables::kInverseToneTable, x, 1.0 / 4096);
}

const std::array<uint8_t, 256>& ToneCurveForwardBytes() {
    static const std::array<uint8_t, 256> bytes = [] {
        std::array<uint8_t, 256> table{};
        for (int32_t v = 0; v < 256; ++v) {
            table[v] = static_cast<uint8_t>(RoundHalfUp(ToneCurveForward(v)));
        }
        return table;
    }();
    return bytes;
}

void BuildCellThresholds(int32_t hRes, int32_t vRes, std::span<int16_t, 256> table) {
    const std::span<const Knot> knots = CellKnots(hRes, vRes);
    table[0] = static_cast<int16_t>(4 * knots[0].y);
    int32_t next = 1;
    for (size_t k = 1; k < knots.size(); ++k) {
        const Knot from = knots[k - 1];
        const Knot to = knots[k];
        for (; next <= to.x; ++next) {
            const double value = 4.0 * from.y + 4.0 * (to.y - from.y) * (next - from.x) /
                                                    static_cast<double>(to.x - from.x);
            table[next] = static_cast<int16_t>(RoundHalfUp(value));
        }
    }
}

void BuildRowThresholds(int32_t bits, int32_t hRes, int32_t vRes,
                        std::span<const int16_t, 256> ramp, std::span<int16_t, 256> table) {
    std::array<int32_t, 256> entry{};
    for (int32_t i = 1; i <= 254; ++i) entry[i] = (128 + 2 * i) / 3;
    for (int32_t k = 1; k <= 9; ++k) {
        const int32_t v = 29 * k / 10 + 20;
        entry[k] = v;
        entry[255 - k] = 255 - v;
    }
    for (int32_t i = 1; i <= 254; ++i) {
        entry[i] = entry[i] * (255 + (ramp[i] - 255) / 3) / 255 + (2560 - 20 * i) / 128;
    }
    entry[0] = 128;
    entry[255] = 128;
    if (bits == 2 && hRes == 1440 && vRes == 720) {
        entry[1] = entry[1] * 7 / 8;
        entry[0] = entry[1] * 6 / 7;
    }
    for (int32_t i = 0; i < 256; ++i) table[i] = static_cast<int16_t>(entry[i]);
}

void ApplyBuiltInThresholds(std::span<int16_t, 256> table, int32_t hRes) {
    if (hRes == 1440) {
        std::ranges::copy(halftone_tables::kRowThresholds1440, table.begin());
        return;
    }
    constexpr int16_t kLowest = 38;
    table[1] = 30;
    for (int32_t i = 2; i <= 253 && table[i] <= kLowest; ++i) table[i] = kLowest;
    if (hRes == 2880) std::ranges::copy(halftone_tables::kRowThresholds2880, table.begin());
}

EngineStatus BuiltInThresholds360(int32_t hRes, std::span<int16_t, 256> table) {
    if (hRes != 360) return EngineStatus::kBadBlock;
    std::ranges::copy(halftone_tables::kRowThresholds360, table.begin());
    return EngineStatus::kOk;
}

EngineStatus BuildGridStepTable(std::span<const uint8_t> nodes, std::span<GridStep, 256> table) {
    if (nodes.size() < 2 || nodes.front() != 0 || nodes.back() != 255 ||
        std::ranges::adjacent_find(nodes, std::greater_equal<>()) != nodes.end()) {
        return EngineStatus::kBadBlock;
    }
    size_t k = 0;
    for (int32_t v = 0; v < 256; ++v) {
        if (nodes[k] == v) {
            table[v] = {.level = static_cast<uint8_t>(k), .weight = 255};
            ++k;
        } else {
            const int32_t upper = nodes[k];
            const int32_t lower = nodes[k - 1];
            table[v] = {.level = static_cast<uint8_t>(k - 1),
                        .weight = static_cast<uint8_t>((upper - v) * 255 / (upper - lower))};
        }
    }
    return EngineStatus::kOk;
}

void BuildRamp(int32_t hi, int32_t lo, std::span<int16_t, 256> ramp) {
    for (int32_t i = 0; i < 256; ++i) {
        const int32_t n = 255 - i;
        ramp[i] = static_cast<int16_t>((lo * 255 + ((hi - lo) * n * n + 1) / 255) / 100);
    }
}

EngineStatus SelectDiffusionThresholds(int32_t bits, int32_t hRes, int32_t vRes, int32_t classValue,
                                       DiffusionThresholds& thresholds) {
    if (bits == 2) {
        if (hRes == 2 * vRes || hRes == 4 * vRes) {
            thresholds = {14, 3, 0, 0};
        } else if (hRes == vRes) {
            thresholds = {15, 3, 1, 0};
        } else if (2 * hRes == vRes) {
            thresholds = {111, 8, 2, 0};
        } else {
            return EngineStatus::kBadParameters;
        }
        return EngineStatus::kOk;
    }
    // One bit: a row for each class, 250, 350 and 500.
    std::array<DiffusionThresholds, 3> byClass;
    if (hRes == 1440 && vRes == 720) {
        byClass = {{{17, 9, 4, 2}, {20, 10, 5, 3}, {52, 20, 8, 4}}};
    } else if (hRes == vRes) {
        byClass = {{{32, 9, 4, 2}, {37, 20, 5, 2}, {55, 22, 8, 3}}};
    } else if (hRes == 2 * vRes) {
        byClass = {{{40, 5, 2, 0}, {40, 5, 2, 0}, {40, 5, 2, 0}}};
    } else {
        return EngineStatus::kBadParameters;
    }
    switch (classValue) {
    case 250: thresholds = byClass[0]; break;
    case 350: thresholds = byClass[1]; break;
    case 500: thresholds = byClass[2]; break;
    default: return EngineStatus::kBadBlock;
    }
    return EngineStatus::kOk;
}

EngineStatus BuildDotSizeTables(ByteSpan block, std::span<DotSize, 512> table, bool resample) {
    constexpr int32_t kEntries = 512;
    ByteReader reader(block);
    const uint16_t entries = reader.At(kTripletEntriesOffset).Le16();
    const bool sixteenBit = reader.Le16() == 16;
    const int16_t shift = reader.SignedLe16();
    if (!reader.Ok() || entries != kEntries) return EngineStatus::kBadBlock;
    const int32_t sampleBytes = sixteenBit ? 2 : 1;
    // A shift above 4 lies outside the block form; one far below it would overflow.
    if (sixteenBit && (shift > 4 || shift < -12)) return EngineStatus::kBadBlock;
    if (block.size() < kTripletHeaderSize + size_t{3} * sampleBytes * kEntries) {
        return EngineStatus::kBadBlock;
    }

    // Samples in block order t, u, C; amounts on the scale where 4080 is one dot.
    const auto sample = [&](int32_t entry, int32_t which) -> int32_t {
        const uint8_t* at = block.data() + kTripletHeaderSize + (3 * entry + which) * sampleBytes;
        return sixteenBit ? static_cast<int16_t>(ReadLe16(at)) : at[0];
    };
    const auto scaled = [&](int32_t entry, int32_t which) -> int64_t {
        const int64_t value = sample(entry, which);
        if (!sixteenBit) return value * 16;
        return shift <= 4 ? value * (int64_t{1} << (4 - shift)) : value;
    };
    const double scale = sixteenBit ? 16.0 / std::ldexp(1.0, shift) : 16.0;

    for (int32_t j = 0; j < kEntries; ++j) {
        std::array<int64_t, 3> layers{};
        if (!resample) {
            for (int32_t s = 0; s < 3; ++s) layers[s] = scaled(j, s);
        } else {
            const double y = 2 * ToneCurveInverse(j == kEntries - 1 ? 255.0 : j / 2.0);
            const auto p = static_cast<int32_t>(y);
            const double f = y - p;
            for (int32_t s = 0; s < 3; ++s) {
                if (f == 0) {
                    layers[s] = scaled(p, s);
                } else {
                    const double mixed = (1 - f) * sample(p, s) + f * sample(p + 1, s);
                    layers[s] = RoundHalfUp(mixed * scale);
                }
            }
        }
        table[j] = LimitLayers(layers[0], layers[1], layers[2]);
    }
    return EngineStatus::kOk;
}

EngineStatus ReadDotFractions(ByteSpan block, std::span<DotFraction, 256> table) {
    const int32_t entries = EightBitTripletEntries(block);
    if (entries != 256 && entries != 512) return EngineStatus::kBadBlock;
    if (ReadLe32(block.data()) < 3 * uint32_t(entries) + kTripletTrailerAllowance) {
        return EngineStatus::kBadBlock;
    }
    return ReadFractionTriplets(block, entries / 256, EngineStatus::kBadBlock, table);
}

void NormalizeDotFractions(std::span<DotFraction, 256> table) {
    for (DotFraction& entry : table) {
        const int32_t medium = entry.medium;
        const int32_t afterLarge = 255 - entry.large;
        if (afterLarge > 0) {
            entry.medium = static_cast<int16_t>(medium * 65280 / (afterLarge * 256) & 0xff);
        }
        const int32_t afterMedium = afterLarge - medium;
        entry.small = afterMedium > 0
                          ? static_cast<int16_t>(entry.small * 65280 / (afterMedium * 256) & 0xff)
                          : int16_t{0};
    }
}

EngineStatus BuildDensityCurve(const std::array<uint8_t, 256>& curve, BufferSlot& slot) {
    int32_t n = 255;
    while (n >= 1 && !(curve[n] <= 3 && curve[n - 1] >= 4)) --n;
    if (n < 1) return EngineStatus::kBadBlock;
    const int32_t q = 2 * (256 - n) / (curve[n - 1] + curve[n]);
    const int32_t span = std::max((q + 1) / 2 * 2, 1);

    const EngineStatus allocated = slot.Allocate((2 * span + 513) / 4 * 4 + 4);
    if (allocated != EngineStatus::kOk) return allocated;
    const std::span<int16_t> entries = slot.As<int16_t>();
    const int32_t half = span / 2;
    entries[0] = static_cast<int16_t>(span);
    for (int32_t i = 1; i <= half; ++i) entries[i] = curve[0];
    for (int32_t i = 0; i < 256; ++i) entries[half + 1 + i] = curve[i];
    for (int32_t i = half + 257; i <= span + 255; ++i) entries[i] = curve[255];
    if (curve[255] == 0) {
        for (int32_t i = 256; i <= span + 255; ++i) entries[i] = 0;
    }
    return EngineStatus::kOk;
}

EngineStatus BuildBilevelDensityCurve(const SeparationState& state, std::span<int16_t, 256> curve) {
    constexpr int32_t kChannel = 5;
    const int32_t nodes = state.gridCounts[0];
    const int32_t inkCount = state.inkCount;
    if (nodes < 1 || nodes > 256 || inkCount <= kChannel ||
        state.lutData.size() < size_t(nodes - 1) * inkCount + kChannel + 1) {
        return EngineStatus::kBadBlock;
    }
    std::ranges::fill(curve, 0);
    for (int32_t i = 0; i < nodes; ++i) {
        curve[nodes - 1 - i] = ApplyGain(state.lutData[i * inkCount + kChannel], state.gains[3]);
    }
    return EngineStatus::kOk;
}

EngineStatus BuildLevelCounts(int32_t matrixCells, std::span<uint16_t, 256> counts) {
    if (matrixCells > 65535) return EngineStatus::kBadBlock;
    for (int32_t a = 0; a < 256; ++a) counts[a] = static_cast<uint16_t>(matrixCells * a / 255);
    return EngineStatus::kOk;
}

EngineStatus ReadDotFractions10(ByteSpan block, std::span<DotFraction, 256> table) {
    if (EightBitTripletEntries(block) != 256) return EngineStatus::kBadBlock;
    return ReadFractionTriplets(block, 1, EngineStatus::kTableOverflow, table);
}

EngineStatus BuildCumulativeCounts(std::span<const uint16_t, 256> counts,
                                   std::span<const DotFraction, 256> fractions,
                                   std::span<uint32_t, 768> tables) {
    for (int32_t a = 0; a < 256; ++a) {
        const DotFraction f = fractions[a];
        const uint32_t large = counts[f.large];
        const uint32_t upToMedium = large + counts[f.medium];
        const uint32_t upToSmall = upToMedium + counts[f.small];
        if (upToSmall > 65535) return EngineStatus::kBadBlock;
        tables[a] = large | upToMedium << 16;
        tables[256 + a] = upToSmall;
        tables[512 + a] = uint32_t(f.small) | uint32_t(f.small + f.medium + f.large) << 16;
    }
    return EngineStatus::kOk;
}

uint8_t ApplyGain(uint8_t value, float gain) {
    const double product = static_cast<double>(gain) * value;
    return static_cast<uint8_t>(std::clamp(product, 0.0, 255.0));
}

}  // namespace quilset
