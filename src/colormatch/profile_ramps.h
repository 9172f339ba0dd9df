// The black curve: how the black of a CMYK source profile maps onto the printer's black. For each
// level of one ink printed alone under the source profile, the level of the same ink alone under
// the printer profile whose colour comes nearest.
//
// The profiles are read here, not by the colour-matching library: only the header, the tag table
// and, of one lut8 ("mft1") or lut16 ("mft2") A2B tag, one input table, the row of the lookup
// table along that ink and three output tables.
#pragma once

#include <quilset/color_matching.h>

#include <cstdint>
#include <span>
#include <string_view>

namespace quilset {

// A code names the profile that failed: 1x the source, 2x the printer.
enum class [[nodiscard]] RampStatus : int32_t{
    kOk = 0,
    kBadChannel = 1,
    kBadIntent = 2,  // also: the printer profile's own intent is not one of the four
    kBadSteps = 3,

    kSourceUnreadable = 10,
    kSourceNotCmyk = 11,
    kSourceBadConnectionSpace = 12,  // neither "XYZ " nor "Lab "
    kSourceTagMissing = 13,
    kSourceNoTags = 14,
    kSourceBadTagTable = 15,
    kSourceBadLutTag = 16,  // wrong type, counts of zero, or not four inputs to three outputs
    kSourceBadRamp = 17,    // the tables run past the file's end, or the ink changes nothing

    kPrinterUnreadable = 20,
    kPrinterNotCmyk = 21,
    kPrinterBadConnectionSpace = 22,
    kPrinterTagMissing = 23,
    kPrinterNoTags = 24,
    kPrinterBadTagTable = 25,
    kPrinterBadLutTag = 26,
    kPrinterBadRamp = 27,

    kResampleOutOfMemory = 30,  // for the printer's ramp at the source's levels
    kOutOfMemory = 100,         // for the tag table, a tag header or the work tables
};

// The inks, counted from the last input of the profile: kBlack is the fourth.
enum class RampChannel : int32_t { kBlack = 0, kYellow = 1, kMagenta = 2, kCyan = 3 };

// Writes out[0 .. steps - 1], levels from 0 to steps - 1, only when it succeeds. Channel is 0 to
// 3 and intent 0 to 3, or kIntentPrinter for the printer profile's own; steps is at least 2 and
// at most the size of out.
RampStatus MatchProfileRamps(std::string_view sourcePath, std::string_view printerPath,
                             int32_t channel, int32_t intent, int32_t steps,
                             std::span<int32_t> out);

}  // namespace quilset
