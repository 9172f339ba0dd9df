#include "printer_data/ink_model.h"

#include <algorithm>
#include <cmath>

namespace quilset::printer_data {
namespace {

// A pixel fully inked by large dots.
constexpr Density kStandardInks[kInkCount] = {
    {1.30, 0.45, 0.15},  // cyan
    {0.40, 0.14, 0.05},  // light cyan
    {0.12, 1.25, 0.55},  // magenta
    {0.04, 0.38, 0.17},  // light magenta
    {0.03, 0.10, 1.05},  // yellow
    {1.55, 1.50, 1.45},  // black
    {0.45, 0.44, 0.43},  // light black
};

// Denser blacks, paler light inks.
constexpr Density kAlternateInks[kInkCount] = {
    {1.35, 0.42, 0.12}, {0.34, 0.11, 0.04}, {0.10, 1.30, 0.50}, {0.03, 0.33, 0.13},
    {0.02, 0.08, 1.10}, {1.70, 1.65, 1.60}, {0.38, 0.37, 0.36},
};

// The ink of a dot size, as a share of a large dot's.
constexpr double kDotShare[kDotSizeCount] = {0.3, 0.6, 1.0};

// All inks together may cover a pixel this many times over. The blacks alone stay below it.
constexpr double kInkLimit = 2.6;

// A tone of 0 to 1 printed with a dark and a light ink: the light ink alone in the highlights,
// giving way to the dark one towards the shadows.
struct InkPair {
    double dark;
    double light;
};

InkPair SplitTone(double tone) {
    constexpr double kLightPeak = 0.35;
    constexpr double kLightAtPeak = 0.8;
    constexpr double kLightAtEnd = 0.3;
    constexpr double kDarkStart = 0.25;
    const double light =
        tone <= kLightPeak
            ? kLightAtPeak * tone / kLightPeak
            : kLightAtPeak - (kLightAtPeak - kLightAtEnd) * (tone - kLightPeak) / (1 - kLightPeak);
    const double dark = tone <= kDarkStart ? 0 : (tone - kDarkStart) / (1 - kDarkStart);
    return {.dark = dark, .light = light};
}

uint8_t Amount(double coverage) {
    return static_cast<uint8_t>(std::lround(std::clamp(coverage, 0.0, 1.0) * 255));
}

}  // namespace

Density DotDensity(InkSet inkSet, Ink ink, DotSize size) {
    const Density& full =
        (inkSet == InkSet::kStandard ? kStandardInks : kAlternateInks)[static_cast<int>(ink)];
    const double share = kDotShare[static_cast<int>(size)];
    return {.red = full.red * share, .green = full.green * share, .blue = full.blue * share};
}

InkAmounts SeparateCmyk(InkSet /*inkSet*/, int cyan, int magenta, int yellow, int black) {
    const InkPair c = SplitTone(cyan / 255.0);
    const InkPair m = SplitTone(magenta / 255.0);
    const InkPair k = SplitTone(black / 255.0);
    std::array<double, kInkCount> coverage = {c.dark,         c.light, m.dark, m.light,
                                              yellow / 255.0, k.dark,  k.light};
    // Over the limit, the colour inks give way and the blacks stay.
    const double blacks = k.dark + k.light;
    double colors = 0;
    for (int ink = 0; ink < static_cast<int>(Ink::kBlack); ++ink) colors += coverage[ink];
    if (blacks + colors > kInkLimit) {
        const double scale = std::max(0.0, kInkLimit - blacks) / colors;
        for (int ink = 0; ink < static_cast<int>(Ink::kBlack); ++ink) coverage[ink] *= scale;
    }
    InkAmounts amounts{};
    for (int ink = 0; ink < kInkCount; ++ink) amounts[ink] = Amount(coverage[ink]);
    return amounts;
}

}  // namespace quilset::printer_data
