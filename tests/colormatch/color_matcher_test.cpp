/*
 * Runs ColorMatcher and the profile lookup beneath it against a sandboxed printer, either with a
 * fake library whose byte arithmetic can be checked exactly or with none. The fixture writes
 * profiles, registry and path prefix first, so a matcher built in a test finds them and makes its
 * transforms during construction. Setup then takes a CMYK source, an RGB source and a printer
 * profile by number, counted from 1, with 0 for none. The fake's count of live transforms shows
 * whether replaced ones were released.
 */
#include "colormatch/color_matcher.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "colormatch/color_matching_fixture.h"
#include "services/ink_combination.h"

namespace quilset {
namespace {

using test::ColorMatching;

TEST_F(ColorMatching, ProfilesAreLookedForInBothPrinterFoldersThenTheSystems) {
    const auto& printer = sandbox.Printer();
    const auto write = [](const std::filesystem::path& path) { test::WriteText(path, "icc"); };
    // Both.icc stands in both printer folders, so the answer shows which is asked first: _work
    // wins over _data.
    write(printer.PathOf(R"(_work\Profiles\Both.icc)"));
    write(printer.PathOf(R"(_data\Profiles\Both.icc)"));
    write(sandbox.Root() / "data/color/icc/System.icc");

    EXPECT_EQ(FindProfile("Both.icc"), printer.Prefix() + R"(_work\Profiles\Both.icc)");
    EXPECT_EQ(FindProfile("PressCMYK.icc"), printer.Prefix() + R"(_data\Profiles\PressCMYK.icc)");
    EXPECT_EQ(FindProfile("System.icc"),
              (sandbox.Root() / "data/color/icc").string() + R"(\System.icc)");
    EXPECT_EQ(FindProfile("Missing.icc"), std::nullopt);
    EXPECT_EQ(FindProfile(""), std::nullopt);

    // Without the first folder in the list of data files, the search ends there.
    printer.WriteStrings(5003, {"a", "b"});
    EXPECT_EQ(FindProfile("System.icc"), std::nullopt);
}

TEST_F(ColorMatching, EachProbeOfAPlaceIsLogged) {
    // The miss in _work must leave a line as well as the hit in _data, so logging has to happen
    // per probe and not per result.
    sandbox.WriteRegistry(0, "[Software\\NORVA\\Quilset\\Debug]\nFileAccess=1\n");
    ASSERT_TRUE(FindProfile("PressCMYK.icc"));
    const std::string log = test::ReadText(sandbox.Root() / "FileAccess.Log");
    EXPECT_NE(log.find(R"(_work\Profiles\PressCMYK.icc)"), std::string::npos) << log;
    EXPECT_NE(log.find(R"(_data\Profiles\PressCMYK.icc)"), std::string::npos) << log;
}

TEST_F(ColorMatching, TheInkCombinationChoosesThePrinterProfiles) {
    // Combinations 10 and 11 choose like 0 and 1, while 5 has no printer profile at all.
    const struct {
        int32_t inkCombination;
        std::optional<std::string> name;
    } cases[] = {
        {0, std::string(printer_data::kStandardPrinterProfileName)},
        {10, std::string(printer_data::kStandardPrinterProfileName)},
        {1, std::string(printer_data::kAlternatePrinterProfileName)},
        {11, std::string(printer_data::kAlternatePrinterProfileName)},
        {5, std::nullopt},
    };
    for (const auto& [inkCombination, name] : cases) {
        StoreInkCombination(inkCombination);
        EXPECT_EQ(ProfileName(ProfileKind::kPrinter, 1), name) << inkCombination;
        EXPECT_EQ(ProfileName(ProfileKind::kPrinter, 0), std::nullopt);
        EXPECT_EQ(ProfileName(ProfileKind::kPrinter, 99), std::nullopt);
    }
    // Combination 5 is still stored from the last round, and the source profiles are named all the
    // same: only the printer's depend on it.
    EXPECT_EQ(ProfileName(ProfileKind::kCmykSource, 1), printer_data::kPressProfileName);
    EXPECT_EQ(ProfileName(ProfileKind::kRgbSource, 1), printer_data::kSrgbProfileName);

    // The registry gets the same 5 that the loop left stored, so the matcher meets it whichever of
    // the two it consults.
    sandbox.WriteRegistry(5);
    ColorMatcher matcher(host);
    EXPECT_EQ(matcher.Setup(1, 1, 1), Status::kFailed);
    EXPECT_FALSE(matcher.HasCmykTransform() || matcher.HasRgbTransform());
    EXPECT_FALSE(matcher.GetBlackCurve());
}

TEST_F(ColorMatching, TheFirstSetUpMakesBothTransformsAndTheBlackCurve) {
    {
        ColorMatcher matcher(host);
        EXPECT_TRUE(matcher.HasCmykTransform() && matcher.HasRgbTransform());
        EXPECT_EQ(fake->Live(), 2);
        EXPECT_EQ(fake->LastIntent(), kIntentPrinter);  // no options yet: the profile's own
        ASSERT_TRUE(matcher.GetBlackCurve());
        const BlackCurve& curve = *matcher.GetBlackCurve();
        EXPECT_LE(curve[0], 2);
        EXPECT_TRUE(std::ranges::is_sorted(curve));
        EXPECT_GT(curve[255], 150);

        PrintOptionRecord options;
        options.colorIntent = 2;
        matcher.UseOptions(&options);
        EXPECT_EQ(matcher.Setup(1, 1, 1), Status::kOk);
        EXPECT_EQ(fake->LastIntent(), 2);
        // Two live, not four: the second Setup released the pair it replaced.
        EXPECT_EQ(fake->Live(), 2);
    }
    EXPECT_EQ(fake->Live(), 0);  // what a job end did not release goes at the end
}

TEST_F(ColorMatching, AnRgbTransformIsKeptWithoutAnRgbChoiceAndReleasedWhenReplaced) {
    ColorMatcher matcher(host);
    matcher.Release();
    EXPECT_EQ(fake->Live(), 0);
    EXPECT_EQ(matcher.lastAdjustSelector, -1);

    ASSERT_EQ(matcher.Setup(0, 1, 1), Status::kOk);
    EXPECT_TRUE(matcher.HasRgbTransform() && !matcher.HasCmykTransform());
    ASSERT_EQ(matcher.Setup(0, 1, 1), Status::kOk);
    EXPECT_EQ(fake->Live(), 1);
    ASSERT_EQ(matcher.Setup(0, 0, 1), Status::kOk);
    EXPECT_TRUE(matcher.HasRgbTransform());

    // A set-up that fails for want of a printer profile keeps it too.
    EXPECT_EQ(matcher.Setup(0, 1, 99), Status::kFailed);
    EXPECT_TRUE(matcher.HasRgbTransform());
    EXPECT_EQ(fake->Live(), 1);
}

TEST_F(ColorMatching, ACurveThatCannotBeDerivedKeepsTheOneBefore) {
    ColorMatcher matcher(host);
    // value() throws if construction derived no curve, so two empty optionals cannot pass for an
    // unchanged curve.
    const BlackCurve before = matcher.GetBlackCurve().value();
    // An RGB profile as CMYK source: the library takes it, the curve's reader does not.
    sandbox.Printer().WriteStrings(6000, {"PressCMYK.icc", "sRGB.icc"});
    // Number 2 picks sRGB.icc. The fake makes a transform from it because it refuses only names
    // ending in .refused, while the curve needs CMYK data; Setup still reports success.
    ASSERT_EQ(matcher.Setup(2, 1, 1), Status::kOk);
    EXPECT_TRUE(matcher.HasCmykTransform());
    EXPECT_EQ(matcher.GetBlackCurve(), before);
}

TEST_F(ColorMatching, WithoutADestinationQuadsAreConvertedInPlace) {
    const ColorMatcher matcher(host);
    using Quads = std::array<uint8_t, 8>;
    const Quads source{1, 2, 3, 4, 5, 6, 7, 8};
    // What the fake makes of them: K, Y, M, C plus 1 to 4; from xRGB, 200 and then B, G, R.
    const Quads cmyk{2, 4, 6, 8, 6, 8, 10, 12};
    // Of the first quad 1, 2, 3, 4 the fourth byte is x and is dropped, which leaves 200, 1, 2, 3.
    const Quads fromRgb{200, 1, 2, 3, 200, 5, 6, 7};
    const struct {
        int32_t (ColorMatcher::*convert)(uint8_t*, int32_t, uint8_t*) const;
        Quads converted;
    } cases[] = {{&ColorMatcher::ConvertCmyk, cmyk}, {&ColorMatcher::ConvertRgb, fromRgb}};
    for (const auto& [convert, converted] : cases) {
        Quads quads = source;
        Quads destination{};
        EXPECT_EQ((matcher.*convert)(quads.data(), 2, destination.data()), 0);
        // Checked before the in-place call, which has to start from the untouched source to give
        // the same result.
        EXPECT_EQ(quads, source);
        EXPECT_EQ(destination, converted);
        EXPECT_EQ((matcher.*convert)(quads.data(), 2, nullptr), 0);
        EXPECT_EQ(quads, converted);
    }
}

class WithoutLibrary : public ColorMatching {
protected:
    // With no plugin installed, fake stays null and must not be used in these tests.
    WithoutLibrary() : ColorMatching(Plugin::kNone) {}
};

TEST_F(WithoutLibrary, NothingIsConvertedButTheCurveIsDerived) {
    ColorMatcher matcher(host);
    EXPECT_FALSE(matcher.HasCmykTransform() || matcher.HasRgbTransform());
    // The curve comes from the profiles themselves, so it needs no library, and Setup succeeds
    // without one.
    EXPECT_TRUE(matcher.GetBlackCurve());
    EXPECT_EQ(matcher.Setup(1, 1, 1), Status::kOk);
    std::array<uint8_t, 8> quads{1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(matcher.ConvertCmyk(quads.data(), 2), ColorMatcher::kNotConverted);
    EXPECT_EQ(matcher.ConvertRgb(quads.data(), 2, quads.data()), ColorMatcher::kNotConverted);
}

}  // namespace
}  // namespace quilset
