#include "printer_data/sample_profiles.h"

#include <string>

namespace quilset::printer_data {
namespace {

constexpr int kCmykProfileList = 6000;
constexpr int kStandardPrinterProfileList = 6001;
constexpr int kRgbProfileList = 6002;
constexpr int kAlternatePrinterProfileList = 6003;

SubtractiveInks PrinterInks(InkSet inkSet) {
    SubtractiveInks inks;
    inks.paper = inkSet == InkSet::kStandard ? Xyz{93.0, 96.5, 84.0} : Xyz{90.0, 93.0, 76.0};
    inks.solids = {{
        {14.0, 21.0, 60.0},  // cyan
        {38.0, 15.0, 30.0},  // magenta
        {78.0, 83.0, 6.0},   // yellow
        {1.1, 1.15, 1.0},    // black
    }};
    inks.gains = {0.75, 0.75, 0.8, 0.7};
    inks.overprint = 0.95;
    return inks;
}

std::string Name(std::string_view name) { return std::string(name); }

}  // namespace

CmykModel PrinterModel(InkSet inkSet) { return PrinterInks(inkSet); }

void WriteSampleProfiles(const PrinterFolder& folder) {
    const std::string profiles = std::string(kProfileFolderName) + '\\';
    folder.Write(profiles + Name(kSrgbProfileName), SrgbProfile());
    folder.Write(profiles + Name(kPressProfileName),
                 CmykProfile({.description = "Press CMYK", .model = PressInks()}));
    folder.Write(profiles + Name(kStandardPrinterProfileName),
                 CmykProfile({.description = "Sample printer",
                              .model = PrinterModel(InkSet::kStandard),
                              .renderingIntent = 0}));
    folder.Write(profiles + Name(kAlternatePrinterProfileName),
                 CmykProfile({.description = "Sample printer, archival inks",
                              .model = PrinterModel(InkSet::kAlternate),
                              .renderingIntent = 0}));

    // The host's default choice of printer profile is the second.
    folder.WriteStrings(kCmykProfileList, {Name(kPressProfileName)});
    folder.WriteStrings(kRgbProfileList, {Name(kSrgbProfileName)});
    folder.WriteStrings(kStandardPrinterProfileList,
                        {Name(kStandardPrinterProfileName), Name(kStandardPrinterProfileName)});
    folder.WriteStrings(kAlternatePrinterProfileList,
                        {Name(kAlternatePrinterProfileName), Name(kAlternatePrinterProfileName)});
}

}  // namespace quilset::printer_data
