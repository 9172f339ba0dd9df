/*
 * Turns colour data into the text or bytes of a block, with its offsets and sizes worked out from
 * the contents. The colour block index is plain text; the colour and triplet tables are binary and
 * go through a ByteWriter in call order, so the order of the calls is the format. A tagged table
 * is built chunk by chunk and handed to TaggedBlock, which adds the directory, while a binary
 * table has fixed positions and stores its locator's offset ahead of the data. Nothing here checks
 * the contents: list lengths have to agree with the counts given beside them.
 */
#include "printer_data/color_blocks.h"

#include <sstream>

namespace quilset::printer_data {
namespace {

constexpr int kLongRowVersion = 500;
constexpr int kBaseNumbersAbove = 400;
constexpr uint8_t kTaggedForm = '5';
constexpr uint8_t kFourInputForm = 128;
constexpr uint8_t kThreeInputForm = 0;
constexpr uint8_t kTripletSignature[] = {0xFB, 0x69, 0xF7, 0xDC};

// An empty list still writes its line end, so the lines after it keep their places.
void AppendNames(std::ostringstream& text, const std::vector<std::string>& names) {
    for (size_t i = 0; i < names.size(); ++i) text << (i == 0 ? "" : " ") << names[i];
    text << "\r\n";
}

void AppendGrid(ByteWriter& block, const ColorGrid& grid) {
    for (const std::vector<uint8_t>& nodes : grid.nodeLists) block.Append(nodes);
    block.Append(grid.nodes);
}

}  // namespace

std::string ColorBlockIndexText(const ColorBlockIndex& index) {
    std::ostringstream text;
    text << "Colour block index //" << index.version << "\r\n";
    if (index.version >= kLongRowVersion) {
        text << "main  optional auxA auxB  inkId dotColor dotGray halftone\r\n";
        text << "      version media hRes vRes key plane bits\r\n";
        for (const IndexRow& row : index.rows) {
            text << row.mainBlock << ' ' << row.optionalOffset << ' ' << row.auxBlockA << ' '
                 << row.auxBlockB << ' ' << row.inkIdRowOffset << ' ' << row.colorDotTable << ' '
                 << row.grayDotTable << ' ' << row.firstHalftoneBlock << "  " << row.name1 << ' '
                 << row.name2 << ' ' << row.hRes << ' ' << row.vRes << ' ' << row.name3 << ' '
                 << row.planeType << ' ' << row.bitsPerPixel << "\r\n";
        }
    } else {
        text << "main halftone version media hRes vRes key plane bits\r\n";
        for (const IndexRow& row : index.rows) {
            text << row.mainBlock << ' ' << row.firstHalftoneBlock << ' ' << row.name1 << ' '
                 << row.name2 << ' ' << row.hRes << ' ' << row.vRes << ' ' << row.name3 << ' '
                 << row.planeType << ' ' << row.bitsPerPixel << "\r\n";
        }
    }
    text << "/end of rows\r\n";
    AppendNames(text, index.versionNames);
    text << index.mediaBase << ' ';
    AppendNames(text, index.mediaNames);
    AppendNames(text, index.keyNames);
    text << index.grayKey << "\r\n";
    // Tested apart from the row form: version 450 has short rows and still lists base numbers,
    // while version 400 has short rows and none.
    if (index.version > kBaseNumbersAbove) {
        text << index.baseNumbers.size();
        for (const int base : index.baseNumbers) text << ' ' << base;
        text << "\r\n";
    }
    return text.str();
}

std::vector<uint8_t> ColorGrid::EvenNodes(int count) {
    std::vector<uint8_t> list;
    list.reserve(static_cast<size_t>(count));
    // Rounds down but ends on 255: a count of 5 gives 0, 63, 127, 191, 255. The count must be at
    // least 2, because the division is by count - 1.
    for (int i = 0; i < count; ++i) list.push_back(static_cast<uint8_t>(255 * i / (count - 1)));
    return list;
}

size_t ColorGrid::NodeCount() const {
    size_t count = 1;
    for (const std::vector<uint8_t>& list : nodeLists) count *= list.size();
    return count;
}

Bytes TaggedBlock(const std::vector<TaggedChunk>& chunks) {
    // 15 bytes, the form byte and two 32-bit numbers come before the directory.
    constexpr size_t kDirectoryStart = 24;
    ByteWriter block;
    block.PadTo(15).U8(kTaggedForm).Le32(0).Le32(std::ssize(chunks));
    // Each directory entry is a four-character tag and an offset from the start of the block. Two
    // chunks with 10 and 6 bytes of fields lie at 24 + 16 = 40 and at 40 + 4 + 10 = 54, the 4
    // being the length in front of the fields.
    size_t offset = kDirectoryStart + 8 * chunks.size();
    for (const TaggedChunk& chunk : chunks) {
        block.Text(chunk.tag).Le32(static_cast<int64_t>(offset));
        offset += 4 + chunk.fields.size();
    }
    for (const TaggedChunk& chunk : chunks)
        block.Le32(std::ssize(chunk.fields)).Append(chunk.fields);
    return block.Take();
}

Bytes TaggedColorTableBlock(const TaggedColorTable& table) {
    const ColorGrid& grid = table.grid;
    std::vector<TaggedChunk> chunks;

    ByteWriter clut;
    clut.U8(grid.fourInputs ? 4 : 3).U8(grid.inkCount).U8(table.tableKind);
    // Every axis stores its own count, so the axes may differ in length here, unlike in the binary
    // form.
    for (const std::vector<uint8_t>& nodes : grid.nodeLists) clut.U8(std::ssize(nodes));
    clut.Append(table.inkIds);
    AppendGrid(clut, grid);
    chunks.push_back({"clut", clut.Take()});

    if (table.percents) {
        chunks.push_back(
            {"cdbg", ByteWriter().Le16(table.percents->first).Le16(table.percents->second).Take()});
    }
    if (table.ramp) chunks.push_back({"mlut", ByteWriter().Le32(0).Append(*table.ramp).Take()});
    if (table.fineRamp) {
        const FineRamp& ramp = *table.fineRamp;
        ByteWriter egry;
        egry.U8(0).U8(ramp.channelCount).U8(0).U8(std::ssize(ramp.levels)).Le16(0);
        egry.U8(ramp.bitsPerValue).U8(0).U8(0).U8(0);
        egry.Append(std::vector<uint8_t>(static_cast<size_t>(ramp.channelCount), 0));
        egry.Append(ramp.levels);
        for (const uint16_t value : ramp.values) egry.Le16(value);
        chunks.push_back({"egry", egry.Take()});
    }
    chunks.insert(chunks.end(), table.moreChunks.begin(), table.moreChunks.end());
    return TaggedBlock(chunks);
}

Bytes BinaryColorTableBlock(const BinaryColorTable& table) {
    const ColorGrid& grid = table.grid;
    const size_t nodeCount = grid.nodeLists.front().size();
    ByteWriter block;
    block.Text("Colour table").PadTo(15).U8(grid.fourInputs ? kFourInputForm : kThreeInputForm);
    // 72 fixed bytes, a node count for each axis, and the ink count: 72 + 4 + 1 or 72 + 3 + 1.
    const size_t listsStart = grid.fourInputs ? 77 : 76;
    // The locator comes last, so its offset is where the table data ends. Four inputs with 9 nodes
    // each and 4 inks give 77 + 36 + 26244 = 26357. The first list's length stands for all axes,
    // so lists of unequal length would make the offset wrong.
    const size_t end = listsStart + nodeCount * grid.nodeLists.size() + grid.nodes.size() +
                       (grid.fourInputs ? 0 : table.ramp.size());
    block.Le32(table.locator.empty() ? 0 : static_cast<int64_t>(end))
        .Le32(std::ssize(table.locator));
    // These two 16-bit values are big-endian, while the offset and length above are little-endian.
    block.U8(table.tableKind).PadTo(48).Be16(table.classValue).Be16(table.darkPercent).PadTo(72);
    for (const std::vector<uint8_t>& nodes : grid.nodeLists) block.U8(std::ssize(nodes));
    block.U8(grid.inkCount);
    AppendGrid(block, grid);
    // Has to follow the same condition as the sum in end, or the locator would not lie at its
    // stored offset.
    if (!grid.fourInputs) block.Append(table.ramp);
    block.Append(table.locator);
    return block.Take();
}

Bytes TripletTableBlock(const TripletTableContents& table) {
    constexpr int kSixteenBitForm = 3;
    constexpr size_t kHeaderSize = 32;
    constexpr size_t kTrailer = 10;  // the weights, and room to spare
    const size_t sampleBytes = table.sixteenBit ? 2 : 1;
    // 256 entries of 8 bits take 32 + 768 + 10 = 810 bytes. The size is also the block's first
    // field, so it is needed before any entry is written.
    const size_t size = kHeaderSize + table.entries.size() * 3 * sampleBytes + kTrailer;
    ByteWriter block;
    block.Le32(static_cast<int64_t>(size)).Append(kTripletSignature);
    block.Le32(table.sixteenBit ? kSixteenBitForm : 0).Le32(0);
    block.Le16(3).Le16(std::ssize(table.entries));
    block.Le16(table.sixteenBit ? 16 : 0)
        .Le16(table.sixteenBit ? table.shift : 0)
        .PadTo(kHeaderSize);
    for (const std::array<int, 3>& entry : table.entries) {
        for (const int sample : entry) table.sixteenBit ? block.Le16(sample) : block.U8(sample);
    }
    // The weights take 16 bits even after 8-bit entries. They fill 6 of the trailer's 10 bytes,
    // and PadTo adds the other 4.
    for (const int weight : table.weights) block.Le16(weight);
    return block.PadTo(size).Take();
}

}  // namespace quilset::printer_data
