// The sample printer's ICC profiles, and the lists through which the module finds them.
#pragma once

#include "printer_data/icc_profile.h"
#include "printer_data/printer_folder.h"

namespace quilset::printer_data {

// File names in the profile folder, each the first of its list.
constexpr std::string_view kSrgbProfileName = "sRGB.icc";
constexpr std::string_view kPressProfileName = "PressCMYK.icc";
constexpr std::string_view kStandardPrinterProfileName = "SamplePrinter.icc";
constexpr std::string_view kAlternatePrinterProfileName = "SamplePrinterArchival.icc";

// The inks of the printer's CMYK as it prints them, for each ink set.
CmykModel PrinterModel(InkSet inkSet);

void WriteSampleProfiles(const PrinterFolder& folder);

}  // namespace quilset::printer_data
