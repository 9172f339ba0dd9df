#include "separation/output_curve.h"

#include <algorithm>
#include <array>

#include "separation/tone_formulas.h"

namespace quilset {
namespace {

constexpr int32_t kMaxChannels = SeparationState::kMaxChannels;
using ChannelSums = std::array<int32_t, kMaxChannels>;

// The smallest j of at least 1 whose node lies at or above x: the cell from node j - 1 to j.
int32_t CellOf(const std::array<uint8_t, SeparationState::kMaxNodes>& nodes, int32_t count,
               int32_t x) {
    int32_t j = 1;
    while (j < count - 1 && nodes[j] < x) ++j;
    return j;
}

// Where an input point lies in the grid of the first three axes: its cell's low corner and its
// offsets in the cell, all three in units of the axis-0 cell's width.
struct CellPosition {
    std::array<int32_t, 3> low{};
    std::array<int32_t, 3> offset{};
    int32_t width = 1;
};

CellPosition Locate(const SeparationState& state, int32_t x0, int32_t x1, int32_t x2) {
    const auto& lists = state.nodeLists;
    const std::array<int32_t, 3> x = {x0, x1, x2};
    CellPosition position;
    std::array<int32_t, 3> cell{};
    for (int32_t axis = 0; axis < 3; ++axis) {
        cell[axis] = CellOf(lists[axis], state.gridCounts[axis], x[axis]);
        position.low[axis] = cell[axis] - 1;
    }
    position.width = lists[0][cell[0]] - lists[0][cell[0] - 1];
    position.offset[0] = x0 - lists[0][cell[0] - 1];
    for (int32_t axis = 1; axis < 3; ++axis) {
        const auto below = static_cast<uint32_t>(x[axis] - lists[axis][cell[axis] - 1]);
        const auto span =
            static_cast<uint32_t>(lists[axis][cell[axis]] - lists[axis][cell[axis] - 1]);
        position.offset[axis] =
            static_cast<int32_t>(below * static_cast<uint32_t>(position.width) / span);
    }
    return position;
}

// The weighted sum of the four corners of the tetrahedron that holds the point, in the axis-3
// plane `plane`. The walk goes from the low corner through one more axis at a time, the axis of
// the largest offset first; the weights add up to the cell's width.
ChannelSums CornerSums(const SeparationState& state, const CellPosition& position, int32_t plane) {
    std::array<int32_t, 3> order = {0, 1, 2};
    std::ranges::stable_sort(
        order, [&](int32_t a, int32_t b) { return position.offset[a] > position.offset[b]; });
    const auto& g = state.gridCounts;
    const auto nodeOffset = [&](const std::array<int32_t, 3>& node) {
        return static_cast<size_t>(((node[0] * g[1] + node[1]) * g[2] + node[2]) * g[3] + plane) *
               static_cast<size_t>(state.inkCount);
    };
    ChannelSums sums{};
    std::array<int32_t, 3> corner = position.low;
    int32_t upper = position.width;
    for (int32_t step = 0; step <= 3; ++step) {
        const int32_t lower = step < 3 ? position.offset[order[step]] : 0;
        const int32_t weight = upper - lower;
        const size_t node = nodeOffset(corner);
        for (int32_t channel = 0; channel < state.inkCount; ++channel) {
            sums[channel] += weight * state.lutData[node + channel];
        }
        if (step < 3) ++corner[order[step]];
        upper = lower;
    }
    return sums;
}

}  // namespace

void InterpolateThreeInputs(const SeparationState& state, int32_t x0, int32_t x1, int32_t x2,
                            std::span<uint8_t> out) {
    const CellPosition position = Locate(state, x0, x1, x2);
    const ChannelSums sums = CornerSums(state, position, 0);
    for (int32_t channel = 0; channel < state.inkCount; ++channel) {
        out[channel] = static_cast<uint8_t>(sums[channel] / position.width);
    }
}

void InterpolateFourInputs(const SeparationState& state, int32_t x0, int32_t x1, int32_t x2,
                           int32_t x3, std::span<uint8_t> out) {
    const CellPosition position = Locate(state, x0, x1, x2);
    const auto& nodes = state.nodeLists[3];
    const int32_t p = CellOf(nodes, state.gridCounts[3], x3);
    const int32_t width = nodes[p] - nodes[p - 1];
    const int32_t along = x3 - nodes[p - 1];
    const ChannelSums high = CornerSums(state, position, p);
    const ChannelSums low = CornerSums(state, position, p - 1);
    for (int32_t channel = 0; channel < state.inkCount; ++channel) {
        out[channel] = static_cast<uint8_t>(
            (along * high[channel] + (width - along) * low[channel]) / (width * position.width));
    }
}

void BuildOutputCurve(SeparationContext& engine) {
    SeparationState& state = engine.state;
    std::array<uint8_t, kMaxChannels> node{};
    if (state.gridCounts[3] == 1) {
        for (int32_t tone = 0; tone < 256; ++tone) {
            InterpolateThreeInputs(state, tone, tone, tone, node);
            uint8_t amount = node[engine.keyChannel];
            // Keeps a trace of ink, or of paper, short of the end of the ramp.
            if (tone < 255 && state.tableKind != 0 && amount == 0) amount = 1;
            if (tone < 255 && state.tableKind == 0 && amount == 255) amount = 254;
            state.outputCurve[tone] = amount;
        }
        return;
    }
    // Stored reversed: entry 0 is full key.
    for (int32_t tone = 0; tone < 256; ++tone) {
        InterpolateFourInputs(state, 0, 0, 0, tone, node);
        state.outputCurve[255 - tone] = node[engine.keyChannel];
    }
}

bool WantsInkLimit(const SeparationContext& engine) {
    constexpr int32_t kFirstLimitedBlock = 300;
    constexpr int32_t kLastLimitedBlock = 399;
    constexpr int32_t kLimitedVersion = 3;
    return engine.state.firstHalftoneBlock >= kFirstLimitedBlock &&
           engine.state.firstHalftoneBlock <= kLastLimitedBlock && engine.params.planeType < 2 &&
           engine.params.version == kLimitedVersion;
}

void ApplyInkLimit(SeparationContext& engine) {
    const SeparationState& state = engine.state;
    size_t count = static_cast<size_t>(state.inkCount);
    for (int32_t axis = 0; axis < 3; ++axis) count *= static_cast<size_t>(state.gridCounts[axis]);
    for (uint8_t& byte : std::span(engine.lut).first(count)) {
        byte = DensityStep(byte, state.classValue, state.darkPercent);
    }
}

}  // namespace quilset
