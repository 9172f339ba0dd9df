#include "halftone/regrid.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "halftone/tone_tables.h"

namespace quilset {
namespace {

constexpr int32_t kMaxInks = 16;
// The seven-ink set has a channel more, unused.
constexpr int32_t kSevenInkChannels = 8;

// Nodes of the regridded tables: four axes, or three, of kFixedGridSize nodes each.
constexpr size_t kFourAxisNodes =
    size_t{kFixedGridSize} * kFixedGridSize * kFixedGridSize * kFixedGridSize;
constexpr size_t kThreeAxisNodes = size_t{kFixedGridSize} * kFixedGridSize * kFixedGridSize;
// From node (0, j, j, j) of the four-axis table to node (0, j + 1, j + 1, j + 1).
constexpr size_t kGrayDiagonalStep = size_t{kFixedGridSize} * kFixedGridSize + kFixedGridSize + 1;

// The three-axis regrid weighs a cell's corners in 128ths.
constexpr int32_t kCornerShift = 7;
constexpr int32_t kCornerWhole = 1 << kCornerShift;

// Where a sample position falls on a source axis: the cell between nodes cell - 1 and cell, the
// offset from the cell's lower node and the cell's width. Positions past the last node take
// the last cell and extrapolate.
struct AxisSample {
    int32_t cell = 1;
    int64_t offset = 0;
    int64_t width = 1;
};

bool IsUsableAxis(const SeparationState& state, int32_t axis) {
    const int32_t count = state.gridCounts[axis];
    if (count < 2 || count > SeparationState::kMaxNodes) return false;
    const std::span<const uint8_t> nodes(state.nodeLists[axis].data(), count);
    return nodes.front() == 0 && nodes.back() == 255 &&
           std::ranges::adjacent_find(nodes, std::greater_equal<>()) == nodes.end();
}

// A table that every axis can be searched on, and whose bytes are all there.
bool IsUsableTable(const SeparationState& state, int32_t axes) {
    if (state.inkCount < 1 || state.inkCount > kMaxInks) return false;
    size_t nodes = 1;
    for (int32_t axis = 0; axis < axes; ++axis) {
        if (!IsUsableAxis(state, axis)) return false;
        nodes *= state.gridCounts[axis];
    }
    return state.lutData.size() >= nodes * state.inkCount;
}

AxisSample SampleAxis(const SeparationState& state, int32_t axis, int64_t position) {
    const auto& nodes = state.nodeLists[axis];
    const int32_t last = state.gridCounts[axis] - 1;
    AxisSample sample;
    if (position > 255) {
        sample.cell = last;
    } else {
        while (sample.cell < last && nodes[sample.cell] < position) ++sample.cell;
    }
    sample.offset = position - nodes[sample.cell - 1];
    sample.width = nodes[sample.cell] - nodes[sample.cell - 1];
    return sample;
}

// The source positions of the 32 new nodes of an axis: the fixed grid scaled by the axis' gain.
std::array<AxisSample, kFixedGridSize> SampleFixedGrid(const SeparationState& source,
                                                       int32_t axis) {
    std::array<AxisSample, kFixedGridSize> samples;
    const double gain = source.gains[axis];
    for (int32_t k = 0; k < kFixedGridSize; ++k) {
        const double scaled = k == 0 ? 0.0 : std::trunc(gain * kFixedGridNodes[k]);
        // A negative gain means nothing; an enormous one still lands in the last cell.
        const auto position = static_cast<int64_t>(std::clamp(scaled, 0.0, 1.0e9));
        samples[k] = SampleAxis(source, axis, position);
    }
    return samples;
}

// One step of a walk through a tetrahedron of the cell: offsets ordered from the largest, and the
// byte distance of the corner that each step reaches.
struct Tetrahedron {
    std::array<int64_t, 4> weights;
    std::array<size_t, 4> corners;
};

Tetrahedron Walk(int64_t whole, std::array<int64_t, 3> offsets, std::array<size_t, 3> strides) {
    // Largest offset first; equal offsets keep their axis order.
    std::array<int32_t, 3> order{0, 1, 2};
    const auto sortPair = [&](int32_t first, int32_t second) {
        if (offsets[order[second]] > offsets[order[first]]) std::swap(order[first], order[second]);
    };
    sortPair(0, 1);
    sortPair(1, 2);
    sortPair(0, 1);
    const int64_t x1 = offsets[order[0]];
    const int64_t x2 = offsets[order[1]];
    const int64_t x3 = offsets[order[2]];
    Tetrahedron walk{.weights = {whole - x1, x1 - x2, x2 - x3, x3}, .corners = {0, 0, 0, 0}};
    walk.corners[1] = strides[order[0]];
    walk.corners[2] = walk.corners[1] + strides[order[1]];
    walk.corners[3] = walk.corners[2] + strides[order[2]];
    return walk;
}

// The last step of a node's interpolation divides by the product of two cells' widths, each at
// most 255, and keeps the quotient only within 0 to 255. There a numerator n lies below 256 d,
// so n x d stays below 2^40 and floor(n x ceil(2^40 / d) / 2^40) is exactly floor(n / d): a
// multiply and a shift in place of a division, which is most of the regrid's time otherwise.
class CellDivisor {
public:
    CellDivisor() = default;
    explicit CellDivisor(int64_t divisor)
        : divisor_(divisor), reciprocal_(((uint64_t{1} << kShift) + divisor - 1) / divisor) {}

    // n / d truncated toward zero, then clamped to 0 to 255: a numerator below 0 gives 0 as it
    // would, and one of 256 d or more gives 255 as it would.
    int32_t ClampedQuotient(int64_t n) const {
        const auto clamped = static_cast<uint64_t>(std::clamp<int64_t>(n, 0, 256 * divisor_ - 1));
        return static_cast<int32_t>((clamped * reciprocal_) >> kShift);
    }

private:
    static constexpr int kShift = 40;
    int64_t divisor_ = 1;
    uint64_t reciprocal_ = uint64_t{1} << kShift;
};

// Channels whose faintest amount prints as nothing at all.
constexpr bool DropsFaintestAmount(int32_t channel) {
    return channel == 0 || channel == 2 || channel == 5;
}

// Rewrites the nodes (0, j, j, j) from the fine ramp, which is more precise than the table.
EngineStatus ApplyFineRamp(const FineRampTable& ramp, int32_t inkCount, std::span<uint8_t> lut) {
    const int32_t levels = ramp.levelCount;
    const int32_t channels = ramp.channelCount;
    if (levels < 1 || levels > 256 || channels < 1 ||
        ramp.values.size() < size_t(levels) * channels) {
        return EngineStatus::kBadBlock;
    }
    const double unit = std::ldexp(1.0, ramp.bitsPerValue - 8);
    const auto store = [](double value) {
        return static_cast<uint8_t>(RoundHalfUp(ToneCurveForward(std::clamp(value, 0.0, 255.0))));
    };
    int32_t i = 0;
    for (int32_t j = 0; j < kFixedGridSize; ++j) {
        const int32_t p = kFixedGridNodes[j];
        while (i < levels && ramp.levels[i] < p) ++i;
        if (i == levels) return EngineStatus::kBadBlock;
        uint8_t* node = lut.data() + j * kGrayDiagonalStep * inkCount;
        const int32_t s = ramp.levels[i];
        for (int32_t k = 0; k < std::min(inkCount, channels); ++k) {
            const double value = ramp.values[i * channels + k];
            if (s == p || i == 0) {
                node[k] = store(value / unit);
                continue;
            }
            const int32_t before = ramp.levels[i - 1];
            const double previous = ramp.values[(i - 1) * channels + k];
            node[k] = store((value * (p - before) + previous * (s - p)) / (s - before) / unit);
        }
    }
    return EngineStatus::kOk;
}

// What the nodes of the new table are made from: the source, the sample positions on each axis
// and the byte that each channel stores for an interpolated amount.
struct RegridPlan {
    RegridPlan(const SeparationState& source, const std::array<uint8_t, 256>& tone)
        : table(source.lutData.data()), inks(source.inkCount), planes(source.gridCounts[3]) {
        for (int32_t axis = 0; axis < SeparationState::kAxisCount; ++axis) {
            axes[axis] = SampleFixedGrid(source, axis);
        }
        strides[2] = size_t(inks) * planes;
        strides[1] = strides[2] * source.gridCounts[2];
        strides[0] = strides[1] * source.gridCounts[1];
        toneDroppingFaintest = tone;
        std::ranges::replace(toneDroppingFaintest, uint8_t{1}, uint8_t{0});
        for (int32_t k = 0; k < inks; ++k) {
            storedByte[k] = DropsFaintestAmount(k) ? toneDroppingFaintest.data() : tone.data();
        }
    }

    const uint8_t* table;
    int32_t inks;
    int32_t planes;  // nodes on axis 3, whose stride is `inks`
    std::array<std::array<AxisSample, kFixedGridSize>, SeparationState::kAxisCount> axes;
    std::array<size_t, 3> strides{};  // of axes 0 to 2
    std::array<uint8_t, 256> toneDroppingFaintest{};
    std::array<const uint8_t*, kMaxInks> storedByte{};
};

// Writes the 32^4 nodes in node order. `kInks` is the ink count where it is known when compiled,
// so that the ink loops unroll; 0 reads it from the plan.
template <int32_t kInks>
void FillRegriddedTable(const RegridPlan& plan, uint8_t* out) {
    const int32_t inks = kInks != 0 ? kInks : plan.inks;
    // Local copies: the compiler cannot tell that the bytes written do not overwrite the plan.
    const auto [axis0, axis1, axis2, axis3] = plan.axes;
    const std::array<size_t, 3> strides = plan.strides;
    const std::array<const uint8_t*, kMaxInks> storedByte = plan.storedByte;
    // The sums over axes 0 to 2 do not depend on axis 3: each plane's sum is made once for the
    // 32 nodes along it.
    std::array<std::array<int64_t, kMaxInks>, SeparationState::kMaxNodes> planeSums{};
    std::array<CellDivisor, kFixedGridSize> divisors;
    for (const AxisSample& a0 : axis0) {
        const int64_t whole = a0.width;
        for (int32_t l3 = 0; l3 < kFixedGridSize; ++l3) {
            divisors[l3] = CellDivisor(axis3[l3].width * whole);
        }
        for (const AxisSample& a1 : axis1) {
            const int64_t b = a1.offset * whole / a1.width;
            for (const AxisSample& a2 : axis2) {
                const int64_t c = a2.offset * whole / a2.width;
                const Tetrahedron walk = Walk(whole, {a0.offset, b, c}, strides);
                const uint8_t* base = plan.table + (a0.cell - 1) * strides[0] +
                                      (a1.cell - 1) * strides[1] + (a2.cell - 1) * strides[2];
                for (int32_t plane = 0; plane < plan.planes; ++plane) {
                    const uint8_t* at = base + size_t(plane) * inks;
                    for (int32_t k = 0; k < inks; ++k) {
                        int64_t sum = 0;
                        for (int32_t corner = 0; corner < 4; ++corner) {
                            sum += walk.weights[corner] * at[walk.corners[corner] + k];
                        }
                        planeSums[plane][k] = sum;
                    }
                }
                for (int32_t l3 = 0; l3 < kFixedGridSize; ++l3) {
                    const AxisSample& a3 = axis3[l3];
                    const auto& low = planeSums[a3.cell - 1];
                    const auto& high = planeSums[a3.cell];
                    for (int32_t k = 0; k < inks; ++k) {
                        const int64_t n = a3.offset * high[k] + (a3.width - a3.offset) * low[k];
                        *out++ = storedByte[k][divisors[l3].ClampedQuotient(n)];
                    }
                }
            }
        }
    }
}

}  // namespace

EngineStatus RegridSeparationLut4(SeparationState& state, BufferSlot& slot) {
    const SeparationState source = state;
    if (source.lutData.empty()) return EngineStatus::kBadParameters;
    if (!IsUsableTable(source, SeparationState::kAxisCount)) return EngineStatus::kBadBlock;
    for (int32_t axis = 0; axis < SeparationState::kAxisCount; ++axis) {
        state.gridCounts[axis] = kFixedGridSize;
        std::ranges::copy(kFixedGridNodes, state.nodeLists[axis].begin());
    }
    const int32_t inks = source.inkCount;
    const EngineStatus allocated = slot.Allocate(kFourAxisNodes * inks);
    if (allocated != EngineStatus::kOk) return allocated;
    state.lutData = slot.bytes;

    const RegridPlan plan(source, ToneCurveForwardBytes());
    if (inks == kSevenInkChannels) {
        FillRegriddedTable<kSevenInkChannels>(plan, slot.bytes.data());
    } else {
        FillRegriddedTable<0>(plan, slot.bytes.data());
    }
    if (source.fineRamp) return ApplyFineRamp(*source.fineRamp, inks, slot.bytes);
    return EngineStatus::kOk;
}

EngineStatus RegridTable3(BufferSlot& slot, SeparationState& state, ByteSpan block) {
    constexpr int32_t kInks = 4;
    const SeparationState source = state;
    if (source.lutData.empty()) return EngineStatus::kBadParameters;
    ByteReader reader(block);
    if (reader.Le16() != kFixedGridSize) return EngineStatus::kInputMissing;
    const ByteSpan positions = reader.Take(kFixedGridSize);
    if (!reader.Ok()) return EngineStatus::kBadBlock;
    for (int32_t axis = 0; axis < 3; ++axis) {
        state.gridCounts[axis] = kFixedGridSize;
        std::ranges::copy(positions, state.nodeLists[axis].begin());
    }
    // The source is read with its first axis' nodes on all three axes.
    const int32_t count = source.gridCounts[0];
    if (source.inkCount != kInks || !IsUsableAxis(source, 0) ||
        source.lutData.size() < size_t(count) * count * count * kInks) {
        return EngineStatus::kBadBlock;
    }
    const EngineStatus allocated = slot.Allocate(kThreeAxisNodes * kInks);
    if (allocated != EngineStatus::kOk) return allocated;
    state.lutData = slot.bytes;

    // Cell and fraction in 128ths, rounded, for every value of an axis.
    const auto& nodes = source.nodeLists[0];
    std::array<int32_t, 256> cellOf{};
    std::array<int64_t, 256> fractionOf{};
    int32_t cell = 0;
    for (int32_t v = 0; v < 256; ++v) {
        if (v == 255) {
            cellOf[v] = count - 2;
            fractionOf[v] = kCornerWhole;
            continue;
        }
        while (nodes[cell + 1] <= v) ++cell;
        const int32_t width = nodes[cell + 1] - nodes[cell];
        cellOf[v] = cell;
        fractionOf[v] = ((v - nodes[cell]) * kCornerWhole + width / 2) / width;
    }

    const size_t stride2 = kInks;
    const size_t stride1 = stride2 * count;
    const size_t stride0 = stride1 * count;
    uint8_t* out = slot.bytes.data();
    for (const uint8_t p0 : positions) {
        for (const uint8_t p1 : positions) {
            for (const uint8_t p2 : positions) {
                const Tetrahedron walk =
                    Walk(kCornerWhole, {fractionOf[p0], fractionOf[p1], fractionOf[p2]},
                         {stride0, stride1, stride2});
                const uint8_t* base = source.lutData.data() + cellOf[p0] * stride0 +
                                      cellOf[p1] * stride1 + cellOf[p2] * stride2;
                for (int32_t k = 0; k < kInks; ++k) {
                    int64_t sum = kCornerWhole / 2;
                    for (int32_t corner = 0; corner < 4; ++corner) {
                        sum += walk.weights[corner] * base[walk.corners[corner] + k];
                    }
                    *out++ = static_cast<uint8_t>(sum >> kCornerShift);
                }
            }
        }
    }
    return EngineStatus::kOk;
}

}  // namespace quilset
