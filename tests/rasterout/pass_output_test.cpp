#include <gtest/gtest.h>

#include <set>

#include "common/bytes.h"
#include "platform/system.h"
#include "rasterout/raster_fixture.h"

namespace quilset::test {
namespace {

// The values of the absolute moves in a printer stream.
std::set<int64_t> AbsoluteMoves(const std::vector<uint8_t>& stream) {
    constexpr std::array<uint8_t, 5> kMove = {0x1B, 0x28, 0x24, 0x04, 0x00};
    std::set<int64_t> moves;
    for (size_t i = 0; i + kMove.size() + 4 <= stream.size(); ++i) {
        if (std::equal(kMove.begin(), kMove.end(), stream.begin() + static_cast<ptrdiff_t>(i))) {
            moves.insert(ReadLe32(stream.data() + i + kMove.size()));
        }
    }
    return moves;
}

// At 720 x 360 a position unit is two dots, and a pass starts on a whole group of its packed
// columns scaled the other way: every 32 units, plus the column phase of its masks.
TEST(PassOutput, StartsAPlaneOnAWholeScaledGroupOfColumns) {
    RasterTables tables = printer_data::SampleRasterTables();
    tables.jobOptions[6] = 0;  // positions scaled by the resolutions
    RasterFixture fixture(tables);
    ASSERT_TRUE(fixture.Open({.mode = kGrayMode, .hRes = 720, .vRes = 360, .pageLines = 300}));
    DotPage page{.planeCount = 1, .lineBytes = 64};
    page.planes.emplace_back(static_cast<size_t>(300) * 64, uint8_t{0});
    for (int32_t line = 0; line < 300; ++line) {
        for (int32_t b = 12; b < 64; ++b) page.planes[0][static_cast<size_t>(line) * 64 + b] = 0xFF;
    }
    ASSERT_TRUE(fixture.WritePage(page));
    // The dots begin at byte 12, 48 units in: the start moves back to byte 8.
    EXPECT_EQ(AbsoluteMoves(fixture.Stream()), (std::set<int64_t>{32, 33}));
}

// A line width narrower than the dots: the first pass still sends every dot it prints.
TEST(PassOutput, TheFirstPassOfALineWidthKeepsTheDotsBeyondIt) {
    RasterFixture fixture;
    ASSERT_TRUE(fixture.Open({.mode = kGrayMode, .hRes = 360, .vRes = 360, .lineBytes = 40}));
    ASSERT_TRUE(SetJobParameter(fixture.Job(), 3, 8));
    std::mt19937 random(7);
    const std::vector<DotPage> pages = {
        RandomPage({.lines = 60, .lineBytes = 40, .density = 60}, random)};
    ASSERT_TRUE(fixture.WritePage(pages[0]));
    const preview::Printout printout =
        preview::Print({.hRes = 360, .vRes = 360, .bitsPerDot = 1}, fixture.Stream());
    EXPECT_TRUE(PrintsExactly(printout, pages, {.mode = kGrayMode}));
}

// A page whose dots lie in a narrow column, at 360 x 720: its passes are so narrow that PackBits
// cannot shorten them, and they go out raw while every line is in memory. With 130 lines in
// memory each pass has a row in the spill file, which is sent with PackBits; in the first pass
// that row comes after the estimate has passed the raw size.
TEST(PassOutput, APassWithARowInTheSpillFileIsCompressed) {
    constexpr int32_t kLineBytes = 40;
    constexpr int32_t kLines = 800;
    DotPage page{.planeCount = 1, .lineBytes = kLineBytes};
    page.planes.emplace_back(static_cast<size_t>(kLines) * kLineBytes, uint8_t{0});
    for (int32_t line = 0; line < kLines; ++line) {
        page.planes[0][static_cast<size_t>(line) * kLineBytes + 20] =
            static_cast<uint8_t>(line | 1);
    }
    auto print = [&](int32_t memoryLines) {
        RasterFixture fixture;
        platform::LimitPhysicalMemory(memoryLines * 256);  // a stored line takes 256 bytes
        const bool written = fixture.Open({.mode = kGrayMode,
                                           .hRes = 360,
                                           .vRes = 720,
                                           .lineBytes = kLineBytes,
                                           .pageLines = kLines}) &&
                             fixture.WritePage(page);
        platform::LimitPhysicalMemory(INT32_MAX);
        EXPECT_TRUE(written);
        preview::Printout printout =
            preview::Print({.hRes = 360, .vRes = 720, .bitsPerDot = 1}, fixture.Stream());
        EXPECT_TRUE(PrintsExactly(printout, {page}, {.mode = kGrayMode}));
        return printout;
    };
    const preview::Printout inMemory = print(INT32_MAX / 256);
    const preview::Printout spilled = print(130);
    EXPECT_EQ(inMemory.compressedBlocks, 0) << inMemory.rawBlocks;
    EXPECT_EQ(spilled.rawBlocks, 0) << spilled.compressedBlocks;
}

}  // namespace
}  // namespace quilset::test
