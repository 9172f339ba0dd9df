/*
 * Writes four ICC profiles and the string lists that name them. The two printer profiles come from
 * PrinterModel, which sends a CMYK colour through the ink separation, adds up the optical
 * densities of the inks and converts the light left over to Lab. The press profile uses the
 * PressInks model instead.
 */
#include "printer_data/sample_profiles.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "printer_data/sample_media.h"

namespace quilset::printer_data {
namespace {

constexpr int kCmykProfileList = 6000;
constexpr int kStandardPrinterProfileList = 6001;
constexpr int kRgbProfileList = 6002;
constexpr int kAlternatePrinterProfileList = 6003;

}  // namespace

// A density of 0 lets all light through, 0.3 about half and 1 a tenth. Without ink all three
// shares are 1 and the coefficients add up to about 96.42, 100 and 82.52.
Xyz PrintedColor(const Density& density) {
    // Linear RGB to XYZ, adapted to D50: white paper is the D50 white.
    const double r = std::pow(10.0, -density.red);
    const double g = std::pow(10.0, -density.green);
    const double b = std::pow(10.0, -density.blue);
    return {100 * (0.4360747 * r + 0.3850649 * g + 0.1430804 * b),
            100 * (0.2225045 * r + 0.7168786 * g + 0.0606169 * b),
            100 * (0.0139322 * r + 0.0971045 * g + 0.7141733 * b)};
}

CmykModel PrinterModel(InkSet inkSet) {
    // The ink set is captured by value, since the model is called after this function has
    // returned.
    return [inkSet](const CmykAmounts& cmyk) {
        // Clamping keeps the level within 0 to 255 even if a caller strays outside 0 to 1; an
        // amount of 0.5 becomes 128.
        const auto level = [](double amount) {
            return static_cast<int>(std::lround(std::clamp(amount, 0.0, 1.0) * 255));
        };
        const InkAmounts amounts =
            SeparateCmyk(inkSet, level(cmyk[0]), level(cmyk[1]), level(cmyk[2]), level(cmyk[3]));
        Density total;
        // Densities add where light multiplies: two inks of density 0.5 make 1.0, a tenth of the
        // light. Every ink is weighed by its large-dot density, whatever dot sizes a medium prints
        // with.
        for (int ink = 0; ink < kInkCount; ++ink) {
            const Density full = DotDensity(inkSet, static_cast<Ink>(ink), DotSize::kLarge);
            const double coverage = amounts[ink] / 255.0;
            total.red += full.red * coverage;
            total.green += full.green * coverage;
            total.blue += full.blue * coverage;
        }
        return XyzToLab(PrintedColor(total));
    };
}

void WriteSampleProfiles(const PrinterFolder& folder) {
    const std::string profiles = std::string(kProfileFolderName) + '\\';
    folder.Write(profiles + std::string(kSrgbProfileName), SrgbProfile());
    folder.Write(profiles + std::string(kPressProfileName),
                 CmykProfile({.description = "Press CMYK", .model = PressInks()}));
    folder.Write(profiles + std::string(kStandardPrinterProfileName),
                 CmykProfile({.description = "Sample printer",
                              .model = PrinterModel(InkSet::kStandard),
                              .renderingIntent = 0}));
    folder.Write(profiles + std::string(kAlternatePrinterProfileName),
                 CmykProfile({.description = "Sample printer, archival inks",
                              .model = PrinterModel(InkSet::kAlternate),
                              .renderingIntent = 0}));

    folder.WriteStrings(kCmykProfileList, {std::string(kPressProfileName)});
    folder.WriteStrings(kRgbProfileList, {std::string(kSrgbProfileName)});
    // The printer's profile is chosen by the media (its row + 1), and by default the second.
    const auto forEveryMedia = [](InkSet inkSet, std::string_view name) {
        // At least two entries, so that the default one exists however short the media list is.
        // All entries carry the same name, so each medium of an ink set leads to the same profile.
        const size_t count = std::max<size_t>(2, MediaOf(inkSet).size());
        return std::vector<std::string>(count, std::string(name));
    };
    folder.WriteStrings(kStandardPrinterProfileList,
                        forEveryMedia(InkSet::kStandard, kStandardPrinterProfileName));
    folder.WriteStrings(kAlternatePrinterProfileList,
                        forEveryMedia(InkSet::kAlternate, kAlternatePrinterProfileName));
}

}  // namespace quilset::printer_data
