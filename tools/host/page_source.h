// What is printed: a picture from a file, scaled to the page's raster, or the built-in test page.
// Both give the page a line at a time, so a page of any length takes little memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace quilset::host {

// Samples as the file has them: 0 is black for gray and RGB, no ink for CMYK.
enum class Samples { kGray = 1, kRgb = 3, kCmyk = 4 };

constexpr int ChannelsOf(Samples samples) { return static_cast<int>(samples); }

struct Picture {
    int width = 0;
    int height = 0;
    Samples samples = Samples::kRgb;
    std::vector<uint8_t> pixels;  // rows top down, channels interleaved
};

// A PNG, gray or colour (transparency over white), or an 8-bit CMYK TIFF. Throws
// std::runtime_error with a sentence when the file cannot be used.
Picture ReadPicture(const std::filesystem::path& path);

class PageSource {
public:
    virtual ~PageSource() = default;
    virtual Samples Kind() const = 0;
    // Line y of a page of width x height pixels, ChannelsOf(Kind()) samples a pixel.
    virtual void ReadLine(int y, std::span<uint8_t> line) const = 0;
};

// The picture, scaled to fill width x height without distortion, centred on white.
std::unique_ptr<PageSource> FitPicture(Picture picture, int width, int height);

// Ramps of every ink, neutral grays, colour patches and black text, drawn at the page's own
// resolution.
std::unique_ptr<PageSource> DrawTestPage(int width, int height);

}  // namespace quilset::host
