/*
 * Produces the rows of a page raster from one of two sources. A file is decoded whole into memory
 * and then wrapped in a class that scales it as rows are asked for, while the test page stores no
 * pixels and computes each one from its position. Callers see both through one interface: they ask
 * for the kind of samples, size a buffer to match and have it filled for row y. Neither source
 * changes while it is read, so rows may be asked for in any order, and again for a further page.
 */
#include "host/page_source.h"

#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quilset::host {
namespace {

constexpr uint8_t kWhite = 255;

// Works in libpng's two steps: the header first, for the size and whether there is colour, then
// the pixels in a format chosen here. Palettes, 16-bit samples and transparency all come out as
// plain 8-bit gray or RGB.
Picture ReadPng(const std::filesystem::path& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        throw std::runtime_error(path.string() + " is not a PNG picture that can be read");
    }
    const bool color = (image.format & PNG_FORMAT_FLAG_COLOR) != 0;
    // Has to be set before the buffer is sized, since PNG_IMAGE_SIZE works from it: 10 x 10 pixels
    // take 300 bytes as RGB but 100 as gray.
    image.format = color ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;

    Picture picture{static_cast<int>(image.width),
                    static_cast<int>(image.height),
                    color ? Samples::kRgb : Samples::kGray,
                    {}};
    picture.pixels.resize(PNG_IMAGE_SIZE(image));
    // The chosen formats have no alpha, so libpng needs a colour to blend see-through pixels with.
    const png_color white{kWhite, kWhite, kWhite};
    if (png_image_finish_read(&image, &white, picture.pixels.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        throw std::runtime_error(path.string() + " is damaged: " + image.message);
    }
    return picture;
}

Picture ReadCmykTiff(const std::filesystem::path& path) {
    // With null handlers libtiff prints nothing of its own, and the exceptions below are the only
    // report. The handlers hold for the whole process, not just for this file.
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    // The deleter closes the file on every way out, the throws below included. It is not called
    // for a null pointer.
    const std::unique_ptr<TIFF, decltype(&TIFFClose)> file(TIFFOpen(path.c_str(), "r"), TIFFClose);
    if (!file) throw std::runtime_error(path.string() + " is not a TIFF picture that can be read");

    uint32_t width = 0;
    uint32_t height = 0;
    uint16_t photometric = 0;
    uint16_t channels = 0;
    uint16_t bits = 0;
    uint16_t planar = PLANARCONFIG_CONTIG;
    // TIFFGetField leaves its variable alone when the tag is missing, so the zeros above make such
    // a file fail the check below. The defaulted calls fill in the standard's value instead, such
    // as one sample a pixel, which fails it too.
    TIFFGetField(file.get(), TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(file.get(), TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(file.get(), TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(file.get(), TIFFTAG_SAMPLESPERPIXEL, &channels);
    TIFFGetFieldDefaulted(file.get(), TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(file.get(), TIFFTAG_PLANARCONFIG, &planar);
    // Past this check a scanline is exactly width x 4 bytes, which the row buffer below relies on.
    // An empty picture is refused here because the scaling later divides by its width and height.
    if (photometric != PHOTOMETRIC_SEPARATED || channels != ChannelsOf(Samples::kCmyk) ||
        bits != 8 || planar != PLANARCONFIG_CONTIG || width == 0 || height == 0) {
        throw std::runtime_error(path.string() +
                                 " is not a CMYK TIFF of 8 bits a sample in one plane");
    }

    Picture picture{static_cast<int>(width), static_cast<int>(height), Samples::kCmyk, {}};
    const size_t rowBytes = size_t{width} * ChannelsOf(Samples::kCmyk);
    picture.pixels.resize(rowBytes * height);
    for (uint32_t row = 0; row < height; ++row) {
        // Each row is decoded straight into its place, in rising order, because libtiff unpacks
        // compressed strips from front to back.
        if (TIFFReadScanline(file.get(), picture.pixels.data() + row * rowBytes, row) < 0) {
            throw std::runtime_error(path.string() + " is damaged at row " + std::to_string(row));
        }
    }
    return picture;
}

// Bilinear, with the picture's own border repeated.
class FittedPicture : public PageSource {
public:
    // The smaller of the two ratios lets the whole picture fit, and the rest is split evenly on
    // both sides. A 100 x 50 picture on a 400 x 400 page gets scale 4 (of 4 and 8), left 0 and top
    // (400 - 200) / 2 = 100. The members are read in the order of their declaration: picture_
    // before scale_, and scale_ before left_ and top_.
    FittedPicture(Picture picture, int width, int height)
        : picture_(std::move(picture)),
          scale_(std::min(double(width) / picture_.width, double(height) / picture_.height)),
          left_((width - picture_.width * scale_) / 2),
          top_((height - picture_.height * scale_) / 2) {}

    Samples Kind() const override { return picture_.samples; }

    void ReadLine(int y, std::span<uint8_t> line) const override {
        const int channels = ChannelsOf(picture_.samples);
        // The line is blanked first, so that everything the picture doesn't reach is paper. Paper
        // is 0 for CMYK, where samples count ink, and 255 for gray and RGB.
        const uint8_t blank = picture_.samples == Samples::kCmyk ? 0 : kWhite;
        std::ranges::fill(line, blank);

        // Maps the centre of the page's pixel to the picture, where sample n has its centre at n.
        // With scale 4 and top 100, row 299 gives 199.5 / 4 - 0.5 = 49.375.
        const double sourceY = (y + 0.5 - top_) / scale_ - 0.5;
        // The picture reaches half a sample beyond its outermost centres. In the example above
        // rows 100 to 299 pass and the others stay blank.
        if (sourceY < -0.5 || sourceY > picture_.height - 0.5) return;
        const auto [y0, y1, fy] = Neighbours(sourceY, picture_.height);
        const int pixels = static_cast<int>(line.size()) / channels;
        for (int x = 0; x < pixels; ++x) {
            const double sourceX = (x + 0.5 - left_) / scale_ - 0.5;
            if (sourceX < -0.5 || sourceX > picture_.width - 0.5) continue;
            const auto [x0, x1, fx] = Neighbours(sourceX, picture_.width);
            for (int c = 0; c < channels; ++c) {
                const double top = Mix(Sample(x0, y0, c), Sample(x1, y0, c), fx);
                const double bottom = Mix(Sample(x0, y1, c), Sample(x1, y1, c), fx);
                // Mixing stays between the four samples, so the rounded result fits a byte.
                line[x * channels + c] = static_cast<uint8_t>(std::lround(Mix(top, bottom, fy)));
            }
        }
    }

private:
    struct Span {
        int first, second;
        double weight;  // of the second
    };

    // Finds the two samples around a position and how far it lies towards the second: 2.25 gives
    // 2, 3 and 0.25. Beyond the last centre both are the last sample, so 49.375 of 50 gives 49
    // twice and the weight no longer matters.
    static Span Neighbours(double position, int size) {
        const double floor = std::floor(position);
        const int first = std::clamp(static_cast<int>(floor), 0, size - 1);
        const int second = std::min(first + 1, size - 1);
        return {first, second, std::clamp(position - floor, 0.0, 1.0)};
    }

    static double Mix(double a, double b, double weight) { return a + (b - a) * weight; }

    double Sample(int x, int y, int channel) const {
        const int channels = ChannelsOf(picture_.samples);
        // The index is computed as size_t, since the sample count of a large picture can exceed an
        // int.
        return picture_.pixels[(size_t(y) * picture_.width + x) * channels + channel];
    }

    // These four are initialised from top to bottom, and the constructor depends on that order.
    Picture picture_;
    double scale_;
    double left_;
    double top_;
};

// Capital letters, digits and a few signs, 5 x 7, a row of five bits to a line.
struct Glyph {
    char character;
    std::array<uint8_t, 7> rows;
};

// clang-format off
constexpr Glyph kFont[] = {
    {'A', {14, 17, 17, 31, 17, 17, 17}}, {'B', {30, 17, 17, 30, 17, 17, 30}},
    {'C', {14, 17, 16, 16, 16, 17, 14}}, {'D', {30, 17, 17, 17, 17, 17, 30}},
    {'E', {31, 16, 16, 30, 16, 16, 31}}, {'F', {31, 16, 16, 30, 16, 16, 16}},
    {'G', {14, 17, 16, 23, 17, 17, 15}}, {'H', {17, 17, 17, 31, 17, 17, 17}},
    {'I', {14, 4, 4, 4, 4, 4, 14}},      {'J', {7, 2, 2, 2, 2, 18, 12}},
    {'K', {17, 18, 20, 24, 20, 18, 17}}, {'L', {16, 16, 16, 16, 16, 16, 31}},
    {'M', {17, 27, 21, 21, 17, 17, 17}}, {'N', {17, 17, 25, 21, 19, 17, 17}},
    {'O', {14, 17, 17, 17, 17, 17, 14}}, {'P', {30, 17, 17, 30, 16, 16, 16}},
    {'Q', {14, 17, 17, 17, 21, 18, 13}}, {'R', {30, 17, 17, 30, 20, 18, 17}},
    {'S', {15, 16, 16, 14, 1, 1, 30}},   {'T', {31, 4, 4, 4, 4, 4, 4}},
    {'U', {17, 17, 17, 17, 17, 17, 14}}, {'V', {17, 17, 17, 17, 17, 10, 4}},
    {'W', {17, 17, 17, 21, 21, 21, 10}}, {'X', {17, 17, 10, 4, 10, 17, 17}},
    {'Y', {17, 17, 10, 4, 4, 4, 4}},     {'Z', {31, 1, 2, 4, 8, 16, 31}},
    {'0', {14, 17, 19, 21, 25, 17, 14}}, {'1', {4, 12, 4, 4, 4, 4, 14}},
    {'2', {14, 17, 1, 2, 4, 8, 31}},     {'3', {30, 1, 1, 14, 1, 1, 30}},
    {'4', {2, 6, 10, 18, 31, 2, 2}},     {'5', {31, 16, 30, 1, 1, 17, 14}},
    {'6', {6, 8, 16, 30, 17, 17, 14}},   {'7', {31, 1, 2, 4, 8, 8, 8}},
    {'8', {14, 17, 17, 14, 17, 17, 14}}, {'9', {14, 17, 17, 15, 1, 2, 12}},
    {'%', {24, 25, 2, 4, 8, 19, 3}},     {'-', {0, 0, 0, 31, 0, 0, 0}},
    {'.', {0, 0, 0, 0, 0, 12, 12}},      {' ', {0, 0, 0, 0, 0, 0, 0}},
};
// clang-format on

constexpr int kGlyphWidth = 5;
constexpr int kGlyphHeight = 7;
// Five columns of dots and an empty one that separates the letters.
constexpr int kGlyphAdvance = 6;

// Whether the text, `size` pixels to a font dot, covers (x, y) relative to its top left corner.
bool TextCovers(std::string_view text, int size, int x, int y) {
    if (x < 0 || y < 0 || y >= kGlyphHeight * size) return false;
    // At size 2 a letter takes 12 pixels, so x = 13 falls in letter 1, and below in its column 13
    // / 2 % 6 = 0.
    const int index = x / (kGlyphAdvance * size);
    if (index >= std::ssize(text)) return false;
    const int column = x / size % kGlyphAdvance;
    if (column >= kGlyphWidth) return false;
    for (const Glyph& glyph : kFont) {
        if (glyph.character == text[index]) {
            // The highest of the five bits is the leftmost dot: the 16 in a row of 'L' lights
            // column 0. The checks above keep both the row and the shift in range.
            return (glyph.rows[y / size] >> (kGlyphWidth - 1 - column) & 1) != 0;
        }
    }
    // A character that the font lacks, a small letter for instance, is left blank but still takes
    // up its width.
    return false;
}

struct Rgb {
    uint8_t r, g, b;
};

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kPaper{kWhite, kWhite, kWhite};

// Hue from 0 to 1 around the colour circle, at full saturation.
Rgb Hue(double hue) {
    // Each channel is the same trapezoid, shifted by its offset. The circle starts at cyan: hue 0
    // gives distances 0, 2 and 2, thus (0, 255, 255). Blue follows at 1/6, magenta at 1/3, red at
    // 1/2, yellow at 2/3 and green at 5/6.
    const auto channel = [hue](double offset) {
        const double distance = std::abs(std::fmod(hue * 6 + offset, 6.0) - 3);
        return static_cast<uint8_t>(std::lround(std::clamp(distance - 1, 0.0, 1.0) * kWhite));
    };
    return {channel(3), channel(1), channel(5)};
}

// A fraction outside 0 to 1 is clamped before the cast, which would otherwise wrap; 0.5 gives 128.
uint8_t Level(double fraction) {
    return static_cast<uint8_t>(std::lround(std::clamp(fraction, 0.0, 1.0) * kWhite));
}

// The test page is made of horizontal strips, each with a label in its top left corner.
//
//     QUILSET TEST PAGE
//     CYAN      ramp from paper to full ink
//     MAGENTA   ...
//     YELLOW
//     BLACK     neutral gray ramp
//     GRAY      eleven steps, 0 to 100%
//     HUE       the colour circle, lighter towards the top and darker towards the bottom
//     PATCHES   red, green, blue, skin, sky, grass and fine lines
//
// All sizes are shares of the page, so the page looks the same at every resolution.
class TestPage : public PageSource {
public:
    TestPage(int width, int height) : width_(width), height_(height) {}

    Samples Kind() const override { return Samples::kRgb; }

    void ReadLine(int y, std::span<uint8_t> line) const override {
        constexpr int kChannels = ChannelsOf(Samples::kRgb);
        const int pixels = static_cast<int>(line.size()) / kChannels;
        for (int x = 0; x < pixels; ++x) {
            const Rgb color = At(x, y);
            line[x * kChannels] = color.r;
            line[x * kChannels + 1] = color.g;
            line[x * kChannels + 2] = color.b;
        }
    }

private:
    // The values are the strips' positions from the top, cast from an index in At, and kLabels
    // follows the same order. A new strip needs its place in both and a higher kStrips.
    enum class Strip {
        kCyanRamp,
        kMagentaRamp,
        kYellowRamp,
        kNeutralRamp,
        kGraySteps,
        kHueCircle,
        kPatches
    };
    static constexpr int kStrips = 7;

    static constexpr std::string_view kTitle = "QUILSET TEST PAGE";
    static constexpr std::string_view kLabels[kStrips] = {"CYAN", "MAGENTA", "YELLOW", "BLACK",
                                                          "GRAY", "HUE",     "PATCHES"};
    // Shares of the page: the margin of its shorter side, the title of the height inside the
    // margins, the gap below a strip of the strip, the labels' column of the width.
    static constexpr int kMarginShare = 20;
    static constexpr int kTitleShare = 10;
    static constexpr int kGapShare = 8;
    static constexpr int kLabelShare = 8;
    // The longest label, "PATCHES", and a space.
    static constexpr int kLabelGlyphs = 8;
    static constexpr int kGrayStepCount = 11;
    // The fine lines change width every this many pixels along the diagonal.
    static constexpr int kLineWidthPeriod = 64;
    static constexpr int kLineWidths = 3;  // one, two and four pixels

    Rgb At(int x, int y) const {
        // On a page of 1000 x 1400 the margin is 50, the inner area 900 x 1300, the title 130 high
        // and a strip 1170 / 7 = 167.
        const int margin = std::max(1, std::min(width_, height_) / kMarginShare);
        const int innerWidth = width_ - 2 * margin;
        const int titleHeight = (height_ - 2 * margin) / kTitleShare;
        const int stripHeight = (height_ - 2 * margin - titleHeight) / kStrips;
        // Text takes up at most half the title's height and has to fit the width. On that page it
        // is the smaller of 130 / 14 = 9 and 900 / 102 = 8.
        const int textSize =
            std::max(1, std::min(titleHeight / (2 * kGlyphHeight),
                                 innerWidth / (static_cast<int>(kTitle.size()) * kGlyphAdvance)));
        const int px = x - margin;
        const int py = y - margin;
        if (px < 0 || px >= innerWidth || py < 0) return kPaper;

        if (py < titleHeight) {
            return TextCovers(kTitle, textSize, px, py) ? kBlack : kPaper;
        }
        const int strip = (py - titleHeight) / stripHeight;
        // Catches the bottom margin and the rows left over by the division, as py has no upper
        // check before this.
        if (strip >= kStrips) return kPaper;
        const int sy = (py - titleHeight) % stripHeight;
        const int gap = stripHeight / kGapShare;
        if (sy >= stripHeight - gap) return kPaper;

        const int labelWidth = innerWidth / kLabelShare;
        const int labelSize = std::max(1, labelWidth / (kLabelGlyphs * kGlyphAdvance));
        if (px < labelWidth) {
            return TextCovers(kLabels[strip], labelSize, px, sy) ? kBlack : kPaper;
        }
        // Both fractions stay below 1, because px and sy are already known to be inside the
        // strip's picture. StripColor counts on this when it turns u into a step or a patch.
        const double u = double(px - labelWidth) / (innerWidth - labelWidth);
        const double v = double(sy) / (stripHeight - gap);
        return StripColor(static_cast<Strip>(strip), u, v, px, sy);
    }

    // The colour at (u, v), each 0 to 1 across the strip's picture, or at pixel (px, py).
    static Rgb StripColor(Strip strip, double u, double v, int px, int py) {
        // Falls from 255 at the left to almost 0 at the right. Lowering red alone yields cyan,
        // green alone magenta, blue alone yellow, and all three together gray.
        const uint8_t ink = Level(1 - u);
        switch (strip) {
        case Strip::kCyanRamp: return {ink, kWhite, kWhite};
        case Strip::kMagentaRamp: return {kWhite, ink, kWhite};
        case Strip::kYellowRamp: return {kWhite, kWhite, ink};
        case Strip::kNeutralRamp: return {ink, ink, ink};
        case Strip::kGraySteps: {
            // Eleven steps have ten intervals between them: step 0 gives 255, step 5 gives 128 and
            // step 10 gives 0.
            const uint8_t step = Level(1 - std::floor(u * kGrayStepCount) / (kGrayStepCount - 1));
            return {step, step, step};
        }
        case Strip::kHueCircle: {
            const Rgb hue = Hue(u);
            // The pure hue lies at v = 0.5. Above it each channel moves towards 255, reaching
            // white at v = 0, and below it towards 0. A channel of 0 at v = 0.25 becomes 128, and
            // so does one of 255 at v = 0.75.
            const auto shade = [v](uint8_t c) {
                return v < 0.5 ? Level((c + (kWhite - c) * (1 - 2 * v)) / kWhite)
                               : Level(c * (2 - 2 * v) / kWhite);
            };
            return {shade(hue.r), shade(hue.g), shade(hue.b)};
        }
        default: {
            constexpr Rgb kPatchColors[] = {{220, 30, 40},   {30, 160, 60},   {30, 60, 200},
                                            {235, 190, 160}, {120, 180, 235}, {90, 140, 40}};
            // The strip is cut into seven equal parts, six for the colours and the last for the
            // fine lines.
            const int patch = static_cast<int>(u * (std::size(kPatchColors) + 1));
            if (patch < std::ssize(kPatchColors)) return kPatchColors[patch];
            // Lines across in the upper half, along in the lower.
            const int width = 1 << (px + py) / kLineWidthPeriod % kLineWidths;
            // Black and paper alternate in equal widths: at px + py = 130 the exponent is 130 / 64
            // % 3 = 2, so 4 black pixels are followed by 4 white. The pattern follows px in the
            // upper half, which makes upright lines, and py in the lower.
            return (v < 0.5 ? px : py) % (2 * width) < width ? kBlack : kPaper;
        }
        }
    }

    int width_;
    int height_;
};

}  // namespace

// The extension alone picks the decoder, in either case of letters, so a PNG named .tif is handed
// to libtiff and refused.
Picture ReadPicture(const std::filesystem::path& path) {
    std::string extension = path.extension().string();
    // std::tolower is undefined for negative values, hence the unsigned char.
    std::ranges::transform(extension, extension.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".png") return ReadPng(path);
    if (extension == ".tif" || extension == ".tiff") return ReadCmykTiff(path);
    throw std::runtime_error(path.string() + " is neither a PNG nor a TIFF picture");
}

std::unique_ptr<PageSource> FitPicture(Picture picture, int width, int height) {
    return std::make_unique<FittedPicture>(std::move(picture), width, height);
}

std::unique_ptr<PageSource> DrawTestPage(int width, int height) {
    return std::make_unique<TestPage>(width, height);
}

}  // namespace quilset::host
