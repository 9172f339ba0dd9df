#include "printer_data/halftone_blocks.h"

#include <algorithm>
#include <stdexcept>

#include "printer_data/sample_blocks.h"

namespace quilset::printer_data {
namespace {

constexpr int kMaxListed = 15;
constexpr int kTripletHeaderSize = 32;
// The mark at offset 4 of a triplet table and of a dot-table locator.
constexpr std::array<uint8_t, 4> kTripletMark{0xfb, 0x69, 0xf7, 0xdc};
constexpr int kSampleMatrixBits = 6;  // a matrix of 64 x 64

constexpr std::array<uint8_t, 32> kNodePositions{
    0,   4,   9,   15,  21,  28,  36,  44,  53,  61,  70,  78,  87,  95,  104, 112,
    121, 129, 138, 146, 155, 164, 173, 182, 191, 200, 209, 218, 227, 236, 245, 255};

}  // namespace

Bytes BlockNumberListBlock(std::span<const int> numbers) {
    if (numbers.size() > kMaxListed) throw std::runtime_error("too many block numbers");
    ByteWriter block;
    for (const int number : numbers) block.Le16(number);
    if (numbers.size() < kMaxListed) block.Le16(-1);
    return block.Take();
}

Bytes DitherMatrixBlock(int width, int height, std::span<const uint16_t> cells) {
    ByteWriter block;
    block.U8(width == 256 ? 255 : width).U8(height == 256 ? 255 : height).Le16(0);
    for (const uint16_t cell : cells) block.Le16(cell);
    return block.Take();
}

std::vector<uint16_t> DispersedMatrix(int bits) {
    const int side = 1 << bits;
    std::vector<uint16_t> cells(size_t(side) * side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // Interleave the bits of x ^ y and y, most significant pair last.
            int rank = 0;
            for (int bit = 0; bit < bits; ++bit) {
                const int a = ((x ^ y) >> bit) & 1;
                const int b = (y >> bit) & 1;
                rank |= (a << 1 | b) << (2 * (bits - 1 - bit));
            }
            cells[size_t(y) * side + x] = static_cast<uint16_t>(rank);
        }
    }
    return cells;
}

Bytes TripletTableBlock(std::span<const DotSplit> entries, int sampleBits, int shift) {
    const int sampleBytes = sampleBits == 16 ? 2 : 1;
    // The entries, three weights and four bytes that no reader uses.
    const size_t size = kTripletHeaderSize + entries.size() * 3 * sampleBytes + 10;
    ByteWriter block;
    block.Le32(size);
    block.Append(kTripletMark);
    block.Le32(sampleBytes == 2 ? 3 : 0).PadTo(16);
    block.Le16(3).Le16(std::ssize(entries));
    if (sampleBytes == 2) block.Le16(16).Le16(shift);
    block.PadTo(kTripletHeaderSize);
    for (const DotSplit& entry : entries) {
        for (const int sample : entry) sampleBytes == 2 ? block.Le16(sample) : block.U8(sample);
    }
    block.Le16(0).Le16(0).Le16(0).PadTo(size);  // weights, which the halftoning does not read
    return block.Take();
}

// The ink model's dots darken by 0.3, 0.6 and 1 of a large dot's density. Small dots fill the
// paper first, then medium ones take their places, then large ones take the medium dots', so
// that the density printed rises evenly with the amount.
std::vector<DotSplit> SampleDotSplits(int count) {
    constexpr double kSmallFull = 0.3;   // the amount at which small dots cover everything
    constexpr double kMediumFull = 0.6;  // likewise medium dots
    std::vector<DotSplit> splits;
    for (int j = 0; j < count; ++j) {
        const double a = count == 1 ? 0.0 : double(j) / (count - 1);
        double small = 0;
        double medium = 0;
        double large = 0;
        if (a <= kSmallFull) {
            small = a / kSmallFull;
        } else if (a <= kMediumFull) {
            medium = (a - kSmallFull) / (kMediumFull - kSmallFull);
            small = 1 - medium;
        } else {
            large = (a - kMediumFull) / (1 - kMediumFull);
            medium = 1 - large;
        }
        // Rounded down, so that the three never reach 256 together.
        splits.push_back({int(small * 255), int(medium * 255), int(large * 255)});
    }
    return splits;
}

Bytes NodePositionsBlock(std::span<const uint8_t> positions) {
    ByteWriter block;
    block.Le16(std::ssize(positions)).Append(positions);
    return block.Take();
}

Bytes DotTableLocator(int block, int grayBlock) {
    ByteWriter bytes;
    bytes.Le32(4).Le16(2).PadTo(8).Append(kTripletMark).PadTo(16);
    bytes.Le16(block).Le16(grayBlock);
    return bytes.Take();
}

std::span<const uint8_t, 32> SampleNodePositions() { return kNodePositions; }

Bytes SampleHalftoneList() {
    const int numbers[] = {kHalftoneNodeBlock, kDitherMatrixBlock, kDitherMatrixBlock,
                           kDitherMatrixBlock, kDitherMatrixBlock};
    return BlockNumberListBlock(numbers);
}

Bytes SampleNodeBlock() { return NodePositionsBlock(kNodePositions); }

Bytes SampleDitherMatrixBlock() {
    const int side = 1 << kSampleMatrixBits;
    return DitherMatrixBlock(side, side, DispersedMatrix(kSampleMatrixBits));
}

void WriteHalftoneBlocks(const PrinterFolder& folder, InkSet inkSet) {
    for (const int list : {kColorHalftoneList, kBilevelColorHalftoneList, kGrayHalftoneList,
                           kBilevelGrayHalftoneList}) {
        folder.WriteDataBlock(inkSet, list, SampleHalftoneList());
    }
    folder.WriteDataBlock(inkSet, kHalftoneNodeBlock, SampleNodeBlock());
    folder.WriteDataBlock(inkSet, kDitherMatrixBlock, SampleDitherMatrixBlock());
    folder.WriteDataBlock(inkSet, kColorDotTable, TripletTableBlock(SampleDotSplits(512)));
    folder.WriteDataBlock(inkSet, kGrayDotTable, TripletTableBlock(SampleDotSplits(256)));
    folder.WriteDataBlock(inkSet, kThreeChannelDotTable, TripletTableBlock(SampleDotSplits(256)));
}

}  // namespace quilset::printer_data
