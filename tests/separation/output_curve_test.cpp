#include "separation/output_curve.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>
#include <random>

#include "separation/chain_fixture.h"
#include "separation/color_table.h"
#include "separation/tone_formulas.h"

namespace quilset::test {
namespace {

using printer_data::BinaryColorTable;

// Nodes closer together at the dark end, as real tables have them.
const std::vector<uint8_t> kUnevenNodes = {0, 30, 100, 255};

// A colour job reads the table without the ramp fill.
SeparationContextPtr EngineWith(const ColorGrid& grid, int tableKind,
                                const HalftoneParams& params = ColorParams()) {
    SeparationContextPtr engine;
    int32_t first = 0;
    EXPECT_EQ(CreateSeparationEngine(JobBlock(), params, first, engine), EngineStatus::kOk);
    const BinaryColorTable table = {.grid = grid,
                                    .tableKind = tableKind,
                                    .ramp = std::vector<uint8_t>(grid.nodeLists[0].size())};
    EXPECT_EQ(ReadBinaryColorTable(*engine, BinaryColorTableBlock(table)), EngineStatus::kOk);
    return engine;
}

ColorGrid UnevenGrid(bool fourInputs, int inkCount, auto value) {
    ColorGrid grid = MakeGrid(fourInputs, 4, inkCount, [](int, auto&) { return 0; });
    grid.nodeLists.assign(fourInputs ? 4 : 3, kUnevenNodes);
    printer_data::FillGrid(grid, [&](const std::array<int, 4>& inputs, uint8_t* inks) {
        for (int c = 0; c < inkCount; ++c) inks[c] = static_cast<uint8_t>(value(c, inputs));
    });
    return grid;
}

// The tetrahedra written out case by case, as a second opinion on the corner walk.
int ReferenceThreeInputs(const SeparationState& s, int x0, int x1, int x2, int channel) {
    const auto cell = [&](int axis, int x) {
        int j = 1;
        while (s.nodeLists[axis][j] < x) ++j;
        return j;
    };
    const int j = cell(0, x0), k = cell(1, x1), l = cell(2, x2);
    const auto& a = s.nodeLists[0];
    const auto& b = s.nodeLists[1];
    const auto& c = s.nodeLists[2];
    const int d = a[j] - a[j - 1];
    const int f0 = x0 - a[j - 1];
    const int f1 = (x1 - b[k - 1]) * d / (b[k] - b[k - 1]);
    const int f2 = (x2 - c[l - 1]) * d / (c[l] - c[l - 1]);
    const auto p = [&](int u, int v, int w) {
        const int node = ((j - 1 + u) * s.gridCounts[1] + k - 1 + v) * s.gridCounts[2] + l - 1 + w;
        return static_cast<int>(s.lutData[static_cast<size_t>(node) * s.inkCount + channel]);
    };
    int sum = 0;
    if (f0 >= f1 && f1 >= f2) {
        sum = (d - f0) * p(0, 0, 0) + (f0 - f1) * p(1, 0, 0) + (f1 - f2) * p(1, 1, 0) +
              f2 * p(1, 1, 1);
    } else if (f0 >= f2 && f2 > f1) {
        sum = (d - f0) * p(0, 0, 0) + (f0 - f2) * p(1, 0, 0) + (f2 - f1) * p(1, 0, 1) +
              f1 * p(1, 1, 1);
    } else if (f2 > f0 && f0 >= f1) {
        sum = (d - f2) * p(0, 0, 0) + (f2 - f0) * p(0, 0, 1) + (f0 - f1) * p(1, 0, 1) +
              f1 * p(1, 1, 1);
    } else if (f1 > f0 && f0 >= f2) {
        sum = (d - f1) * p(0, 0, 0) + (f1 - f0) * p(0, 1, 0) + (f0 - f2) * p(1, 1, 0) +
              f2 * p(1, 1, 1);
    } else if (f1 >= f2 && f2 > f0) {
        sum = (d - f1) * p(0, 0, 0) + (f1 - f2) * p(0, 1, 0) + (f2 - f0) * p(0, 1, 1) +
              f0 * p(1, 1, 1);
    } else {
        sum = (d - f2) * p(0, 0, 0) + (f2 - f1) * p(0, 0, 1) + (f1 - f0) * p(0, 1, 1) +
              f0 * p(1, 1, 1);
    }
    return sum / d;
}

TEST(Interpolation, FollowsTheSixTetrahedraAndReproducesTheNodes) {
    std::mt19937 random(7);
    const ColorGrid grid = UnevenGrid(false, 3, [&](int, auto&) { return random() % 256; });
    const SeparationContextPtr engine = EngineWith(grid, 3);
    const SeparationState& state = engine->state;
    std::array<uint8_t, 16> out{};
    for (int x0 = 0; x0 < 256; x0 += 5) {
        for (int x1 = 0; x1 < 256; x1 += 7) {
            for (int x2 = 0; x2 < 256; x2 += 3) {
                InterpolateThreeInputs(state, x0, x1, x2, out);
                for (int channel = 0; channel < 3; ++channel) {
                    ASSERT_EQ(out[channel], ReferenceThreeInputs(state, x0, x1, x2, channel))
                        << x0 << ' ' << x1 << ' ' << x2;
                }
            }
        }
    }
    InterpolateThreeInputs(state, 30, 100, 255, out);
    const size_t node = ((1 * 4 + 2) * 4 + 3) * 3;
    EXPECT_THAT(std::span(out).first(3),
                ::testing::ElementsAreArray(state.lutData.subspan(node, 3)));
}

TEST(Interpolation, FourInputsBlendTheTwoPlanesOfTheFourthAxis) {
    const ColorGrid grid =
        UnevenGrid(true, 2, [](int c, auto& in) { return c == 0 ? in[3] : in[0]; });
    const SeparationContextPtr engine = EngineWith(grid, 3);
    std::array<uint8_t, 16> out{};
    for (int x = 0; x < 256; ++x) {
        InterpolateFourInputs(engine->state, x, 17, 99, x, out);
        EXPECT_EQ(out[0], x);  // linear along each axis: reproduced exactly
        EXPECT_EQ(out[1], x);
    }
}

TEST(OutputCurve, ThreeInputsFollowTheGrayDiagonal) {
    const auto curve = [](int tableKind, auto value) {
        const SeparationContextPtr engine = EngineWith(UnevenGrid(false, 4, value), tableKind);
        BuildOutputCurve(*engine);
        return engine->state.outputCurve;
    };
    const auto axis0 = [](int, auto& in) { return in[0]; };
    const auto none = [](int, auto&) { return 0; };
    std::array<uint8_t, 256> identity{};
    std::iota(identity.begin(), identity.end(), 0);

    EXPECT_EQ(curve(0, axis0), identity);
    std::array<uint8_t, 256> raised = identity;
    raised[0] = 1;  // a trace of ink short of the end
    EXPECT_EQ(curve(3, axis0), raised);

    EXPECT_EQ(curve(0, none), (std::array<uint8_t, 256>{}));
    std::array<uint8_t, 256> ones{};
    ones.fill(1);
    ones[255] = 0;
    EXPECT_EQ(curve(1, none), ones);

    // Kind 0 keeps paper showing short of the end.
    const auto full = [](int, auto&) { return 255; };
    EXPECT_EQ(curve(0, full)[254], 254);
    EXPECT_EQ(curve(0, full)[255], 255);
}

TEST(OutputCurve, FourInputsReadTheKeyAxisReversed) {
    const SeparationContextPtr engine =
        EngineWith(UnevenGrid(true, 6, [](int c, auto& in) { return c == 5 ? in[3] : 0; }), 3);
    BuildOutputCurve(*engine);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(engine->state.outputCurve[i], 255 - i);
}

TEST(InkLimit, RunsForItsHalftoneBlocksAndStepsTheFirstPlane) {
    HalftoneParams params = ColorParams();
    params.version = 3;
    params.planeType = 1;
    const ColorGrid grid = MakeGrid(true, 2, 2, [](int c, auto&) { return 100 + c; });
    const auto limited = [&](int classValue, int firstHalftoneBlock, const HalftoneParams& p) {
        SeparationContextPtr engine = EngineWith(grid, 3, p);
        engine->state.classValue = classValue;
        engine->state.darkPercent = 100;
        engine->state.firstHalftoneBlock = firstHalftoneBlock;
        if (WantsInkLimit(*engine)) ApplyInkLimit(*engine);
        return std::vector<uint8_t>(engine->state.lutData.begin(), engine->state.lutData.end());
    };
    const std::vector<uint8_t> original(grid.nodes.begin(), grid.nodes.end());
    EXPECT_EQ(limited(100, 350, params), original);
    const std::vector<uint8_t> stepped = limited(150, 350, params);
    for (size_t i = 0; i < stepped.size(); ++i) {
        // The first G0 x G1 x G2 nodes as they lie in memory: half of this table.
        const bool firstPlane = i < 8 * 2;
        EXPECT_EQ(stepped[i], firstPlane ? DensityStep(original[i], 150, 100) : original[i]) << i;
    }
    EXPECT_EQ(limited(150, 400, params), original);
    HalftoneParams backEnd = params;
    backEnd.version = 1;
    EXPECT_EQ(limited(150, 350, backEnd), original);
}

}  // namespace
}  // namespace quilset::test
