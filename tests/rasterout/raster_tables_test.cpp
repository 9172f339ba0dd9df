#include "rasterout/raster_tables.h"

#include <gtest/gtest.h>

#include "rasterout/raster_context.h"
#include "rasterout/raster_fixture.h"

namespace quilset::test {
namespace {

// The sample's weaves under a variant row: the layout's code picks the weave.
RasterTables WithVariants(int variantStyle) {
    RasterTables tables = printer_data::SampleRasterTables();
    // Weaves 3, 4 and 5 all serve 720 x 720.
    tables.otherTables[1015] = {1, 1200, 3, 4, 3, 4, 5, 0};
    tables.modeParameters[4] = variantStyle;
    for (auto& mode : tables.printModes) mode.weaveRow = 1200;
    return tables;
}

TEST(PrintModeVariants, FollowTheLayoutCode) {
    const struct {
        int variantStyle;
        int16_t code;
        int32_t weave;
    } cases[] = {
        {0, 8, 4},   // 8 mod 3 is 2: the second
        {1, 6, 4},   // 6 AND 3 is 2
        {1, 4, 3},   // 4 AND 3 is 0, which is taken as 1
        {0, 9, 5},   // 9 mod 3 is 0, which is taken as 3
        {1, -1, 3},  // no code: 5, of which 5 AND 3 is 1
    };
    for (const auto& [style, code, weave] : cases) {
        RasterFixture fixture(WithVariants(style));
        NozzleLayoutLines lines{.layoutLines = 100, .variantCode = code};
        const NozzleLayout layout{.form = kLayoutLines, .payload = &lines};
        ASSERT_TRUE(fixture.Open({.pageLines = 100, .layout = &layout})) << code;
        EXPECT_EQ(fixture.Job()->params[kBodyStage].modeNumber, weave) << style << ", " << code;
    }
}

// A variant row that lists no weave names none: the job fails to open rather than take the value
// after the row, whether that is the next row's number or past the table's end.
TEST(PrintModeVariants, AnEmptyRowNamesNoWeave) {
    for (const std::vector<int>& variants :
         {std::vector<int>{1, 1200, 3, 0}, std::vector<int>{2, 1200, 3, 0, 4, 3, 1, 4}}) {
        RasterTables tables = WithVariants(0);
        tables.otherTables[1015] = variants;
        RasterFixture fixture(tables);
        EXPECT_FALSE(fixture.Open({.pageLines = 100})) << variants.size();
    }
}

// From 2000 on a mode number stands as it is, and so does the edge number beside it.
TEST(PrintModeVariants, AreNotLookedUpForModeNumbersFrom2000) {
    RasterTables tables = printer_data::SampleRasterTables();
    tables.weaves.resize(2001, tables.weaves[3]);
    for (auto& mode : tables.printModes) {
        mode.weaveRow = 2000;
        mode.edgeRow = 1300;  // no table of edge variants exists
    }
    RasterFixture fixture(tables);
    ASSERT_TRUE(fixture.Open({.pageLines = 100}));
    EXPECT_EQ(fixture.Job()->params[kBodyStage].modeNumber, 2000);
}

TEST(ModeParameters, MissingValuesTakeTheirDefaults) {
    RasterTables tables = printer_data::SampleRasterTables();
    tables.modeParameters = {-2, 10};
    RasterFixture fixture(tables);
    ASSERT_TRUE(fixture.Open({.flags = raster_flag::kWovenPasses}));
    const RasterJobContext& job = *fixture.Job();
    EXPECT_EQ(job.minimumRepeat, -2);
    EXPECT_EQ(job.topOffset, 20);  // in 1/360 inch, at 720 lines an inch
    EXPECT_EQ(job.reader, 0);
    EXPECT_EQ(job.offsetRow, -1);
    EXPECT_EQ(job.offsetBaseResolution, 720);

    ASSERT_TRUE(fixture.Open({.flags = raster_flag::kShortRepeats | raster_flag::kGroupedPasses}));
    EXPECT_EQ(fixture.Job()->minimumRepeat, -3);
    EXPECT_EQ(fixture.Job()->topOffset, 0);  // the weave was not asked for by the job
}

TEST(RowOffsets, OrderThePlanesLargestFirst) {
    RasterTables tables = printer_data::SampleRasterTables();
    tables.modeParameters[8] = 0;
    tables.otherTables[107] = {14, 360, 0, 0, 4, 4, 8, 0, 0, 0, 0, 0, 0, 0, 0};
    RasterFixture fixture(tables);
    ASSERT_TRUE(fixture.Open({.flags = raster_flag::kWovenPasses}));
    const RasterJobContext& job = *fixture.Job();
    EXPECT_EQ(job.rowOffset[3], 16);  // at twice the table's resolution
    EXPECT_EQ((std::vector<int32_t>(job.planeOrder.begin(), job.planeOrder.begin() + 7)),
              (std::vector<int32_t>{3, 1, 2, 0, 4, 5, 6}));
}

}  // namespace
}  // namespace quilset::test
