/*
 * Loads the built color matching module and calls its entry points as a host does: Init makes a
 * transform from a source and a printer profile, Execute converts quads through it, and Release
 * gives it back. The profiles are copied into the test's own sandbox, so one can be replaced while
 * the module is loaded. Converted runs the whole sequence once and returns the bytes; tests call
 * the steps themselves where a transform has to serve more than one conversion.
 */
#include <gtest/gtest.h>
#include <quilset/color_matching.h>

#include <array>
#include <filesystem>

#include "host/module_library.h"
#include "printer_data/icc_profile.h"
#include "printer_data/sample_profiles.h"
#include "support/sandbox.h"

namespace quilset {
namespace {

namespace fs = std::filesystem;
using Quads = std::array<uint8_t, 12>;

class ColorMatchingLibrary : public testing::Test {
protected:
    ColorMatchingLibrary() : library(test::BuiltFile("lib/libZERivADU.so")) {
        const fs::path built = test::BuiltFile("share/quilset/Sample_data/Profiles");
        for (const auto& entry : fs::directory_iterator(built)) {
            fs::copy(entry.path(), sandbox.Root() / entry.path().filename());
        }
        // A second copy of the standard printer profile, which a test can overwrite while the
        // first stays intact.
        fs::copy(sandbox.Root() / printer_data::kStandardPrinterProfileName,
                 sandbox.Root() / "printer.icc");
    }

    std::string Path(std::string_view name) const { return (sandbox.Root() / name).string(); }

    ColorTransform* Init(std::string_view source, std::string_view printer, int32_t intent) {
        // The temporary path strings last only until this call returns.
        return QUILSET_CALL(library, InitColorMatching)(Path(source).c_str(), Path(printer).c_str(),
                                                        intent);
    }
    int32_t Execute(ColorTransform* transform, const Quads& in, int32_t inFormat, Quads& out) {
        // 3 is the number of quads: 12 bytes at 4 each.
        return QUILSET_CALL(library, ExecuteColorMatching)(transform, in.data(), inFormat, 3,
                                                           out.data(), kQuadCmyk);
    }
    void Release(ColorTransform* transform) {
        QUILSET_CALL(library, ReleaseColorMatching)(transform);
    }
    Quads Converted(std::string_view source, std::string_view printer, int32_t intent,
                    int32_t format = kQuadCmyk) {
        ColorTransform* transform = Init(source, printer, intent);
        // A null transform is reported but does not stop the helper, which then returns the zeros
        // that out started with.
        EXPECT_NE(transform, nullptr);
        Quads out{};
        EXPECT_EQ(Execute(transform, kPixels, format, out), 0);
        Release(transform);
        return out;
    }

    static constexpr Quads kPixels = {0, 40, 200, 10, 128, 128, 128, 0, 255, 0, 0, 0};
    // Members are destroyed in reverse order, so the library goes before the sandbox that holds
    // its profiles.
    test::Sandbox sandbox;
    host::ModuleLibrary library;
};

TEST_F(ColorMatchingLibrary, ConvertsInThePlaceOrIntoAnother) {
    const std::string_view press = printer_data::kPressProfileName;
    const std::string_view printer = printer_data::kStandardPrinterProfileName;
    ColorTransform* transform = Init(press, printer, 1);
    ASSERT_NE(transform, nullptr);
    Quads out{};
    ASSERT_EQ(Execute(transform, kPixels, kQuadCmyk, out), 0);
    EXPECT_NE(out, kPixels);
    Quads inPlace = kPixels;
    // Input and output are one buffer here, and the bytes must match those of two separate
    // buffers.
    EXPECT_EQ(QUILSET_CALL(library, ExecuteColorMatching)(transform, inPlace.data(), kQuadCmyk, 3,
                                                          inPlace.data(), kQuadCmyk),
              0);
    EXPECT_EQ(inPlace, out);

    // Quads of another kind than the transform's source are not converted.
    Quads untouched{};
    EXPECT_NE(Execute(transform, kPixels, kQuadXrgb, untouched), 0);
    EXPECT_NE(Execute(nullptr, kPixels, kQuadCmyk, untouched), 0);
    EXPECT_EQ(untouched, Quads{});
    Release(transform);
    Release(nullptr);

    EXPECT_NE(Converted(printer_data::kSrgbProfileName, printer, 0, kQuadXrgb), Quads{});
    EXPECT_EQ(Init("missing.icc", printer, 0), nullptr);
    EXPECT_EQ(Init(press, printer_data::kSrgbProfileName, 0), nullptr);  // not a printer's CMYK
    // ICC rendering intents run from 0 to 3, so 4 is refused.
    EXPECT_EQ(Init(press, printer, 4), nullptr);
}

TEST_F(ColorMatchingLibrary, ThePrintersOwnIntentIsTheHeaders) {
    const std::string_view srgb = printer_data::kSrgbProfileName;
    const std::string_view printer = printer_data::kStandardPrinterProfileName;
    // The sample printer profile gives the same bytes for its own intent as for intent 0. Two
    // failed conversions would also compare equal, but Converted reports those.
    EXPECT_EQ(Converted(srgb, printer, kIntentPrinter, kQuadXrgb),
              Converted(srgb, printer, 0, kQuadXrgb));
}

TEST_F(ColorMatchingLibrary, AChangedProfileIsReadAgain) {
    const std::string_view press = printer_data::kPressProfileName;
    const Quads before = Converted(press, "printer.icc", 1);
    // Made before the file changes and kept until the end, to be compared with the transforms made
    // later.
    ColorTransform* held = Init(press, "printer.icc", 1);
    EXPECT_EQ(Converted(press, "printer.icc", 1), before);

    printer_data::SubtractiveInks other = printer_data::PressInks();
    other.solids[0] = {40.0, 30.0, 20.0};
    // The path stays and the contents change, so a profile remembered by its name alone would
    // still give the old bytes.
    printer_data::WriteFile(Path("printer.icc"),
                            printer_data::CmykProfile({.model = other, .inverseGridPoints = 9}));
    EXPECT_NE(Converted(press, "printer.icc", 1), before);

    // A transform made before still converts as it did.
    Quads out{};
    EXPECT_EQ(Execute(held, kPixels, kQuadCmyk, out), 0);
    EXPECT_EQ(out, before);
    Release(held);
}

}  // namespace
}  // namespace quilset
