// The halftoning's data blocks: block number lists, dither matrices, dot tables and the
// three-channel node block, and the sample printer's set of them.
//
// A halftone set-up reads, from the list that the colour block index names:
//
//     list ──> node block ──> dither matrix of the job's resolution class ──> dot table ──> -1
//
// The sample printer gives every job kind the same node block and matrix.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "printer_data/byte_writer.h"
#include "printer_data/printer_folder.h"

namespace quilset::printer_data {

constexpr int kHalftoneNodeBlock = 2001;     // 32 node positions; read by the three-channel mode
constexpr int kDitherMatrixBlock = 2020;     // 64 x 64, for every resolution class
constexpr int kThreeChannelDotTable = 2410;  // 256 entries, for the three-channel mode

// Up to 15 block numbers, ended by -1 unless there are 15.
Bytes BlockNumberListBlock(std::span<const int> numbers);

// A side of 256 is stored as 255; the width must be a power of 2 for the engines.
Bytes DitherMatrixBlock(int width, int height, std::span<const uint16_t> cells);

// A dispersed-dot matrix of side 2^bits: every rank from 0 to side^2 - 1 once, row by row.
std::vector<uint16_t> DispersedMatrix(int bits);

// Small, medium and large amounts (0 to 255) of a tone, in the order the blocks store them.
using DotSplit = std::array<int, 3>;

// A triplet table of 8-bit samples, or of 16-bit ones that are 16 x 2^-shift of a level.
Bytes TripletTableBlock(std::span<const DotSplit> entries, int sampleBits = 8, int shift = 0);

// The sample ink's dot sizes over `count` tones from none to full: small dots first, medium
// dots taking over, large dots last; the three never add up to more than one dot.
std::vector<DotSplit> SampleDotSplits(int count);

// The three-channel mode's node block: the count 32 and the positions.
Bytes NodePositionsBlock(std::span<const uint8_t> positions);

// The bytes a binary colour table carries to name its dot table: form 2 names `block`, and
// `grayBlock` for gray jobs.
Bytes DotTableLocator(int block, int grayBlock);

// The positions on which the colour tables are resampled.
std::span<const uint8_t, 32> SampleNodePositions();

// The sample printer's chain, which every job kind shares: the list that starts it (the node
// block, then the same matrix for all four resolution classes), the node block of the positions
// above, and a dispersed matrix of 64 x 64.
Bytes SampleHalftoneList();
Bytes SampleNodeBlock();
Bytes SampleDitherMatrixBlock();

// The halftone blocks of one ink set.
void WriteHalftoneBlocks(const PrinterFolder& folder, InkSet inkSet);

}  // namespace quilset::printer_data
