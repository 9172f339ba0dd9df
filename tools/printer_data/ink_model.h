// A small model of the sample printer's inks, shared by the colour tables, the virtual printer's
// picture and the printer's colour profile.
//
// A dot darkens the pixel it lands on: it adds its optical density (the decimal logarithm of the
// light it takes away) in the red, green and blue thirds of the spectrum. Dots on one pixel add
// up, so the pixel reflects 10^-(sum of their densities) of each third.
#pragma once

#include <array>
#include <cstdint>

#include "printer_data/printer_folder.h"

namespace quilset::printer_data {

// In the order of the colour table's channels.
enum class Ink { kCyan, kLightCyan, kMagenta, kLightMagenta, kYellow, kBlack, kLightBlack };
constexpr int kInkCount = 7;

enum class DotSize { kSmall, kMedium, kLarge };
constexpr int kDotSizeCount = 3;

struct Density {
    double red = 0;
    double green = 0;
    double blue = 0;
};

// What one dot adds to the pixel it lands on.
Density DotDensity(InkSet inkSet, Ink ink, DotSize size);

// The colour table's channels, one byte each: 0 no ink, 255 a pixel fully inked by large dots.
// The eighth channel is unused.
constexpr int kTableChannels = 8;
using InkAmounts = std::array<uint8_t, kTableChannels>;

// How much of each ink prints a pixel of these inputs (0 no ink, 255 full).
InkAmounts SeparateCmyk(InkSet inkSet, int cyan, int magenta, int yellow, int black);

}  // namespace quilset::printer_data
