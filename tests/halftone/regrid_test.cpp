/*
 * Regrids a four-input and a three-input ink table onto 32 nodes an axis and compares the bytes
 * with exact expectations. A successful regrid repoints the state's table at the slot's bytes and
 * rewrites its grid counts and node lists, so the results are read back through the state while
 * the slot is still alive. For an irregular table the expected bytes come from a slow reference,
 * which has to read the source table before the regrid replaces it.
 */
#include "halftone/regrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "halftone/halftone_fixture.h"
#include "halftone/tone_tables.h"

namespace quilset {
namespace {

using namespace test;

// Channel k carries input k % 4 unchanged: the interpolation reproduces it exactly.
auto Identity() {
    return ColorState(2, [](int32_t k, const std::array<int32_t, 4>& in) { return in[k % 4]; });
}

uint8_t NodeByte(const SeparationState& state, std::array<int32_t, 4> levels, int32_t channel) {
    // Strides of 32 fit only a regridded table. Axis 0 varies slowest and ink fastest: with 8
    // inks, levels {0, 0, 1, 0} are node 32, which starts at byte 256.
    const size_t node = ((size_t(levels[0]) * 32 + levels[1]) * 32 + levels[2]) * 32 + levels[3];
    return state.lutData[node * state.inkCount + channel];
}

TEST(RegridSeparationLut4, ResamplesOnTheFixedGridThroughTheToneCurve) {
    auto owned = Identity();
    SeparationState& state = owned->state;
    BufferSlot slot;
    ASSERT_EQ(RegridSeparationLut4(state, slot), EngineStatus::kOk);
    EXPECT_EQ(state.lutData.data(), slot.bytes.data());
    EXPECT_EQ(state.gridCounts, (std::array<int32_t, 4>{32, 32, 32, 32}));
    EXPECT_EQ(state.nodeLists[2][5], kFixedGridNodes[5]);
    // The tone curve comes after the interpolation, so an identity table yields tone[node] and not
    // the node itself.
    const std::array<uint8_t, 256>& tone = ToneCurveForwardBytes();
    for (const std::array<int32_t, 4> levels :
         {std::array<int32_t, 4>{0, 0, 0, 0}, {5, 17, 30, 31}, {31, 2, 9, 20}, {12, 12, 12, 12}}) {
        for (int32_t k = 0; k < 8; ++k) {
            EXPECT_EQ(NodeByte(state, levels, k), tone[kFixedGridNodes[levels[k % 4]]]) << k;
        }
    }
}

TEST(RegridSeparationLut4, AGainAboveOneExtrapolatesAndClamps) {
    auto owned = ColorState(
        17, [](int32_t k, const std::array<int32_t, 4>& in) { return k == 0 ? in[0] : 0; });
    SeparationState& state = owned->state;
    // The gain scales the position at which axis 0 is read. Past 255 the last cell's slope
    // continues; the fraction of a position is dropped, not rounded.
    state.gains = {1.2f, 1, 1, 1};
    BufferSlot slot;
    ASSERT_EQ(RegridSeparationLut4(state, slot), EngineStatus::kOk);
    const std::array<uint8_t, 256>& tone = ToneCurveForwardBytes();
    EXPECT_EQ(NodeByte(state, {30, 3, 4, 5}, 0), 255);        // 245 x 1.2 = 294
    EXPECT_EQ(NodeByte(state, {26, 3, 4, 5}, 0), tone[250]);  // 209 x 1.2 = 250.8
    EXPECT_EQ(NodeByte(state, {26, 3, 4, 5}, 1), 0);
}

TEST(RegridSeparationLut4, RewritesTheDiagonalFromTheFineRamp) {
    auto owned = Identity();
    SeparationState& state = owned->state;
    // Values lie level by level, one per channel: {0, 0} at level 0, {3200, 65535} at 100 and
    // {4080, 65535} at 255. Dividing by 16 takes 12 bits to a byte.
    FineRampTable ramp{.bitsPerValue = 12, .levelCount = 3, .channelCount = 2};
    ramp.levels[0] = 0;
    ramp.levels[1] = 100;
    ramp.levels[2] = 255;
    // Channel 1 is too large for its bits: it prints as a full dot, not as nothing.
    owned->fineValues = {0, 0, 3200, 65535, 4080, 65535};
    ramp.values = owned->fineValues;
    state.fineRamp = ramp;
    BufferSlot slot;
    ASSERT_EQ(RegridSeparationLut4(state, slot), EngineStatus::kOk);
    const std::array<uint8_t, 256>& tone = ToneCurveForwardBytes();
    // The diagonal is axis 0 at level 0 with the other three levels equal. Level 8 is position 53:
    // 3200 x 53 / 100 = 1696, and 1696 / 16 = 106.
    EXPECT_EQ(NodeByte(state, {0, 8, 8, 8}, 0), tone[106]);  // 53: 3200 x 53 / 100 / 16
    EXPECT_EQ(NodeByte(state, {0, 8, 8, 8}, 1), 255);
    EXPECT_EQ(NodeByte(state, {0, 31, 31, 31}, 0), 255);
    EXPECT_EQ(NodeByte(state, {0, 8, 8, 8}, 2), tone[53]);  // beyond the ramp's channels
    EXPECT_EQ(NodeByte(state, {1, 8, 8, 8}, 0), tone[4]);   // off the diagonal

    // Grid positions above 200 have no upper ramp level to interpolate towards, and the regrid
    // refuses the ramp rather than extend it.
    ramp.levels[2] = 200;  // never reaches the last positions
    auto again = Identity();
    again->state.fineRamp = ramp;
    EXPECT_EQ(RegridSeparationLut4(again->state, slot), EngineStatus::kBadBlock);
}

// Node by node, ink by ink, both planes from scratch: what the regrid computes in fewer steps.
std::vector<uint8_t> RegridNodeByNode(const SeparationState& source) {
    const int32_t inks = source.inkCount;
    std::array<std::array<int64_t, 32>, 4> positions{};
    for (int32_t a = 0; a < 4; ++a) {
        for (int32_t k = 1; k < 32; ++k) {
            positions[a][k] =
                static_cast<int64_t>(std::trunc(double(source.gains[a]) * kFixedGridNodes[k]));
        }
    }
    // Returns the upper node of the value's cell, from 1 to last, so index - 1 is valid too. A
    // value on a node belongs to the cell below it: with nodes 0, 100, 200 and 255, 100 gives 1
    // and 101 gives 2. Above 255 the offset exceeds the last cell's width, which makes the weights
    // below extrapolate.
    const auto cellOf = [&](int32_t axis, int64_t value) {
        const int32_t last = source.gridCounts[axis] - 1;
        int32_t i = 1;
        if (value > 255) return last;
        while (i < last && source.nodeLists[axis][i] < value) ++i;
        return i;
    };
    const auto& nodes = source.nodeLists;
    const size_t s3 = inks;
    const size_t s2 = s3 * source.gridCounts[3];
    const size_t s1 = s2 * source.gridCounts[2];
    const size_t s0 = s1 * source.gridCounts[1];
    std::vector<uint8_t> out;
    for (int32_t l0 = 0; l0 < 32; ++l0)
        for (int32_t l1 = 0; l1 < 32; ++l1)
            for (int32_t l2 = 0; l2 < 32; ++l2)
                for (int32_t l3 = 0; l3 < 32; ++l3) {
                    const std::array<int64_t, 4> p{positions[0][l0], positions[1][l1],
                                                   positions[2][l2], positions[3][l3]};
                    std::array<int32_t, 4> c{};
                    for (int32_t a = 0; a < 4; ++a) c[a] = cellOf(a, p[a]);
                    const int64_t d0 = nodes[0][c[0]] - nodes[0][c[0] - 1];
                    // Offsets on axes 1 and 2 are rescaled to the width of axis 0's cell so that
                    // the three can be sorted and share one divisor: 10 into a cell of 20 becomes
                    // 16 when d0 is 32.
                    const std::array<int64_t, 3> f{
                        p[0] - nodes[0][c[0] - 1],
                        (p[1] - nodes[1][c[1] - 1]) * d0 / (nodes[1][c[1]] - nodes[1][c[1] - 1]),
                        (p[2] - nodes[2][c[2] - 1]) * d0 / (nodes[2][c[2]] - nodes[2][c[2] - 1])};
                    const int64_t fd = p[3] - nodes[3][c[3] - 1];
                    const int64_t d3 = nodes[3][c[3]] - nodes[3][c[3] - 1];
                    std::array<int32_t, 3> order{0, 1, 2};
                    // The walk from the cell's lower corner to its upper one steps along the axis
                    // with the largest offset first. Tied axes may go either way, because the
                    // corner between them gets weight 0.
                    std::ranges::stable_sort(order,
                                             [&](int32_t x, int32_t y) { return f[x] > f[y]; });
                    const std::array<size_t, 3> strides{s0, s1, s2};
                    const size_t c1 = strides[order[0]];
                    const size_t c2 = c1 + strides[order[1]];
                    const size_t c3 = c2 + strides[order[2]];
                    for (int32_t k = 0; k < inks; ++k) {
                        std::array<int64_t, 2> sums{};
                        for (int32_t plane = 0; plane < 2; ++plane) {
                            const uint8_t* b = source.lutData.data() + (c[0] - 1) * s0 +
                                               (c[1] - 1) * s1 + (c[2] - 1) * s2 +
                                               (c[3] - 1 + plane) * s3 + k;
                            // The four weights add up to d0: offsets 200, 100 and 50 with d0 = 255
                            // give 55, 100, 50 and 50. Past the last node the first weight turns
                            // negative.
                            sums[plane] = (d0 - f[order[0]]) * b[0] +
                                          (f[order[0]] - f[order[1]]) * b[c1] +
                                          (f[order[1]] - f[order[2]]) * b[c2] + f[order[2]] * b[c3];
                        }
                        // Both planes stay unscaled until this one division, so precision is lost
                        // here once. Extrapolated values can leave 0 to 255, hence the clamp.
                        const int64_t v = (fd * sums[1] + (d3 - fd) * sums[0]) / (d3 * d0);
                        const auto byte = static_cast<uint8_t>(
                            RoundHalfUp(ToneCurveForward(double(std::clamp<int64_t>(v, 0, 255)))));
                        // Inks 0, 2 and 5 turn an amount of 1 into 0, after the tone curve.
                        out.push_back((k == 0 || k == 2 || k == 5) && byte == 1 ? 0 : byte);
                    }
                }
    return out;
}

TEST(RegridSeparationLut4, MatchesTheNodeByNodeReading) {
    auto owned = ColorState(9, [](int32_t k, const std::array<int32_t, 4>& in) {
        return (in[0] * 7 + in[1] * 13 + in[2] * 3 + in[3] * 11 + k * 97) % 256;
    });
    SeparationState& state = owned->state;
    state.gains = {1.1f, 1.0f, 0.9f, 1.2f};
    state.nodeLists[2][4] = 100;  // uneven cells on one axis
    const std::vector<uint8_t> want = RegridNodeByNode(state);
    BufferSlot slot;
    ASSERT_EQ(RegridSeparationLut4(state, slot), EngineStatus::kOk);
    EXPECT_TRUE(std::ranges::equal(slot.bytes, want));
}

TEST(RegridSeparationLut4, RefusesTablesItCannotRead) {
    BufferSlot slot;
    auto none = Identity();
    none->state.lutData = {};
    EXPECT_EQ(RegridSeparationLut4(none->state, slot), EngineStatus::kBadParameters);
    auto falling = Identity();
    falling->state.nodeLists[1] = {255, 0};
    EXPECT_EQ(RegridSeparationLut4(falling->state, slot), EngineStatus::kBadBlock);
    // Two nodes on four axes with 8 inks need 16 x 8 = 128 bytes.
    auto cut = Identity();
    cut->state.lutData = cut->state.lutData.first(100);
    EXPECT_EQ(RegridSeparationLut4(cut->state, slot), EngineStatus::kBadBlock);
}

TEST(RegridTable3, ResamplesOnTheBlocksPositions) {
    auto owned = ThreeChannelState();
    SeparationState& state = owned->state;
    BufferSlot slot;
    const std::span<const uint8_t, 32> positions = printer_data::SampleNodePositions();
    ASSERT_EQ(RegridTable3(slot, state, printer_data::NodePositionsBlock(positions)),
              EngineStatus::kOk);
    EXPECT_EQ(state.gridCounts[0], 32);
    EXPECT_EQ(state.nodeLists[1][31], 255);
    for (const auto& levels : {std::array<int32_t, 3>{0, 0, 0}, {7, 19, 31}, {31, 31, 31}}) {
        // Four bytes a node, axis 0 slowest: {7, 19, 31} is node 7807, at byte 31228.
        const uint8_t* node =
            state.lutData.data() + ((levels[0] * 32 + levels[1]) * 32 + levels[2]) * 4;
        for (int32_t k = 0; k < 3; ++k) EXPECT_NEAR(node[k], positions[levels[k]], 1);
        const int32_t mean =
            (positions[levels[0]] + positions[levels[1]] + positions[levels[2]]) / 3;
        EXPECT_NEAR(node[3], mean, 2);
    }
    auto other = ThreeChannelState();
    EXPECT_EQ(RegridTable3(slot, other->state,
                           printer_data::NodePositionsBlock(std::span(positions).first(16))),
              EngineStatus::kInputMissing);
    auto eightInks = ThreeChannelState();
    eightInks->state.inkCount = 8;
    EXPECT_EQ(RegridTable3(slot, eightInks->state, printer_data::NodePositionsBlock(positions)),
              EngineStatus::kBadBlock);
}

}  // namespace
}  // namespace quilset
