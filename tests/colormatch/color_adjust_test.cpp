/*
 * Runs short rows of pixels through the colour adjustment, with a fake library in place of the
 * real one that changes pixels by known amounts and counts the transforms it makes, keeps and
 * executes. The tests follow two things: when a selector leads to a new pair of transforms and
 * when that pair is released, and which pixels are left alone. Requests that are not worked on
 * report kOk just as the others do, so the pixels have to be compared as well as the status.
 */
#include "colormatch/color_adjust.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "colormatch/color_matching_fixture.h"
#include "support/pixel_run.h"

namespace quilset {
namespace {

using test::ColorMatching;
using test::kSampleSelector;
using test::Pixel;
using test::PixelRun;

constexpr int32_t kPerPixelForAll = 3;  // pure black for both kinds of object

// What the fake library makes of a chromatic CMYK pixel.
Pixel FakeCmyk(const Pixel& p) {
    // Each ink gets its own step, so swapped channels would show. The sum wraps at eight bits: {1,
    // 2, 3, 255} becomes {5, 5, 5, 0}.
    return {(p[0] + 4) & 0xFF, (p[1] + 3) & 0xFF, (p[2] + 2) & 0xFF, (p[3] + 1) & 0xFF};
}

class Adjust : public ColorMatching {
protected:
    // The matcher keeps the address and not a copy, so a test can change an option later and the
    // next request sees it.
    Adjust() { matcher.UseOptions(&options); }

    Status Run(PixelRun& run, int32_t inputKind, uint32_t selector = kSampleSelector) {
        const ColorAdjustRequest request = run.Request(inputKind, selector);
        return AdjustPixelRun(matcher, request, jobOpen);
    }

    // Declared before the matcher, and so destroyed after it, because the matcher points to this
    // record.
    PrintOptionRecord options;
    ColorMatcher matcher{host};
    bool jobOpen = false;
};

// A set-up makes two transforms. The first request with the selector makes a pair and releases it,
// the second makes a pair and keeps it, and from then on the count stays at 6.
TEST_F(Adjust, OutsideAJobANewSelectorIsSetUpUsedAndReleasedThenKept) {
    EXPECT_EQ(fake->Made(), 2);  // by the first set-up
    PixelRun run({{10, 20, 30, 40}}, 8, kLayoutInterleaved);
    const auto madeAfter = [&](uint32_t selector) {
        EXPECT_EQ(Run(run, kInputCmykAlways, selector), Status::kOk);
        return fake->Made();
    };
    EXPECT_EQ(madeAfter(kSampleSelector), 4);
    EXPECT_EQ(fake->Live(), 0);
    EXPECT_EQ(madeAfter(kSampleSelector), 6);
    EXPECT_EQ(fake->Live(), 2);
    EXPECT_EQ(madeAfter(kSampleSelector), 6);
    EXPECT_EQ(madeAfter(0), 6);  // 0 keeps what there is
    EXPECT_EQ(fake->Executions(), 4);
    // The run went through the library four times, each time from where it stood: 10 + 4 * 4 = 26,
    // 20 + 4 * 3 = 32, and so on.
    EXPECT_EQ(run.Pixels()[0], (Pixel{26, 32, 38, 44}));
}

// The number made grows by two with each request while two stay alive, so the old pair is released
// when a new one is made. The last pair lives until Release.
TEST_F(Adjust, InsideAJobEveryRequestSetsUpAgain) {
    jobOpen = true;
    PixelRun run({{10, 20, 30, 40}}, 8, kLayoutPlanar);
    for (int request = 1; request <= 3; ++request) {
        EXPECT_EQ(Run(run, kInputCmykAlways), Status::kOk);
        EXPECT_EQ(fake->Made(), 2 + 2 * request);
        EXPECT_EQ(fake->Live(), 2);
    }
    matcher.Release();  // as the job's end does
    EXPECT_EQ(fake->Live(), 0);
}

TEST_F(Adjust, AMissingPrinterProfileFailsUntilTheSelectorChanges) {
    PixelRun run({{10, 20, 30, 40}}, 8, kLayoutInterleaved);
    // The selector is put together from shifted fields; the 99 from bit 16 up asks for a printer
    // profile that is not there.
    constexpr uint32_t kNoSuchPrinter = 1 | 1 << 8 | 99 << 16;
    EXPECT_EQ(Run(run, kInputCmyk, kNoSuchPrinter), Status::kFailed);
    // Read after the first failure, because a set-up that fails may have made a transform before
    // it did. Neither the same selector nor 0 may start another attempt, so this count must hold.
    const int32_t made = fake->Made();
    EXPECT_EQ(Run(run, kInputCmyk, kNoSuchPrinter), Status::kFailed);
    EXPECT_EQ(Run(run, kInputCmyk, 0), Status::kFailed);
    EXPECT_EQ(fake->Made(), made);
    EXPECT_EQ(run.Pixels()[0], (Pixel{10, 20, 30, 40}));
    EXPECT_EQ(Run(run, kInputCmyk), Status::kOk);
    EXPECT_EQ(run.Pixels()[0], FakeCmyk({10, 20, 30, 40}));
}

// The folders above the printer's profiles, whatever their names, change nothing: CMYK pixels
// still go through the CMYK transform, CMY ones through the RGB transform.
TEST_F(Adjust, WhereThePrinterLiesDoesNotChangeTheConversion) {
    // The folder has "RGB" in its name on purpose: a choice of transform made from the full path
    // would take the CMYK profile for an RGB one.
    const std::filesystem::path folder = sandbox.Root() / "RGB Printers";
    std::filesystem::create_directory(folder);
    const printer_data::PrinterFolder elsewhere((folder / "Sample").string());
    elsewhere.CopyFrom(sandbox.Printer());
    SetPathPrefix(elsewhere.Prefix());

    PixelRun cmyk({{10, 20, 30, 40}}, 8, kLayoutInterleaved);
    EXPECT_EQ(Run(cmyk, kInputCmykAlways), Status::kOk);
    EXPECT_EQ(cmyk.Pixels()[0], FakeCmyk({10, 20, 30, 40}));
    // CMY goes in as its complement: 255 - 10 = 245, 255 - 20 = 235 and 255 - 30 = 225.
    PixelRun cmy({{10, 20, 30, 0}}, 8, kLayoutInterleaved);
    EXPECT_EQ(Run(cmy, kInputCmy), Status::kOk);
    EXPECT_EQ(cmy.Pixels()[0], (Pixel{245, 235, 225, 200}));  // R, G and B, and the fake's 200
}

// Each case starts from a complete request and then spoils one field, or picks a pixel that is
// passed over. For a single pixel of kind kInputCmyk that means black 0, 255 or, with 16 bits,
// anything above, such as 300.
TEST_F(Adjust, RequestsThatAreNotWorkedOnChangeNothing) {
    const struct {
        std::string_view what;
        std::vector<Pixel> pixels;
        int32_t bits;
        int32_t layout;
        int32_t inputKind;
        void (*change)(ColorAdjustRequest&);
    } cases[] = {
        {"no work",
         {{1, 2, 3, 4}},
         8,
         kLayoutInterleaved,
         kInputCmykAlways,
         [](ColorAdjustRequest& r) { r.work = 0; }},
        {"another maximum",
         {{1, 2, 3, 4}},
         8,
         kLayoutInterleaved,
         kInputCmykAlways,
         [](ColorAdjustRequest& r) { r.maximumValue = 1023; }},
        {"12 bits",
         {{1, 2, 3, 4}},
         16,
         kLayoutInterleaved,
         kInputCmykAlways,
         [](ColorAdjustRequest& r) { r.bitsPerSample = 12; }},
        {"another kind", {{1, 2, 3, 4}}, 8, kLayoutPlanar, 3, [](ColorAdjustRequest&) {}},
        {"no pixels",
         {{1, 2, 3, 4}},
         8,
         kLayoutPlanar,
         kInputCmy,
         [](ColorAdjustRequest& r) { r.pixelCount = 0; }},
        {"a missing plane",
         {{1, 2, 3, 4}},
         8,
         kLayoutPlanar,
         kInputCmy,
         [](ColorAdjustRequest& r) { r.planes[2] = nullptr; }},
        // One pixel of no black or full black: text, which the host asks for with kind 2.
        {"one pixel, no black",
         {{1, 2, 3, 0}},
         8,
         kLayoutInterleaved,
         kInputCmyk,
         [](ColorAdjustRequest&) {}},
        {"one pixel, full black",
         {{1, 2, 3, 255}},
         8,
         kLayoutPlanar,
         kInputCmyk,
         [](ColorAdjustRequest&) {}},
        {"one pixel, 16 bits, above full black",
         {{1, 2, 3, 300}},
         16,
         kLayoutInterleaved,
         kInputCmyk,
         [](ColorAdjustRequest&) {}},
        {"one pixel, 16 bits, planar",
         {{1, 2, 3, 255}},
         16,
         kLayoutPlanar,
         kInputCmyk,
         [](ColorAdjustRequest&) {}},
    };
    for (const auto& [what, pixels, bits, layout, inputKind, change] : cases) {
        PixelRun run(pixels, bits, layout);
        ColorAdjustRequest request = run.Request(inputKind, kSampleSelector);
        // The change comes after the request is filled in and would otherwise be overwritten,
        // which is why the adjustment is called directly and not through Run.
        change(request);
        EXPECT_EQ(AdjustPixelRun(matcher, request, false), Status::kOk) << what;
        EXPECT_EQ(run.Pixels(), pixels) << what;
    }
    // The same single pixels of kind 2 are matched.
    PixelRun text({{1, 2, 3, 255}}, 16, kLayoutInterleaved);
    EXPECT_EQ(Run(text, kInputCmykAlways), Status::kOk);
    EXPECT_EQ(text.Pixels()[0], FakeCmyk({1, 2, 3, 255}));
}

// The first pixel is black alone and takes its value from the curve, without the library. The
// second uses up the one call that succeeds, and the third fails. The fourth keeps its 90 although
// the curve could have served it, because the run ends at the failure; the status is still kOk.
TEST_F(Adjust, PixelByPixelARunStopsWhereTheLibraryDoes) {
    options.pureBlack = kPerPixelForAll;
    const std::vector<Pixel> pixels = {{0, 0, 0, 90}, {1, 2, 3, 4}, {5, 6, 7, 8}, {0, 0, 0, 90}};
    const BlackCurve& curve = matcher.GetBlackCurve().value();

    fake->FailAfter(1);
    PixelRun run(pixels, 8, kLayoutInterleaved);
    EXPECT_EQ(Run(run, kInputCmykAlways), Status::kOk);
    const Pixel black = {0, 0, 0, static_cast<uint32_t>(curve[90])};
    EXPECT_EQ(run.Pixels(), (std::vector<Pixel>{black, FakeCmyk(pixels[1]), pixels[2], pixels[3]}));

    // In one batch a failure leaves the whole run as it was.
    options.pureBlack = 0;
    // The fake goes on failing from the run before, so this batch does not get a single pixel
    // changed.
    PixelRun batch(pixels, 8, kLayoutInterleaved);
    EXPECT_EQ(Run(batch, kInputCmykAlways), Status::kOk);
    EXPECT_EQ(batch.Pixels(), pixels);
}

TEST_F(Adjust, BlackStaysBlackWhileThereIsNoCurve) {
    // Has to be written before the second matcher is built; the fixture's own matcher already has
    // its curve and would not show the case.
    sandbox.Printer().WriteStrings(6000, {"sRGB.icc"});  // no curve can be read from it
    ColorMatcher withoutCurve(host);
    ASSERT_FALSE(withoutCurve.GetBlackCurve());
    withoutCurve.UseOptions(&options);
    options.pureBlack = kPerPixelForAll;

    // Both ends and a middle value of black, each without colour. They must come out as they went
    // in at both depths, neither bent by a curve nor sent through the library, which would add
    // colour to them.
    const std::vector<Pixel> pixels = {{0, 0, 0, 0}, {0, 0, 0, 77}, {0, 0, 0, 255}};
    for (const int32_t bits : {8, 16}) {
        PixelRun run(pixels, bits, kLayoutPlanar);
        const ColorAdjustRequest request = run.Request(kInputCmykAlways, kSampleSelector);
        EXPECT_EQ(AdjustPixelRun(withoutCurve, request, false), Status::kOk);
        EXPECT_EQ(run.Pixels(), pixels) << bits;
    }
}

}  // namespace
}  // namespace quilset
