/*
 * Runs ComputePageGeometry on pages given in points and compares the raster it writes into the
 * host's record: media, pixel size, line length, scan direction, origin and margins. The fixture's
 * world supplies the engine description, options and back end; a test changes these or the record,
 * then calls Compute, which copies the outcome into a Raster. World and record live through a
 * whole test, so a table of cases sets what it varies before each call. At 720 dpi a point is 10
 * pixels, which most expected numbers rest on.
 */
#include "page_device/page_geometry.h"

#include <gtest/gtest.h>

#include <limits>

#include "page_device/page_device_fixture.h"

namespace quilset {
namespace {

// What the geometry writes, in the order of the EngineRecord.
struct Raster {
    float mediaWidth, mediaHeight;
    int32_t pixelWidth, pixelHeight, byteWidth;
    int32_t longEdgeScan, originLeadingEdge;
    int32_t marginLeft, marginTop;

    // Floats are compared exactly, which works because the expected media sides are whole points.
    bool operator==(const Raster&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Raster& r) {
        return out << "media " << r.mediaWidth << " x " << r.mediaHeight << ", pixels "
                   << r.pixelWidth << " x " << r.pixelHeight << ", " << r.byteWidth
                   << " bytes, scan " << r.longEdgeScan << ", origin " << r.originLeadingEdge
                   << ", margins " << r.marginLeft << ", " << r.marginTop;
    }
};

Raster RasterOf(const EngineRecord& engine) {
    // The initializer goes by position, so its order must follow the members of Raster; two
    // int32_t fields that changed places would still compile.
    return {engine.media.width,       engine.media.height, engine.pixelWidth,
            engine.pixelHeight,       engine.byteWidth,    engine.longEdgeScan,
            engine.originLeadingEdge, engine.margin.left,  engine.margin.top};
}

class PageGeometry : public testing::Test {
protected:
    Raster Compute(PointPair page, int32_t orientation = 0) {
        // A failed call is reported but does not end the test, as ASSERT_TRUE cannot stand in a
        // function that returns a value. The context is built anew each time, so it carries the
        // current case's settings.
        EXPECT_TRUE(ComputePageGeometry(engine.record, page, orientation, world.Context()));
        return RasterOf(engine.record);
    }

    test::PageDeviceWorld world;
    test::HostEngine engine;
};

// The sample printer: 720 dpi, 44 inches (3168 points) by 600 inches, at least 1 inch square,
// margins of 90 device units on every side, and the left part of an over-wide page kept.
TEST_F(PageGeometry, LaysOutPagesOnTheSamplePrinter) {
    // With one 8-bit sample per pixel, byteWidth is pixelWidth rounded up to a multiple of 8, such
    // as 5940 to 5944.
    engine.record.colorModel = kModelGray;
    // Portrait: 612 * 10 - 180 = 5940 and 792 * 10 - 180 = 7740. A landscape page is kept while
    // its width fits in 3168 points, so 792 x 612 stays and 4000 x 3000 is turned. For 4000 x
    // 50000 the excess of 8320 and 68000 pixels is taken off the largest raster: 31500 - 8320 =
    // 23180 and 431820 - 68000 = 363820.
    const struct {
        const char* what;
        PointPair page;
        int32_t orientation;
        bool borderless;
        int8_t autoTurn;
        // In points: 1728 is 24 inches, so the 1191-point side fits across.
        int32_t autoTurnWidth;
        Raster expected;
    } cases[] = {
        {"portrait", {612, 792}, 0, false, 0, 0, {612, 792, 5940, 7740, 5944, 0, 0, 90, 90}},
        {"borderless", {612, 792}, 0, true, 0, 0, {612, 792, 6120, 7920, 6120, 0, 0, 0, 0}},
        {"landscape that fits",
         {792, 612},
         0,
         false,
         0,
         0,
         {792, 612, 7740, 5940, 7744, 1, 1, 90, 90}},
        // Turned by the first step and back by the second.
        {"sideways", {612, 792}, 1, false, 0, 0, {612, 792, 5940, 7740, 5944, 0, 0, 90, 90}},
        {"sideways and too long to turn",
         {612, 5000},
         3,
         false,
         0,
         0,
         {612, 5000, 5940, 49820, 5944, 1, 1, 90, 90}},
        {"landscape wider than the printer",
         {4000, 3000},
         0,
         false,
         0,
         0,
         {3000, 4000, 29820, 39820, 29824, 0, 0, 90, 90}},
        {"AutoTurn on a 24-inch roll",
         {842, 1191},
         0,
         false,
         1,
         1728,
         {1191, 842, 11730, 8240, 11736, 1, 0, 90, 90}},
        {"AutoTurn on a 1-point roll",
         {842, 1191},
         0,
         false,
         1,
         1,
         {842, 1191, 8240, 11730, 8240, 0, 0, 90, 90}},
        {"smaller than the smallest media",
         {36, 36},
         0,
         false,
         0,
         0,
         {72, 72, 540, 540, 544, 0, 0, 90, 90}},
        {"small landscape, laid along",
         {60, 50},
         0,
         false,
         0,
         0,
         {72, 72, 540, 540, 544, 1, 1, 90, 90}},
        // The largest media's raster is the printable area, whichever way it is given.
        {"the largest media",
         {3168, 43200},
         0,
         false,
         0,
         0,
         {3168, 43200, 31500, 431820, 31504, 0, 0, 90, 90}},
        {"the largest media, landscape",
         {43200, 3168},
         0,
         false,
         0,
         0,
         {3168, 43200, 31500, 431820, 31504, 0, 0, 90, 90}},
        // The raster is cut to the largest media, and the excess width goes to the right margin.
        {"larger than the largest media",
         {4000, 50000},
         0,
         false,
         0,
         0,
         {4000, 50000, 23180, 363820, 23184, 0, 0, 90, 90}},
        // Margins wider than the page leave no raster, never a negative one.
        {"far beyond the largest media",
         {100000, 200000},
         0,
         false,
         0,
         0,
         {100000, 200000, 0, 0, 0, 0, 0, 90, 90}},
    };
    for (const auto& [what, page, orientation, borderless, autoTurn, autoTurnWidth, expected] :
         cases) {
        world.options.borderless = borderless ? 1 : 0;
        world.options.autoTurn = autoTurn;
        world.autoTurnWidth = autoTurnWidth;
        EXPECT_EQ(Compute(page, orientation), expected) << what;
    }
}

TEST_F(PageGeometry, KeepsEachMarginOnItsSide) {
    // Margins of 40 left, 60 right, 20 top and 100 bottom, around the same full width and length.
    engine.record.colorModel = kModelGray;
    world.description.leftMargin = 40;
    world.description.rightMargin = 60;
    world.description.topMargin = 20;
    world.description.bottomMargin = 100;
    // The printable size is the full size less both margins on that axis, 40 + 60 and 20 + 100, so
    // it has to change along with them.
    world.description.printableWidth = 31680 - 100;
    world.description.printableLength = 432000 - 120;
    // Portrait: 6120 - 40 - 60 = 6020 and 7920 - 20 - 100 = 7800; with AutoTurn 1 and no turn,
    // 7920 - 20 - 60 = 7840. Turned: 7920 - 40 - 100 = 7780 across and 6120 - 20 - 60 = 6040
    // along.
    const struct {
        const char* what;
        PointPair page;
        int8_t autoTurn;
        int32_t autoTurnWidth;
        Raster expected;
    } cases[] = {
        {"portrait", {612, 792}, 0, 0, {612, 792, 6020, 7800, 6024, 0, 0, 40, 20}},
        // With AutoTurn exactly 1, the bottom takes the right margin.
        {"AutoTurn, too long to turn",
         {612, 792},
         1,
         0,
         {612, 792, 6020, 7840, 6024, 0, 0, 40, 20}},
        {"AutoTurn 2, too long to turn",
         {612, 792},
         2,
         0,
         {612, 792, 6020, 7800, 6024, 0, 0, 40, 20}},
        // Laid sideways, the width loses the bottom margin and the length the right one.
        {"AutoTurn", {612, 792}, 1, 1728, {792, 612, 7780, 6040, 7784, 1, 0, 40, 20}},
        {"AutoTurn 2", {612, 792}, 2, 1728, {792, 612, 7780, 6040, 7784, 1, 0, 40, 20}},
        // What lies beyond the full length is left out at the bottom.
        {"longer than the printer",
         {612, 50000},
         0,
         0,
         {612, 50000, 6020, 363880, 6024, 0, 0, 40, 20}},
    };
    for (const auto& [what, page, autoTurn, autoTurnWidth, expected] : cases) {
        world.options.autoTurn = autoTurn;
        world.autoTurnWidth = autoTurnWidth;
        EXPECT_EQ(Compute(page), expected) << what;
    }
}

TEST_F(PageGeometry, SharesTheExcessOfAnOverWidePageByThePlacement) {
    // The page is 40000 pixels wide and the printer 31680, an excess of 8320. At -1 the left
    // margin stays 90; at 0 it gains half the excess, 90 + 4160 = 4250; at 500 it is 90 + 500 =
    // 590, and the raster is 1000 pixels narrower than at -1.
    const struct {
        int32_t placement;
        int32_t pixelWidth;
        int32_t marginLeft;
    } cases[] = {{-1, 23180, 90}, {0, 23180, 4250}, {500, 22180, 590}};
    for (const auto& [placement, pixelWidth, marginLeft] : cases) {
        world.description = test::SampleEngine({.placement = placement});
        const Raster raster = Compute({4000, 50000});
        EXPECT_EQ(raster.pixelWidth, pixelWidth) << placement;
        EXPECT_EQ(raster.marginLeft, marginLeft) << placement;
    }
}

TEST_F(PageGeometry, CountsMarginsInPixelsOfTheRastersResolution) {
    // Only the horizontal resolution is halved: 90 * 360 / 720 = 45 pixels on the left and 612 * 5
    // - 2 * 45 = 2970 across, while the vertical numbers stay those of 720 dpi.
    engine.record.resolution = {360, 720};
    const Raster raster = Compute({612, 792});
    EXPECT_EQ(raster.marginLeft, 45);
    EXPECT_EQ(raster.marginTop, 90);
    EXPECT_EQ(raster.pixelWidth, 2970);
    EXPECT_EQ(raster.pixelHeight, 7740);
}

TEST_F(PageGeometry, PadsLinesByTheirSamples) {
    // A borderless inch at 10 dpi is 10 pixels wide.
    world.options.borderless = 1;
    engine.record.resolution = {10, 10};
    // Ten gray samples take 2, 3, 5 and 20 bytes at 1, 2, 4 and 16 bits, rounded up to a multiple
    // of 4; at 8 bits, 10 bytes round up to a multiple of 8. CMYK takes four lines, each padded by
    // itself: 4 * 16 = 64 and 4 * 4 = 16.
    const struct {
        int32_t bitsPerColor;
        int32_t colorModel;
        int32_t byteWidth;
    } cases[] = {{1, kModelGray, 4},  {2, kModelGray, 4},  {4, kModelGray, 8}, {16, kModelGray, 20},
                 {8, kModelGray, 16}, {8, kModelCmyk, 64}, {1, kModelCmyk, 16}};
    for (const auto& [bitsPerColor, colorModel, byteWidth] : cases) {
        engine.record.bitsPerColor = bitsPerColor;
        engine.record.colorModel = colorModel;
        const Raster raster = Compute({72, 72});
        EXPECT_EQ(raster.pixelWidth, 10);
        EXPECT_EQ(raster.byteWidth, byteWidth) << bitsPerColor << " bits, model " << colorModel;
    }
}

TEST_F(PageGeometry, PassesOnTheFlagsBandAndColourChoices) {
    world.description.mirrorPrint = 1;
    world.description.negativePrint = -1;
    world.callbackDoesTransfers = 1;
    // The -1s show which fields get written: reserved must keep its own.
    RenderingCallbackRecord callback{-1, -1, -1};
    engine.record.renderingCallback = &callback;
    Compute({612, 792});
    EXPECT_EQ(engine.record.mirrored, 1);
    EXPECT_EQ(engine.record.invert, -1);
    EXPECT_EQ(engine.record.bandHeight, 64);
    EXPECT_EQ(callback.reserved, -1);
    EXPECT_EQ(callback.selector, world.backEnd.packedSelector);
    EXPECT_EQ(callback.callbackDoesTransfers, 1);
}

TEST_F(PageGeometry, WritesNothingWithoutAUsableResolution) {
    engine.record.resolution = {0, 720};
    // A negative width marks the field, so that any write to it would show.
    engine.record.pixelWidth = -5;
    EXPECT_FALSE(ComputePageGeometry(engine.record, {612, 792}, 0, world.Context()));
    EXPECT_EQ(engine.record.pixelWidth, -5);
    EXPECT_EQ(engine.record.media.width, 0);
}

TEST(TruncateToInt32, SaturatesAndTakesNotANumberAsZero) {
    // In C++ a plain cast of a NaN, or of a double beyond the int32_t range, is undefined
    // behaviour, so these inputs need results of their own.
    const std::pair<double, int32_t> cases[] = {
        {2.9, 2},
        {-2.9, -2},
        {1e12, std::numeric_limits<int32_t>::max()},
        {-1e12, std::numeric_limits<int32_t>::min()},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<int32_t>::max()},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(TruncateToInt32(value), expected);
}

}  // namespace
}  // namespace quilset
