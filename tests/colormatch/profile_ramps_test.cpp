/*
 * Checks the curve that MatchProfileRamps derives from a source and a printer profile, chiefly
 * against one computed directly from the ink models the profiles are built from. The tests write
 * generated CMYK profiles into a sandbox and hand over their paths, a channel, an intent, a number
 * of steps and the array to fill. ModelCurve gives the independent answer by trying every printer
 * level for every source level. The refusal test damages one place of a sound profile at a time,
 * so each code can be traced to one fault.
 */
#include "colormatch/profile_ramps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "printer_data/icc_profile.h"
#include "printer_data/sample_profiles.h"
#include "support/sandbox.h"

namespace quilset {
namespace {

using namespace printer_data;
using Curve = std::array<int32_t, 256>;

// The black of both profiles: the printer's is denser, so a source black needs less of it.
SubtractiveInks SourceInks() { return PressInks(); }
SubtractiveInks DenserInks() {
    SubtractiveInks inks = PressInks();
    inks.gains[3] = 0.55;
    inks.solids[3] = {1.0, 1.05, 0.9};
    return inks;
}

// The curve that matching the inks themselves gives, level by level, in the same measure of
// distance as the module: L*, a* and b* relative to the paper, scaled to 0..1.
Curve ModelCurve(const CmykModel& source, const CmykModel& printer) {
    const auto scaled = [](const CmykModel& model, const Lab& lab) {
        // Dividing by the paper and multiplying by the D50 white turns either paper into L* 100,
        // a* 0, b* 0, or about 1, 0.502, 0.502 once scaled. One unit of L* then counts 1/100 and
        // one of a* or b* 1/255, so lightness weighs about two and a half times as much.
        const Xyz paper = LabToXyz(model({0, 0, 0, 0}));
        const Xyz xyz = LabToXyz(lab);
        const Lab relative = XyzToLab({xyz.x * kD50White.x / paper.x, xyz.y * kD50White.y / paper.y,
                                       xyz.z * kD50White.z / paper.z});
        return std::array{relative.l / 100, (relative.a + 128) / 255, (relative.b + 128) / 255};
    };
    Curve curve{};
    for (int k = 0; k < 256; ++k) {
        const auto wanted = scaled(source, source({0, 0, 0, k / 255.0}));
        double nearest = 1e9;
        for (int j = 0; j < 256; ++j) {
            const auto color = scaled(printer, printer({0, 0, 0, j / 255.0}));
            const double distance =
                std::hypot(color[0] - wanted[0], color[1] - wanted[1], color[2] - wanted[2]);
            // The strict comparison keeps the lowest printer level when several are equally near.
            // Starting at 1e9, far beyond the distances of these scaled colours, lets level 0 in
            // as the first candidate.
            if (distance < nearest) {
                nearest = distance;
                curve[k] = j;
            }
        }
    }
    return curve;
}

class ProfileRamps : public testing::Test {
protected:
    std::string Write(const std::string& name, const CmykProfileRecipe& recipe) const {
        return Write(name, CmykProfile(recipe));
    }
    std::string Write(const std::string& name, const Bytes& bytes) const {
        const auto path = sandbox.Root() / name;
        WriteFile(path, bytes);
        return path.string();
    }

    test::Sandbox sandbox;
};

TEST_F(ProfileRamps, TheBlackCurveFollowsTheInksInEveryTagForm) {
    const Curve expected = ModelCurve(SourceInks(), DenserInks());
    ASSERT_LT(expected[255], 250);  // the test means something only if the curve is not identity
    // The lut16 rows vary the number of input entries, 256, 1024 and 40, because that form stores
    // its own count; lut8 tables have a fixed 256.
    const struct {
        LutKind kind;
        ConnectionSpace connection;
        double gamma;
        bool falling;
        int inputEntries;
        size_t reliableLevels;  // 8-bit XYZ has only a few codes for the deepest shadows
    } cases[] = {
        {LutKind::kLut16, ConnectionSpace::kLab, 1.0, false, 256, 256},
        {LutKind::kLut16, ConnectionSpace::kXyz, 2.0, false, 1024, 256},
        {LutKind::kLut8, ConnectionSpace::kLab, 2.0, true, 256, 256},
        {LutKind::kLut8, ConnectionSpace::kXyz, 1.0, false, 256, 128},
        {LutKind::kLut16, ConnectionSpace::kLab, 1.5, true, 40, 256},
    };
    for (const auto& [kind, connection, gamma, falling, inputEntries, reliableLevels] : cases) {
        SCOPED_TRACE(testing::Message() << "lut" << (kind == LutKind::kLut8 ? 8 : 16)
                                        << (connection == ConnectionSpace::kLab ? " Lab" : " XYZ")
                                        << " gamma " << gamma << (falling ? " falling" : ""));
        const CmykProfileRecipe sourceRecipe{.model = SourceInks(),
                                             .kind = kind,
                                             .connection = connection,
                                             .gridPoints = 17,
                                             .inputGamma = gamma,
                                             .fallingBlack = falling,
                                             .inputEntries = inputEntries,
                                             .printable = false};
        // Source and printer of different forms: only the colours count.
        CmykProfileRecipe printerRecipe = sourceRecipe;
        printerRecipe.model = DenserInks();
        printerRecipe.fallingBlack = !falling;
        const std::string source = Write("source.icc", sourceRecipe);
        const std::string printer = Write("printer.icc", printerRecipe);

        Curve curve{};
        // Channel 0 is black in this call, though black is the fourth ink inside the profile.
        ASSERT_EQ(MatchProfileRamps(source, printer, 0, 1, 256, curve), RampStatus::kOk);
        const auto reliable = std::span(curve).first(reliableLevels);
        EXPECT_TRUE(std::ranges::is_sorted(reliable));
        for (size_t k = 0; k < reliable.size(); ++k) {
            // With 17 grid points a cell spans about 16 of the 256 levels, and values between are
            // interpolated; four levels leave room for that and for rounding.
            EXPECT_NEAR(curve[k], expected[k], 4) << "level " << k;
        }

        // Matching a profile with itself must give the identity at all 256 levels, even in the row
        // that relies on only 128 above, because both sides carry the same rounding.
        Curve same{};
        ASSERT_EQ(MatchProfileRamps(source, source, 0, 1, 256, same), RampStatus::kOk);
        for (int k = 0; k < 256; ++k) EXPECT_NEAR(same[k], k, 1) << "level " << k;
    }
}

TEST_F(ProfileRamps, TheIntentChoosesTheTag) {
    SubtractiveInks lighter = DenserInks();
    lighter.solids[3] = {6.0, 6.2, 5.5};
    const std::string source = Write("source.icc", {.model = SourceInks(), .printable = false});
    const auto printerWithIntent = [&](int intent) {
        // renderingIntent is the profile's own, which counts only when the caller passes
        // kIntentPrinter; the number in the file name keeps the two printers apart.
        return Write("printer" + std::to_string(intent) + ".icc", {.model = DenserInks(),
                                                                   .saturationModel = lighter,
                                                                   .renderingIntent = intent,
                                                                   .printable = false});
    };
    const auto curveOf = [&](const std::string& printer, int32_t intent) {
        Curve curve{};
        EXPECT_EQ(MatchProfileRamps(source, printer, 0, intent, 256, curve), RampStatus::kOk);
        return curve;
    };
    const std::string printer = printerWithIntent(0);
    const Curve colorimetric = curveOf(printer, 1);
    const Curve saturation = curveOf(printer, 2);
    // Without this difference the equalities below would hold whichever tag was read.
    EXPECT_NE(colorimetric, saturation);
    EXPECT_EQ(curveOf(printer, 0), colorimetric);
    EXPECT_EQ(curveOf(printer, 3), colorimetric);
    EXPECT_EQ(curveOf(printer, kIntentPrinter), colorimetric);
    EXPECT_EQ(curveOf(printerWithIntent(2), kIntentPrinter), saturation);
}

TEST_F(ProfileRamps, AFaultyProfileIsRefusedWithItsCodeAndChangesNothing) {
    const Bytes sound = CmykProfile({.model = SourceInks(), .gridPoints = 5, .printable = false});
    const std::string good = Write("good.icc", sound);
    constexpr size_t kFirstTag = 132;  // desc, wtpt, cprt, then A2B0
    // A tag entry is 12 bytes: signature, offset, size. The header takes 128 and the tag count 4,
    // so the entry of A2B0 is at 132 + 36 = 168 and its offset field at 172 to 175, high byte
    // first.
    constexpr size_t kLutTag = kFirstTag + 3 * 12;
    const size_t lutOffset = size_t{sound[kLutTag + 4]} << 24 | size_t{sound[kLutTag + 5]} << 16 |
                             size_t{sound[kLutTag + 6]} << 8 | sound[kLutTag + 7];
    // Overwrites in place, so the offsets of everything else still hold. A plain literal ends at
    // its first zero byte, hence std::string with a length where zeros are written.
    const auto patched = [&](size_t offset, std::string_view bytes) {
        Bytes copy = sound;
        std::ranges::copy(bytes, copy.begin() + static_cast<ptrdiff_t>(offset));
        return copy;
    };
    const auto cut = [&](size_t size) { return Bytes(sound.begin(), sound.begin() + size); };

    // Bytes 16 and 20 hold the colour and connection spaces, 128 the tag count. Inside the lut
    // tag, 8, 9 and 10 hold inputs, outputs and grid points, 48 the input entries, and the tables
    // start at 52. Three tables of 256 two-byte entries, 3 * 512 bytes, come before black's, which
    // the last row makes flat. Cutting 300 bytes off the end leaves the tag header whole, so that
    // fault shows only when the tables are read.
    const struct {
        std::string_view what;
        Bytes profile;
        RampStatus printerCode;  // the source's is ten less
    } cases[] = {
        {"RGB data", patched(16, "RGB "), RampStatus::kPrinterNotCmyk},
        {"Luv connection", patched(20, "Luv "), RampStatus::kPrinterBadConnectionSpace},
        {"no tags", patched(128, std::string(4, '\0')), RampStatus::kPrinterNoTags},
        {"a tag of size 0", patched(kFirstTag + 8, std::string(4, '\0')),
         RampStatus::kPrinterBadTagTable},
        {"a tag table past the end", patched(128, "\x7f\0\0\0"), RampStatus::kPrinterBadTagTable},
        {"no A2B tags", patched(kLutTag, "B2A0"), RampStatus::kPrinterTagMissing},
        {"another tag type", patched(lutOffset, "mAB "), RampStatus::kPrinterBadLutTag},
        {"three inputs", patched(lutOffset + 8, "\x03"), RampStatus::kPrinterBadLutTag},
        {"four outputs", patched(lutOffset + 9, "\x04"), RampStatus::kPrinterBadLutTag},
        {"one grid point", patched(lutOffset + 10, "\x01"), RampStatus::kPrinterBadLutTag},
        {"one input entry", patched(lutOffset + 48, std::string("\0\x01", 2)),
         RampStatus::kPrinterBadLutTag},
        {"a cut tag header", cut(lutOffset + 20), RampStatus::kPrinterBadLutTag},
        {"cut tables", cut(sound.size() - 300), RampStatus::kPrinterBadRamp},
        {"a constant input table", patched(lutOffset + 52 + 3 * 512, std::string(512, '\x10')),
         RampStatus::kPrinterBadRamp},
    };
    for (const auto& [what, profile, printerCode] : cases) {
        const std::string faulty = Write("faulty.icc", profile);
        Curve curve{};
        // Filled with 7 so that a write before a refusal shows.
        curve.fill(7);
        EXPECT_EQ(MatchProfileRamps(good, faulty, 0, 0, 256, curve), printerCode) << what;
        EXPECT_EQ(MatchProfileRamps(faulty, good, 0, 0, 256, curve),
                  static_cast<RampStatus>(static_cast<int32_t>(printerCode) - 10))
            << what;
        EXPECT_EQ(std::ranges::count(curve, 7), 256) << what;
    }

    Curve curve{};
    // Both profiles are good here, so the code can only come from the argument: channels run from
    // 0 to 3, and one step makes no ramp.
    EXPECT_EQ(MatchProfileRamps(good, good, 4, 0, 256, curve), RampStatus::kBadChannel);
    EXPECT_EQ(MatchProfileRamps(good, good, 0, 0, 1, curve), RampStatus::kBadSteps);
    EXPECT_EQ(MatchProfileRamps(good, "", 0, 0, 256, curve), RampStatus::kPrinterUnreadable);
    EXPECT_EQ(MatchProfileRamps("missing.icc", good, 0, 0, 256, curve),
              RampStatus::kSourceUnreadable);
    EXPECT_EQ(MatchProfileRamps(good, good, 0, 4, 256, curve), RampStatus::kBadIntent);
    // Byte 67 is the low byte of the header's rendering intent. The bad 7 matters only when the
    // profile's own intent is asked for; an explicit 0 works.
    const std::string ownIntent7 = Write("intent7.icc", patched(67, "\x07"));
    EXPECT_EQ(MatchProfileRamps(good, ownIntent7, 0, kIntentPrinter, 256, curve),
              RampStatus::kBadIntent);
    EXPECT_EQ(MatchProfileRamps(good, ownIntent7, 0, 0, 256, curve), RampStatus::kOk);
}

TEST_F(ProfileRamps, FewerStepsScaleTheCurve) {
    const std::string source = Write("source.icc", {.model = SourceInks(), .printable = false});
    std::array<int32_t, 16> curve{};
    ASSERT_EQ(MatchProfileRamps(source, source, 0, 0, 16, curve), RampStatus::kOk);
    // Both axes shrink with the steps: level 15 maps to about 15, not 255.
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(curve[k], k, 1) << k;
}

}  // namespace
}  // namespace quilset
