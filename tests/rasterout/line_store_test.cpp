/*
 * Feeds lines to a raster job through WriteLines and judges either the printed page or the status
 * left on the job. The tests of accepted lines decode the captured stream and compare it dot by
 * dot with the page sent. The refusal tests need just one call, since the job's status must be set
 * by the time WriteLines returns false.
 */
#include "rasterout/line_store.h"

#include <gtest/gtest.h>

#include <limits>

#include "rasterout/raster_fixture.h"
#include "support/watchdog.h"

namespace quilset::test {
namespace {

TEST(LineStore, LinesAboveTheBlankLineArePrintedBlank) {
    RasterFixture fixture;
    ASSERT_TRUE(fixture.Open({.pageLines = 300}));
    ASSERT_TRUE(SetJobParameter(fixture.Job(), 2, 50));
    std::mt19937 random(9);
    DotPage page = RandomPage({.lines = 300, .lineBytes = 64, .planeCount = 7}, random);
    ASSERT_TRUE(fixture.WritePage(page));
    for (auto& plane : page.planes) std::fill_n(plane.begin(), 50 * 64, uint8_t{0});
    const auto printout = preview::Print({}, fixture.Stream());
    EXPECT_TRUE(PrintsExactly(printout, {page}, {}));
}

TEST(LineStore, ALineThatDoesNotFitItsSlotIsRefused) {
    RasterFixture fixture;
    ASSERT_TRUE(fixture.Open({.lineBytes = 64}));
    const std::vector<uint8_t> bytes(64, 0xFF);
    // The 64 bytes match the width the job was opened with, so the offset is what makes this line
    // too long.
    LineSet set{.leftOffset = 200, .bytesPerLine = 64, .firstLine = 0, .lineCount = 1};
    for (int32_t p = 0; p < 7; ++p) set.plane[p] = bytes.data();
    const LineSetRef ref{.kind = kFullLineSet, .set = &set};
    EXPECT_FALSE(WriteLines(fixture.Job(), &ref, false, true, false));
    EXPECT_EQ(fixture.Job()->status, RasterStatus::kLineTooLong);
}

TEST(LineStore, ALineBeyondWhatThePageCanGrowToIsRefusedAtOnce) {
    RasterFixture fixture;
    ASSERT_TRUE(fixture.Open({.pageLines = 20}));
    // Adding the page's 20 lines to the first value overflows int32_t, while the second still
    // leaves one to spare, so both sides of the overflow are tried.
    for (const int32_t first :
         {std::numeric_limits<int32_t>::max() - 2, std::numeric_limits<int32_t>::max() - 21}) {
        LineSet set{.bytesPerLine = 64, .firstLine = first, .lineCount = 1};
        const LineSetRef ref{.kind = kFullLineSet, .set = &set};
        // The time limit catches a job that would step through some two billion lines before
        // refusing.
        const auto refused = WithinSeconds(10, [&] {
            const bool written = WriteLines(fixture.Job(), &ref, false, true, true);
            return written ? -1 : static_cast<int32_t>(fixture.Job()->status);
        });
        EXPECT_EQ(refused, static_cast<int32_t>(RasterStatus::kLineTooLong)) << first;
    }
}

TEST(LineStore, TakesTheCompactFormOfALineSet) {
    RasterFixture fixture;
    ASSERT_TRUE(fixture.Open({.mode = kGrayMode, .pageLines = 40}));
    std::mt19937 random(4);
    const DotPage page = RandomPage({.lines = 40, .lineBytes = 64}, random);
    for (int32_t line = 0; line < 40; ++line) {
        const CompactLineSet set{
            .plane = {page.Line(0, line)}, .bytesPerLine = 64, .firstLine = line, .lineCount = 1};
        const LineSetRef ref{.kind = kCompactLineSet, .set = &set};
        ASSERT_TRUE(WriteLines(fixture.Job(), &ref, false, true, false));
    }
    ASSERT_TRUE(WriteLines(fixture.Job(), nullptr, true, true, true));
    EXPECT_TRUE(PrintsExactly(preview::Print({}, fixture.Stream()), {page}, {.mode = kGrayMode}));
}

}  // namespace
}  // namespace quilset::test
