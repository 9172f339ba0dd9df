/*
 * Turns the dot planes of a printed page into sRGB pixels. Both drawing functions let InksOf pair
 * the planes with the densities of their inks, have a DensityLine sum these over one line of dots,
 * read the sum back as reflected light and pass it to Encode. DrawPage averages the light of the
 * dots under a pixel, while DrawDots enlarges each dot to a square. The average is taken of linear
 * light, so Encode has to come last.
 */
#include "preview/picture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "printer_data/ink_model.h"

namespace quilset::preview {
namespace {

using printer_data::DotSize;
using printer_data::Ink;

// The printer's colour codes: bits 0 to 2 name the colour, bit 4 its light ink.
const std::map<ColorId, Ink> kInkOfColor = {
    {0x00, Ink::kBlack},     {0x01, Ink::kMagenta},    {0x02, Ink::kCyan},
    {0x04, Ink::kYellow},    {0x10, Ink::kLightBlack}, {0x11, Ink::kLightMagenta},
    {0x12, Ink::kLightCyan},
};

// The densities that one ink's dot codes add, by code; code 0 is no dot.
using CodeDensities = std::array<printer_data::Density, 4>;

CodeDensities DensitiesOf(const PaperView& view, Ink ink) {
    CodeDensities densities{};
    if (view.bitsPerDot == 1) {
        densities[1] = DotDensity(view.inkSet, ink, DotSize::kLarge);
        return densities;
    }
    // Codes 1 to 3 are the small, medium and large dot.
    for (int code = 1; code <= 3; ++code) {
        // The cast needs the enumerators of DotSize to run small, medium, large from 0, so that
        // code 3 gives the large dot.
        densities[code] = DotDensity(view.inkSet, ink, static_cast<DotSize>(code - 1));
    }
    return densities;
}

struct PlaneInk {
    // Points into the page given to InksOf, so the page must outlive the list.
    const DotPlane* plane;
    CodeDensities densities;
};

std::vector<PlaneInk> InksOf(const Page& page, const PaperView& view) {
    std::vector<PlaneInk> inks;
    // Planes are counted here, not dots: a second plane whose rows are all blank still makes this
    // a colour page.
    const bool gray = view.grayWhenOneColor && page.planes.size() == 1;
    for (const auto& [color, plane] : page.planes) {
        const auto ink = kInkOfColor.find(color);
        // On a gray page any colour code prints as black. Otherwise a plane whose code is not in
        // kInkOfColor is left out of the picture.
        if (!gray && ink == kInkOfColor.end()) continue;
        inks.push_back({&plane, DensitiesOf(view, gray ? Ink::kBlack : ink->second)});
    }
    return inks;
}

// Red, green and blue densities along one line of dots.
class DensityLine {
public:
    explicit DensityLine(int64_t width) : values_(size_t(width) * 3) {}

    // Clears the last line first, so one object serves line after line. Densities on the same spot
    // add up, which multiplies the reflectances: 0.3 and 0.7 make 1.0, for which Reflectance gives
    // 0.1.
    void Add(const std::vector<PlaneInk>& inks, int64_t line, int64_t left) {
        std::ranges::fill(values_, 0.0F);
        const auto width = static_cast<int64_t>(values_.size() / 3);
        for (const PlaneInk& ink : inks) {
            const auto& lines = ink.plane->Lines();
            const auto found = lines.find(line);
            if (found == lines.end()) continue;
            const std::vector<uint8_t>& codes = found->second;
            // A row ends at its last fired dot, so it may be shorter than the width. If left lies
            // past its end, the result is negative and the loop does not run.
            const int64_t end = std::min<int64_t>(std::ssize(codes) - left, width);
            for (int64_t x = 0; x < end; ++x) {
                const uint8_t code = codes[left + x];
                if (code == 0) continue;
                const auto& density = ink.densities[code & 3];
                values_[x * 3] += static_cast<float>(density.red);
                values_[x * 3 + 1] += static_cast<float>(density.green);
                values_[x * 3 + 2] += static_cast<float>(density.blue);
            }
        }
    }

    // The light that the paper reflects there, 0 to 1.
    float Reflectance(int64_t x, int channel) const {
        return std::pow(10.0F, -values_[x * 3 + channel]);
    }

private:
    std::vector<float> values_;
};

// Applies the sRGB curve, with its straight piece near black. A density of 1.0 reflects 0.1, which
// encodes to 0.349 and the byte 89.
uint8_t Encode(double linear) {
    const double encoded =
        linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return static_cast<uint8_t>(std::lround(std::clamp(encoded, 0.0, 1.0) * 255));
}

// One past the last column or line that holds a dot, so that it can serve as a size; 0 for a page
// without dots.
int64_t Extent(const Page& page, bool across) {
    int64_t extent = 0;
    for (const auto& [color, plane] : page.planes) {
        for (const auto& [line, codes] : plane.Lines()) {
            extent = std::max(extent, across ? std::ssize(codes) : line + 1);
        }
    }
    return extent;
}

}  // namespace

Picture DrawPage(const Page& page, const PaperView& view, int dpi) {
    const int64_t widthDots = view.widthDots > 0 ? view.widthDots : Extent(page, true);
    const int64_t lengthDots = view.lengthDots > 0 ? view.lengthDots : Extent(page, false);
    Picture picture;
    // A page without dots still gets one pixel, which stays white because no dot is counted for
    // it.
    picture.width = std::max(1, static_cast<int>(widthDots * dpi / view.hRes));
    picture.height = std::max(1, static_cast<int>(lengthDots * dpi / view.vRes));
    picture.rgb.assign(size_t(picture.width) * picture.height * 3, 0);

    const std::vector<PlaneInk> inks = InksOf(page, view);
    DensityLine dots(widthDots);
    std::vector<double> sums(size_t(picture.width) * 3);
    std::vector<int> counts(picture.width);
    for (int y = 0; y < picture.height; ++y) {
        std::ranges::fill(sums, 0.0);
        std::ranges::fill(counts, 0);
        const int64_t first = int64_t{y} * view.vRes / dpi;
        const int64_t last = std::max(first + 1, int64_t{y + 1} * view.vRes / dpi);
        for (int64_t line = first; line < last; ++line) {
            dots.Add(inks, line, 0);
            for (int64_t x = 0; x < widthDots; ++x) {
                // The picture's width was rounded down, so the last dots can map past it: of 725
                // dots at 720 an inch and 100 dpi, dots 720 to 724 give pixel 100 and are counted
                // in pixel 99.
                const auto pixel = std::min<int64_t>(x * dpi / view.hRes, picture.width - 1);
                for (int c = 0; c < 3; ++c) sums[pixel * 3 + c] += dots.Reflectance(x, c);
                ++counts[pixel];
            }
        }
        for (int x = 0; x < picture.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                const double linear = counts[x] > 0 ? sums[x * 3 + c] / counts[x] : 1.0;
                picture.rgb[(size_t(y) * picture.width + x) * 3 + c] = Encode(linear);
            }
        }
    }
    return picture;
}

Picture DrawDots(const Page& page, const PaperView& view, int64_t left, int64_t top, int width,
                 int height, int zoom) {
    Picture picture;
    picture.width = width * zoom;
    picture.height = height * zoom;
    picture.rgb.assign(size_t(picture.width) * picture.height * 3, 0);
    const std::vector<PlaneInk> inks = InksOf(page, view);
    DensityLine dots(width);
    for (int y = 0; y < height; ++y) {
        dots.Add(inks, top + y, left);
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                const uint8_t value = Encode(dots.Reflectance(x, c));
                for (int dy = 0; dy < zoom; ++dy) {
                    for (int dx = 0; dx < zoom; ++dx) {
                        // With a zoom of 4, the dot at x 2, y 1 fills pixel columns 8 to 11 of
                        // rows 4 to 7.
                        const size_t at = (size_t(y * zoom + dy) * picture.width + x * zoom + dx);
                        picture.rgb[at * 3 + c] = value;
                    }
                }
            }
        }
    }
    return picture;
}

}  // namespace quilset::preview
