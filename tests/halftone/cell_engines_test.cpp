#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

#include "halftone/cell_fixture.h"
#include "halftone/fixed_tables.h"
#include "halftone/halftone.h"
#include "halftone/halftone_fixture.h"
#include "halftone/line_pairs.h"
#include "halftone/tone_tables.h"

namespace quilset::test {
namespace {

// The ink row of each node byte.
constexpr std::array<int32_t, 7> kRowOfNodeByte{0, 4, 1, 5, 2, 3, 6};

struct Engine {
    const char* name;
    int32_t hRes;
    int32_t vRes;
    int32_t bitsPerPixel;
};

constexpr std::array<Engine, 5> kEngines{{
    {"1x1", 720, 720, 2},
    {"1x2", 720, 1440, 2},
    {"2x1", 1440, 720, 2},
    {"4x1", 2880, 720, 2},
    {"bilevel", 720, 720, 1},
}};

CellJob JobFor(const Engine& engine, int32_t width) {
    return {.hRes = engine.hRes,
            .vRes = engine.vRes,
            .bitsPerPixel = engine.bitsPerPixel,
            .width = width};
}

// Flat patches: every ink and every dot size covers what the tables ask for, to within one
// percentage point. Each ink gets another amount, from the lightest small dots to full cover.
TEST(CellEngines, CoverageOfFlatPatchesFollowsTheRequestedAmount) {
    constexpr std::array<uint8_t, 7> kInks{20, 60, 100, 140, 180, 230, 255};
    constexpr int32_t kWidth = 256;
    constexpr int32_t kHeight = 128;
    for (const Engine& engine : kEngines) {
        SCOPED_TRACE(engine.name);
        std::srand(7);
        CellContext context(JobFor(engine, kWidth), UniformInks(kInks));
        const Screened screened =
            ScreenPicture(*context, FlatPicture(kWidth, kHeight, {90, 90, 90, 90}));
        ASSERT_EQ(screened.status, EngineStatus::kOk);
        for (int32_t nodeByte = 0; nodeByte < 7; ++nodeByte) {
            SCOPED_TRACE(nodeByte);
            // Pixels at or above each code: 3 (large), 2 (medium or larger), 1 (any dot).
            std::array<double, 4> covered{};
            for (int32_t line = 0; line < kHeight; ++line) {
                for (int32_t pixel = 0; pixel < kWidth; ++pixel) {
                    const uint32_t code =
                        screened.Code(line, kRowOfNodeByte[nodeByte], pixel, engine.bitsPerPixel);
                    for (uint32_t level = 1; level <= code; ++level) ++covered[level];
                }
            }
            for (double& share : covered) share /= kWidth * kHeight;

            const int32_t amount = kInks[nodeByte];
            if (engine.bitsPerPixel == 1) {
                EXPECT_NEAR(covered[1], halftone_tables::kInverseToneTable[amount] / 4080.0, 0.01);
                continue;
            }
            const auto [small, medium, large] = GradedDotSizes(2 * amount);
            EXPECT_NEAR(covered[3], large / 4080.0, 0.01);
            EXPECT_NEAR(covered[2], (large + medium) / 4080.0, 0.01);
            EXPECT_NEAR(covered[1], (large + medium + small) / 4080.0, 0.01);
        }
    }
}

// An ink alone in the colour table puts dots into its own row of both lines, and nowhere else.
TEST(CellEngines, EachInkReachesItsOwnRow) {
    constexpr int32_t kWidth = 64;
    for (const Engine& engine : kEngines) {
        for (int32_t nodeByte = 0; nodeByte < 7; ++nodeByte) {
            SCOPED_TRACE(testing::Message() << engine.name << " node byte " << nodeByte);
            std::array<uint8_t, 7> inks{};
            inks[nodeByte] = 128;
            CellContext context(JobFor(engine, kWidth), UniformInks(inks));
            const Screened screened = ScreenPicture(*context, FlatPicture(kWidth, 8, {0, 0, 0, 0}));
            ASSERT_EQ(screened.status, EngineStatus::kOk);
            for (int32_t line = 0; line < 8; ++line) {
                for (int32_t row = 0; row < 7; ++row) {
                    bool any = false;
                    for (int32_t at = 0; at < screened.rowStride; ++at) {
                        any |= screened.lines[line][size_t(row) * screened.rowStride + at] != 0;
                    }
                    EXPECT_EQ(any, row == kRowOfNodeByte[nodeByte]) << "line " << line;
                }
            }
        }
    }
}

// A job set up from the sample printer's blocks screens every pair: a state with only cyan and
// black prints in those two rows, darker where the input is darker.
TEST(CellEngines, ScreenAJobSetUpFromItsBlocks) {
    constexpr int32_t kWidth = 128;
    const auto state = ColorState(17, [](int32_t ink, std::array<int32_t, 4> channels) {
        return ink == 0 ? channels[0] : ink == 5 ? channels[3] : 0;
    });
    for (const int32_t bits : {2, 1}) {
        SCOPED_TRACE(bits);
        SetupResult setup = RunSetup(ColorParams(1440, 720, bits, kWidth), state->state,
                                     BlockChain::Sample(kFirstBlock, 512));
        ASSERT_EQ(setup.status, EngineStatus::kOk);
        Picture picture = FlatPicture(kWidth, 16, {0, 0, 0, 0});
        for (int32_t y = 0; y < 16; ++y) {
            for (int32_t x = kWidth / 2; x < kWidth; ++x) {
                picture.Pixel(x, y)[0] = 96;
                picture.Pixel(x, y)[3] = 255;
            }
        }
        std::srand(2);
        const Screened screened = ScreenPicture(*setup.context, picture);
        ASSERT_EQ(screened.status, EngineStatus::kOk);
        for (int32_t row = 0; row < 7; ++row) {
            std::array<int32_t, 2> dotted{};  // in the blank half, in the inked half
            for (int32_t line = 0; line < 16; ++line) {
                for (int32_t pixel = 0; pixel < kWidth; ++pixel) {
                    dotted[pixel >= kWidth / 2] += screened.Code(line, row, pixel, bits) != 0;
                }
            }
            EXPECT_EQ(dotted[0], 0) << row;
            if (row == 0) {  // cyan at 96 of 255: dots on part of the paper
                EXPECT_GT(dotted[1], 16 * kWidth / 8);
                EXPECT_LT(dotted[1], 16 * kWidth / 2);
            } else {  // black in full, and nothing else
                EXPECT_EQ(dotted[1], row == 3 ? 16 * kWidth / 2 : 0) << row;
            }
        }
    }
}

// Pins each engine's output bit for bit: a change here changes every page. A picture of ramps and
// edges, six pairs of lines, each engine with another way of gathering its cells from the input
// pixels.
TEST(CellEngines, OutputIsPinned) {
    constexpr int32_t kCount = 96;
    const struct {
        const Engine& engine;
        int32_t repeatCode;
        uint64_t checksum;
    } cases[] = {
        {kEngines[0], 0, 4015265743792434980ULL},
        {kEngines[1], HalftoneParams::kHalved, 6785321828419421410ULL},
        {kEngines[2], 1, 4764547798191503414ULL},
        {kEngines[3], 3, 2229920790857199999ULL},
        {kEngines[4], HalftoneParams::kHalved, 3390842067645242137ULL},
        {kEngines[4], 0, 7088171576047994180ULL},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << test.engine.name << ", repeat code " << test.repeatCode);
        CellJob job = JobFor(test.engine, kCount);
        job.repeatCode = test.repeatCode;
        CellContext context(job);
        const int32_t inputWidth = test.repeatCode == HalftoneParams::kHalved
                                       ? 2 * kCount
                                       : kCount / (test.repeatCode + 1);
        std::srand(1);
        const Screened screened = ScreenPicture(*context, VariedPicture(inputWidth, 12));
        ASSERT_EQ(screened.status, EngineStatus::kOk);
        EXPECT_EQ(Checksum(screened), test.checksum);
    }
}

}  // namespace
}  // namespace quilset::test
