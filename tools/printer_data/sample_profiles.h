// The sample printer's ICC profiles, and the lists through which the module finds them.
#pragma once

#include "printer_data/icc_profile.h"
#include "printer_data/ink_model.h"
#include "printer_data/printer_folder.h"

namespace quilset::printer_data {

// File names in the profile folder, each the first of its list.
constexpr std::string_view kSrgbProfileName = "sRGB.icc";
constexpr std::string_view kPressProfileName = "PressCMYK.icc";
constexpr std::string_view kStandardPrinterProfileName = "SamplePrinter.icc";
constexpr std::string_view kAlternatePrinterProfileName = "SamplePrinterArchival.icc";

// The colour of a pixel of these optical densities in the red, green and blue thirds of the
// spectrum, on white paper.
Xyz PrintedColor(const Density& density);

// The printer's CMYK as it prints it, for each ink set: separated into the seven inks, which
// then darken the paper.
CmykModel PrinterModel(InkSet inkSet);

void WriteSampleProfiles(const PrinterFolder& folder);

}  // namespace quilset::printer_data
