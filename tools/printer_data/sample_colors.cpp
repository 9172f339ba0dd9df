/*
 * Builds the colour data of the sample printer for each ink set: an index with a colour row and a
 * gray row per media, and the three tables those rows name. The colour table samples the ink model
 * over a four-input grid; the gray tables fill only the key channel from the fourth input.
 * WriteColorBlocks stores all four blocks, and the numbers in sample_blocks.h tie the index rows
 * to them.
 */
#include "printer_data/sample_colors.h"

#include <cmath>
#include <string>

#include "printer_data/halftone_blocks.h"
#include "printer_data/ink_model.h"
#include "printer_data/sample_blocks.h"
#include "printer_data/sample_media.h"

namespace quilset::printer_data {
namespace {

// Four axes of 17 nodes make 83,521 grid points, so the tables grow with the fourth power of this
// number.
constexpr int kNodesPerAxis = 17;
constexpr int kGrayChannels = 6;
// The same position holds the 0 in kGrayInkIds, and the two must move together.
constexpr int kGrayKeyChannel = 5;

// The class of the one-dot gray table: its dots print at u / Ramp[u] of full coverage.
constexpr int kBilevelClass = 250;
// SampleBilevelGrayTable stores this pair in its percents, and CompensatedBilevel computes with
// it; changing the values in one place only would make the compensation miss.
constexpr int kBilevelDark = 100;

// Ink IDs of the channels: 0 marks the key ink.
const std::vector<uint8_t> kColorInkIds = {1, 4, 2, 5, 3, 0, 6, 255};
const std::vector<uint8_t> kGrayInkIds = {1, 4, 2, 5, 3, 0};

// List 1 holds the job versions, list 3 the index keys; colour jobs use key 4.
const std::vector<std::string> kVersionNames = {"V0", "V1", "V2", "V3"};
// The first name is used for gray rows and the last for colour rows, so a name added at either end
// changes what the index says.
const std::vector<std::string> kKeyNames = {"K", "K2", "K3", "RGB", "CMYK"};
constexpr int kMediaBase = 101;

ColorGrid FourInputGrid(int inkCount) {
    ColorGrid grid;
    grid.fourInputs = true;
    grid.inkCount = inkCount;
    grid.nodeLists.assign(4, ColorGrid::EvenNodes(kNodesPerAxis));
    return grid;
}

// The table value whose one-dot coverage u / Ramp[u] comes nearest to `coverage` (0 to 1).
uint8_t CompensatedBilevel(double coverage) {
    // Tries all 256 values, and a tie keeps the lower one. The ramp falls from 637 at u = 0 to 255
    // at u = 255, so u / ramp runs from 0 to 1 and the division never meets a zero. For a coverage
    // of 0.5 the result is 156: lightness 99 gives a ramp of 312, and 156 / 312 is 0.5.
    int best = 0;
    double bestError = 2;
    for (int u = 0; u < 256; ++u) {
        const int lightness = 255 - u;
        const int ramp = (kBilevelDark * 255 +
                          ((kBilevelClass - kBilevelDark) * lightness * lightness + 1) / 255) /
                         100;
        const double error = std::abs(static_cast<double>(u) / ramp - coverage);
        if (error < bestError) {
            best = u;
            bestError = error;
        }
    }
    return static_cast<uint8_t>(best);
}

}  // namespace

// Rows come in pairs, colour then gray, in media order: 40 for the 20 standard media. The second
// name of a row is built exactly like the entry in mediaNames and has to stay equal to it.
ColorBlockIndex SampleColorIndex(InkSet inkSet) {
    ColorBlockIndex index;
    index.version = 500;
    index.versionNames = kVersionNames;
    index.mediaBase = kMediaBase;
    index.keyNames = kKeyNames;
    index.grayKey = kKeyNames.front();
    for (const SampleMedia& media : MediaOf(inkSet)) {
        index.mediaNames.push_back("Media" + std::to_string(media.separationKey));
    }
    for (const SampleMedia& media : MediaOf(inkSet)) {
        const bool threeSizes = media.bitsPerDot == 2;
        IndexRow row{.name1 = kVersionNames[1],
                     .name2 = "Media" + std::to_string(media.separationKey),
                     .hRes = media.hRes,
                     .vRes = media.vRes,
                     .planeType = kPlaneType,
                     .bitsPerPixel = media.bitsPerDot};
        IndexRow color = row;
        color.mainBlock = kColorTableBlock;
        color.firstHalftoneBlock = threeSizes ? kColorHalftoneList : kBilevelColorHalftoneList;
        color.colorDotTable = threeSizes ? kColorDotTable : -1;
        color.name3 = kKeyNames.back();
        index.rows.push_back(color);

        // The gray row sets no dot table; for three dot sizes the gray table itself carries the
        // number, in the locator from SampleGrayTable.
        IndexRow gray = row;
        gray.mainBlock = threeSizes ? kGrayTableBlock : kBilevelGrayTableBlock;
        gray.firstHalftoneBlock = threeSizes ? kGrayHalftoneList : kBilevelGrayHalftoneList;
        gray.name3 = kKeyNames.front();
        index.rows.push_back(gray);
    }
    return index;
}

TaggedColorTable SampleColorTable(InkSet inkSet) {
    TaggedColorTable table;
    table.grid = FourInputGrid(kTableChannels);
    FillGrid(table.grid, [&](const std::array<int, 4>& cmyk, uint8_t* inks) {
        // Amounts are copied in the order of the ink model, so kColorInkIds must list its IDs in
        // that order too.
        const InkAmounts amounts = SeparateCmyk(inkSet, cmyk[0], cmyk[1], cmyk[2], cmyk[3]);
        std::copy(amounts.begin(), amounts.end(), inks);
    });
    table.tableKind = 3;
    table.inkIds = kColorInkIds;
    table.percents = {{100, 100}};
    return table;
}

// The key input passes through unchanged and the other three are ignored, so both ink sets get the
// same table.
BinaryColorTable SampleGrayTable(InkSet /*inkSet*/) {
    BinaryColorTable table;
    table.grid = FourInputGrid(kGrayChannels);
    FillGrid(table.grid, [](const std::array<int, 4>& inputs, uint8_t* inks) {
        inks[kGrayKeyChannel] = static_cast<uint8_t>(inputs[3]);
    });
    table.tableKind = 3;
    table.locator = DotTableLocator(kGrayDotTable, kGrayDotTable);
    return table;
}

TaggedColorTable SampleBilevelGrayTable(InkSet /*inkSet*/) {
    TaggedColorTable table;
    table.grid = FourInputGrid(kGrayChannels);
    FillGrid(table.grid, [](const std::array<int, 4>& inputs, uint8_t* inks) {
        // Unlike the three-size table, this one stores a raised or lowered key value that cancels
        // the ramp, so that printed coverage follows the input.
        inks[kGrayKeyChannel] = CompensatedBilevel(inputs[3] / 255.0);
    });
    table.tableKind = 3;
    table.inkIds = kGrayInkIds;
    table.percents = {{kBilevelClass, kBilevelDark}};
    // One entry for each node of the key axis, from the same function as the grid, so ramp and
    // grid agree at the nodes.
    std::vector<uint8_t> ramp;
    for (const uint8_t node : table.grid.nodeLists[3])
        ramp.push_back(CompensatedBilevel(node / 255.0));
    table.ramp = ramp;
    return table;
}

// Block numbers repeat for each ink set, and the ink set passed along keeps them apart. The
// halftone and dot table blocks that the index names are not written here.
void WriteColorBlocks(const PrinterFolder& folder) {
    for (const InkSet inkSet : kInkSets) {
        folder.WriteDataBlock(inkSet, kColorBlockIndex,
                              ToBytes(ColorBlockIndexText(SampleColorIndex(inkSet))));
        folder.WriteDataBlock(inkSet, kColorTableBlock,
                              TaggedColorTableBlock(SampleColorTable(inkSet)));
        folder.WriteDataBlock(inkSet, kGrayTableBlock,
                              BinaryColorTableBlock(SampleGrayTable(inkSet)));
        folder.WriteDataBlock(inkSet, kBilevelGrayTableBlock,
                              TaggedColorTableBlock(SampleBilevelGrayTable(inkSet)));
    }
}

}  // namespace quilset::printer_data
