// quilset-preview STREAM PICTURE: prints a printer stream on the virtual printer and writes a PNG
// of the page as the sample printer's inks would print it, or a magnified crop of its dots.

#include <png.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "preview/picture.h"

namespace quilset::preview {
namespace {

// What a printer learns from the commands in front of the raster data.
struct StreamFacts {
    // An empty optional means that the command has not been found yet, which is how ReadFacts
    // keeps the first of each and Run knows when to use a default.
    std::optional<int32_t> hRes;
    std::optional<int32_t> vRes;
    std::optional<int32_t> dotSize;
    std::optional<uint8_t> inkSet;
    std::optional<int64_t> paperWidth;  // in lines of the vertical resolution
    std::optional<int64_t> paperLength;
};

// Reads four bytes, lowest first: 0x10 0x27 0 0 gives 10000. In 64 bits a high last byte doesn't
// turn the value negative. The caller must make sure that all four exist.
int64_t Le32(const std::vector<uint8_t>& bytes, size_t at) {
    return int64_t{bytes[at]} | int64_t{bytes[at + 1]} << 8 | int64_t{bytes[at + 2]} << 16 |
           int64_t{bytes[at + 3]} << 24;
}

constexpr uint8_t kEscape = 0x1B;
// The printer's units are fractions of this, 1/2880 inch.
constexpr int32_t kBaseUnit = 2880;
// Dot-size codes from this one on ask for dots of three sizes, two bits a dot.
constexpr int32_t kFirstVariableDotSize = 16;

// The first of each: units, dot size, ink set and paper size.
StreamFacts ReadFacts(const std::vector<uint8_t>& stream) {
    StreamFacts facts;
    const auto matches = [&stream](size_t at, std::initializer_list<uint8_t> bytes) {
        // The length is checked first, so a command cut off by the end of the stream is no match
        // and nothing is read past it.
        if (at + bytes.size() > stream.size()) return false;
        return std::equal(bytes.begin(), bytes.end(), stream.begin() + std::ptrdiff_t(at));
    };
    // Tries every offset instead of stepping from command to command, so no command's length has
    // to be understood. Each branch also checks that the value behind its pattern is still inside
    // the stream.
    for (size_t at = 0; at < stream.size(); ++at) {
        if (!facts.vRes && matches(at, {kEscape, '(', 'U', 5, 0}) && at + 8 < stream.size()) {
            // The unit is a divisor of the base: 8 gives 2880 / 8 = 360 lines an inch, and 4 gives
            // 720. A zero is passed over, since it can't be divided by; vRes then stays empty and
            // a later command may still set it.
            if (stream[at + 6] != 0) facts.vRes = kBaseUnit / stream[at + 6];
            if (stream[at + 7] != 0) facts.hRes = kBaseUnit / stream[at + 7];
        } else if (!facts.dotSize && matches(at, {kEscape, '(', 'e', 2, 0, 0}) &&
                   at + 6 < stream.size()) {
            facts.dotSize = stream[at + 6];
        } else if (!facts.inkSet && matches(at, {'I', 'K', 2, 0, 0}) && at + 5 < stream.size()) {
            facts.inkSet = stream[at + 5];
        } else if (!facts.paperWidth && matches(at, {kEscape, '(', 'S', 8, 0}) &&
                   at + 13 <= stream.size()) {
            // Two numbers of four bytes follow the five bytes of the command's head, the width at
            // 5 and the length at 9, which makes the 13 bytes checked above.
            facts.paperWidth = Le32(stream, at + 5);
            facts.paperLength = Le32(stream, at + 9);
        }
    }
    return facts;
}

void WritePng(const Picture& picture, const std::string& path) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    // A row stride of 0 tells libpng that the rows follow each other without padding.
    if (png_image_write_to_file(&image, path.c_str(), 0, picture.rgb.data(), 0, nullptr) == 0) {
        throw std::runtime_error("cannot write " + path + ": " + image.message);
    }
}

int Run(int argc, char** argv) {
    std::string streamPath;
    std::string picturePath;
    int dpi = 100;
    int pageNumber = 1;
    std::vector<int64_t> crop;
    int zoom = 8;

    CLI::App app{"Prints a printer stream on the virtual sample printer and draws the page."};
    app.add_option("STREAM", streamPath, "the printer's bytes")
        ->required()
        ->check(CLI::ExistingFile);
    app.add_option("PICTURE", picturePath, "the PNG to write")->required();
    app.add_option("--dpi", dpi, "pixels an inch of the picture")->check(CLI::Range(1, 2880));
    app.add_option("--page", pageNumber, "which page, from 1")->check(CLI::PositiveNumber);
    app.add_option("--crop", crop, "LEFT TOP WIDTH HEIGHT in dots: draw those dots magnified")
        ->expected(4);
    app.add_option("--zoom", zoom, "pixels a dot of a crop")->check(CLI::Range(1, 64));
    // Returns from Run with the parser's own code when the arguments are wrong or help was asked
    // for.
    CLI11_PARSE(app, argc, argv);

    std::ifstream file(streamPath, std::ios::binary);
    const std::vector<uint8_t> stream{std::istreambuf_iterator<char>(file), {}};
    const StreamFacts facts = ReadFacts(stream);
    // Everything after this depends on both resolutions, and the width conversion below divides by
    // vRes.
    if (!facts.hRes || !facts.vRes) throw std::runtime_error(streamPath + " sets no resolution");

    PrinterSetup setup;
    setup.hRes = *facts.hRes;
    setup.vRes = *facts.vRes;
    // Without a dot-size command the code counts as 0, which gives one bit a dot.
    setup.bitsPerDot = facts.dotSize.value_or(0) >= kFirstVariableDotSize ? 2 : 1;
    const Printout printout = Print(setup, stream);
    // Faults are reported but don't stop the run: the picture is still drawn, and the exit code
    // tells of them at the end.
    for (const Fault& fault : printout.faults) {
        std::cerr << "quilset-preview: at byte " << fault.offset << ": " << fault.what << '\n';
    }
    if (printout.dotsFiredTwice > 0) {
        std::cerr << "quilset-preview: " << printout.dotsFiredTwice << " dots were fired twice\n";
    }
    // Also catches a stream without pages. The option check keeps pageNumber at 1 or more, so the
    // index below can't be negative.
    if (pageNumber > std::ssize(printout.pages)) {
        throw std::runtime_error(streamPath + " has " + std::to_string(printout.pages.size()) +
                                 " pages");
    }

    PaperView view;
    view.hRes = setup.hRes;
    view.vRes = setup.vRes;
    view.bitsPerDot = setup.bitsPerDot;
    // The byte is compared as a character, and a stream that names no ink set gets the standard
    // one.
    const uint8_t ink = facts.inkSet.value_or('1');
    view.inkSet = ink == 'Q' || ink == 'A' ? printer_data::InkSet::kAlternate
                                           : printer_data::InkSet::kStandard;
    // The width is given in lines of the vertical resolution but needed in horizontal dots: 3000
    // lines at 360 become 6000 dots at 720. Multiplying before dividing keeps the precision. The
    // length is already in the right unit.
    view.widthDots = facts.paperWidth.value_or(0) * setup.hRes / setup.vRes;
    view.lengthDots = facts.paperLength.value_or(0);

    const Page& page = printout.pages[pageNumber - 1];
    const Picture picture = crop.empty()
                                ? DrawPage(page, view, dpi)
                                : DrawDots(page, view, crop[0], crop[1], static_cast<int>(crop[2]),
                                           static_cast<int>(crop[3]), zoom);
    WritePng(picture, picturePath);
    // The code is 1 when the printout had faults or dots fired twice, although the PNG has been
    // written, so a script can use the program as a check.
    return printout.faults.empty() && printout.dotsFiredTwice == 0 ? 0 : 1;
}

}  // namespace
}  // namespace quilset::preview

// Turns any exception into one line on stderr and exit code 1, the same code that a faulty
// printout gives.
int main(int argc, char** argv) {
    try {
        return quilset::preview::Run(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "quilset-preview: " << error.what() << '\n';
        return 1;
    }
}
