#include <gtest/gtest.h>

#include "halftone/regrid.h"
#include "halftone/tone_tables.h"
#include "halftone_fixture.h"

namespace quilset {
namespace {

using namespace test;

// Channel k carries input k % 4 unchanged: the interpolation reproduces it exactly.
auto Identity() {
    return ColorState(2, [](int32_t k, const std::array<int32_t, 4>& in) { return in[k % 4]; });
}

uint8_t NodeByte(const SeparationState& state, std::array<int32_t, 4> levels, int32_t channel) {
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
    EXPECT_EQ(NodeByte(state, {0, 8, 8, 8}, 0), tone[106]);  // 53: 3200 x 53 / 100 / 16
    EXPECT_EQ(NodeByte(state, {0, 8, 8, 8}, 1), 255);
    EXPECT_EQ(NodeByte(state, {0, 31, 31, 31}, 0), 255);
    EXPECT_EQ(NodeByte(state, {0, 8, 8, 8}, 2), tone[53]);  // beyond the ramp's channels
    EXPECT_EQ(NodeByte(state, {1, 8, 8, 8}, 0), tone[4]);   // off the diagonal

    ramp.levels[2] = 200;  // never reaches the last positions
    auto again = Identity();
    again->state.fineRamp = ramp;
    EXPECT_EQ(RegridSeparationLut4(again->state, slot), EngineStatus::kBadBlock);
}

TEST(RegridSeparationLut4, RefusesTablesItCannotRead) {
    BufferSlot slot;
    auto none = Identity();
    none->state.lutData = {};
    EXPECT_EQ(RegridSeparationLut4(none->state, slot), EngineStatus::kBadParameters);
    auto falling = Identity();
    falling->state.nodeLists[1] = {255, 0};
    EXPECT_EQ(RegridSeparationLut4(falling->state, slot), EngineStatus::kBadBlock);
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
