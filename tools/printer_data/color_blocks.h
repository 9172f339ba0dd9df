// Writers of the colour data blocks: the colour block index, colour tables in both forms, and
// the triplet tables that dot tables and weight tables are made of.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "printer_data/byte_writer.h"

namespace quilset::printer_data {

// ---- Colour block index -------------------------------------------------------------------------

struct IndexRow {
    int mainBlock = 0;
    int optionalOffset = -1;
    int auxBlockA = -1;
    int auxBlockB = -1;
    int inkIdRowOffset = 0;
    int colorDotTable = -1;
    int grayDotTable = -1;
    int firstHalftoneBlock = 0;  // 0 for none
    std::string name1, name2;
    int hRes = 0, vRes = 0;
    std::string name3;
    int planeType = 0;
    int bitsPerPixel = 0;
};

struct ColorBlockIndex {
    int version = 500;
    std::vector<IndexRow> rows;
    std::vector<std::string> versionNames;  // list 1
    int mediaBase = 0;                      // list 2 counts from it
    std::vector<std::string> mediaNames;
    std::vector<std::string> keyNames;  // list 3
    std::string grayKey = "CA";         // a name of list 3, or "CA"
    std::vector<int> baseNumbers;       // above version 400
};

std::string ColorBlockIndexText(const ColorBlockIndex& index);

// ---- Colour tables ------------------------------------------------------------------------------

// Nodes in row-major order of axes 0 to 3, inkCount bytes each.
struct ColorGrid {
    bool fourInputs = true;
    int inkCount = 0;
    std::vector<std::vector<uint8_t>> nodeLists;  // 3 or 4
    std::vector<uint8_t> nodes;

    // A grid of `nodes` evenly spaced nodes on each axis, from 0 to 255.
    static std::vector<uint8_t> EvenNodes(int count);
    size_t NodeCount() const;
};

// Fills a grid by calling inks(inputs, out) for every node.
template <typename Inks>
void FillGrid(ColorGrid& grid, Inks&& inks) {
    grid.nodes.assign(grid.NodeCount() * grid.inkCount, 0);
    const size_t axes = grid.nodeLists.size();
    std::array<size_t, 4> index{};
    for (size_t node = 0; node < grid.NodeCount(); ++node) {
        std::array<int, 4> inputs{};
        for (size_t axis = 0; axis < axes; ++axis) inputs[axis] = grid.nodeLists[axis][index[axis]];
        inks(inputs, &grid.nodes[node * grid.inkCount]);
        for (size_t axis = axes; axis-- > 0;) {
            if (++index[axis] < grid.nodeLists[axis].size()) break;
            index[axis] = 0;
        }
    }
}

struct FineRamp {
    int bitsPerValue = 12;
    int channelCount = 0;
    std::vector<uint8_t> levels;   // rising, from 0 to 255
    std::vector<uint16_t> values;  // level by level
};

struct TaggedChunk {
    std::string tag;  // four characters
    Bytes fields;
};

struct TaggedColorTable {
    ColorGrid grid;
    int tableKind = 3;
    std::vector<uint8_t> inkIds;                  // one for each channel; 0 marks the key ink
    std::optional<std::pair<int, int>> percents;  // classValue, darkPercent
    std::optional<std::vector<uint8_t>> ramp;     // key amounts along the gray or key axis
    std::optional<FineRamp> fineRamp;
    std::vector<TaggedChunk> moreChunks;  // after the others
};

// A tagged block of these chunks in directory order.
Bytes TaggedBlock(const std::vector<TaggedChunk>& chunks);
Bytes TaggedColorTableBlock(const TaggedColorTable& table);

struct BinaryColorTable {
    ColorGrid grid;  // the same count on every axis
    int tableKind = 3;
    int classValue = 100;
    int darkPercent = 100;
    std::vector<uint8_t> ramp;  // three inputs: the key amount at each diagonal node
    Bytes locator;              // empty for none
};

Bytes BinaryColorTableBlock(const BinaryColorTable& table);

// ---- Triplet tables -----------------------------------------------------------------------------

struct TripletTableContents {
    std::vector<std::array<int, 3>> entries;  // 256 or 512
    bool sixteenBit = false;
    int shift = 0;  // 16-bit samples only
    std::array<int, 3> weights{};
};

Bytes TripletTableBlock(const TripletTableContents& table);

}  // namespace quilset::printer_data
