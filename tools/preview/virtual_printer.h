// A virtual printer: it reads a printer byte stream as the printer would, follows its paper
// feeds, head moves, column spacing and the nozzle-row offsets of each colour, and gives back the
// dots of every page. It is written from the command formats alone, so that it can bear witness
// to what the module sends: a dot fired twice and a malformed command are reported with the
// offset of the command in the stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace quilset::preview {

// Colours as the raster commands name them: ESC r c gives c, ESC ( r gives (density << 4) | c
// and ESC i gives its code as it stands.
using ColorId = int32_t;

struct PrinterSetup {
    int32_t hRes = 720;  // dots per inch of the planes that come out
    int32_t vRes = 720;
    int32_t bitsPerDot = 1;  // of rows whose header does not say
    // Lines by which a colour's nozzle rows lie below the head's first row.
    std::map<ColorId, int32_t> rowOffsets;
    // Dots by which a colour's nozzles lie behind the head's reference, going left to right;
    // going the other way (ESC U 33) they lie ahead of it.
    std::map<ColorId, int32_t> columnOffsets;
};

// The dot codes of one colour on a page, one byte a dot; lines and columns from 0 at the top left
// of the paper.
class DotPlane {
public:
    uint8_t At(int64_t line, int64_t column) const;
    // False when the dot was fired already.
    bool Fire(int64_t line, int64_t column, uint8_t code);
    const std::map<int64_t, std::vector<uint8_t>>& Lines() const { return lines_; }
    int64_t DotCount() const;

private:
    std::map<int64_t, std::vector<uint8_t>> lines_;
};

struct Page {
    std::map<ColorId, DotPlane> planes;
};

struct Fault {
    size_t offset = 0;  // of the command in the stream
    std::string what;
};

struct Printout {
    std::vector<Page> pages;  // the last one too, if it was not ejected
    std::vector<Fault> faults;
    int64_t dotsFiredTwice = 0;
    int64_t rawBlocks = 0;  // raster blocks by their compression
    int64_t compressedBlocks = 0;
};

// Reads a whole stream.
Printout Print(const PrinterSetup& setup, std::span<const uint8_t> stream);

}  // namespace quilset::preview
