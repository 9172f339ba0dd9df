// The halftoning's per-job record: a copy of the job's parameters and colour states, the block
// numbers of the set-up chain, and 36 numbered buffer slots that hold every table and error row
// the engines read while banding.
//
// The set-up steps fill the slots; the engines only read the tables and update the error rows.
// Which slot holds what depends on the mode (see SlotId). A slot either owns its bytes or views a
// part of another slot's allocation, so several tables can share one block:
//
//     slot 26 owns  [ Ramp 512 | ThresholdTable 1024 | GridStepTable 512 | DotTable ... ]
//     slot 27, 28, 29 view their parts of it
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "common/halftone_params.h"
#include "common/separation_state.h"
#include "common/status.h"
#include "services/memory.h"

namespace quilset {

// How a job is screened, chosen once from the parameters.
enum class HalftoneMode : int32_t {
    kGrayHalved = 3,     // gray, two input samples an output pixel; screened as kGray
    kGray = 6,           // gray, three dot sizes, by rows
    kColor = 7,          // four inputs to seven inks, three dot sizes, by 2 x 2 cells
    kColorBilevel = 8,   // as kColor with one dot size
    kThreeChannel = 10,  // three inputs to four inks, three dot sizes, by rows
    kGrayBilevel = 11,   // gray, one dot size, by rows
};

// The slots of the context, by what they hold.
enum SlotId : int32_t {
    kTagRowSlot = 0,    // one tag byte a pixel, all 85: every pixel uses the first colour table
    kLutASlot = 1,      // the first colour table; in the gray modes the density curve
    kLutBSlot = 2,      // the second colour table, when two states were given
    kErrorRowSlot = 3,  // the row engines: the first of their error rows; the cell engines:
                        // all their error rows, interleaved (CellErrorRows)
    kDitherMatrixSlot = 24,    // uint16 cells, row by row
    kLevelCountsSlot = 25,     // 256 uint16, in the matrix's allocation
    kRampSlot = 26,            // 256 int16; three tables of 256 uint32 in kThreeChannel
    kThresholdTableSlot = 27,  // 256 int16
    kGridStepTableSlot = 28,   // 256 GridStep
    kDotTableSlot = 29,        // DotSize (kColor) or DotFraction (row modes) entries
    kReplicatedLineSlot = 30,  // two: input lines with each pixel repeated
    kBlankLineSlot = 32,       // pixels of four bytes, the first three 255
    kReplicatedTagsSlot = 33,  // two: tag rows with each tag repeated
    kScratchRowsSlot = 35,     // output rows for one cell
    kSlotCount = 36,
};

// An error row has this many entries before column 0 and after the last column, so that the
// widest kernel spreads error across either end without a bounds test.
constexpr int32_t kErrorMargin = 40;

// The inks of the cell engines, one ink row each in every output line.
constexpr int kInkCount = 7;

// The cell engines screen each ink in one dot layer a dot size: three, or one at one bit a pixel.
constexpr int32_t kCellLayers = 3;
constexpr int32_t kBilevelCellLayers = 1;

// The error rows of the cell engines: for each of their seven inks and each layer, one entry a
// column, with the margins. They are stored interleaved, one layer after another, so that the
// seven inks of a column are next to each other and a layer steps its inks side by side:
//
//     column    -40             ...   t                 t+1               ...   width+39
//             ┌─────────────────┬───┬─────────────────┬─────────────────┬───┬─────────────────┐
//     layer 1 │ k0 k1 ... k6  · │...│ k0 k1 ... k6  · │ k0 k1 ... k6  · │...│ k0 k1 ... k6  · │
//             ├─────────────────┼───┼─────────────────┼─────────────────┼───┼─────────────────┤
//     layer 2 │ ...                                                                            │
//
// k0 to k6 are the inks in the order they are screened; the eighth entry belongs to no ink and
// stays 0. One ink's row is thus every eighth entry of its layer.
class CellErrorRows {
public:
    static constexpr int32_t kEntriesPerColumn = 8;

    CellErrorRows(std::span<int32_t> entries, int32_t width)
        : entries_(entries), columns_(static_cast<size_t>(width) + 2 * kErrorMargin) {}

    // Entries a layer takes at a width, margins included.
    static size_t LayerEntries(int32_t width) {
        return kEntriesPerColumn * (static_cast<size_t>(width) + 2 * kErrorMargin);
    }

    // The whole layers that the rows hold.
    int32_t Layers() const {
        return columns_ == 0
                   ? 0
                   : static_cast<int32_t>(entries_.size() / (kEntriesPerColumn * columns_));
    }

    // The entry of ink 0 at column 0 of a layer (0 to Layers() - 1). Ink k at column c is entry
    // kEntriesPerColumn * c + k from there, for c from -kErrorMargin to width + kErrorMargin - 1.
    int32_t* Columns(int32_t layer) const {
        return entries_.data() +
               kEntriesPerColumn * (static_cast<size_t>(layer) * columns_ + kErrorMargin);
    }

    // Ink `ink`'s entry at a column of a layer.
    int32_t& At(int32_t ink, int32_t layer, int32_t column) const {
        return Columns(layer)[kEntriesPerColumn * static_cast<ptrdiff_t>(column) + ink];
    }

    // Zeroes columns [from, to) of every ink and layer, leaving the margins.
    void ClearColumns(int32_t from, int32_t to) const;
    // Zeroes the margins of every ink and layer. Spread error lands there and is never read back;
    // cleared, it cannot grow without bound over a long job.
    void ClearMargins() const;

private:
    std::span<int32_t> entries_;
    size_t columns_ = 0;  // a layer's, margins included
};

// One piece of engine memory held by the context.
struct BufferSlot {
    EngineBuffer<uint8_t> owned;  // empty when the slot views another slot's allocation
    std::span<uint8_t> bytes;     // what the slot covers

    // Takes `size` bytes of its own. The buffers of the engine pool always come zero-filled.
    [[nodiscard]] EngineStatus Allocate(size_t size);
    // Views bytes that another slot owns.
    void View(std::span<uint8_t> part) {
        owned.Free();
        bytes = part;
    }

    // The bytes as an array of T; the allocations are aligned for any T.
    template <typename T>
    std::span<T> As() const {
        return {reinterpret_cast<T*>(bytes.data()), bytes.size() / sizeof(T)};
    }
};

// An entry of the GridStepTable: for an 8-bit channel value, the grid node at or below it and
// the share (0 to 255) of that lower node, 255 when the value lies on a node.
struct GridStep {
    uint8_t level;
    uint8_t weight;
};

// An entry of the DotSizeTable (kColor): the amounts of the three dot layers for an ink amount,
// 4080 being one full dot. c makes dot code 3, u code 2, t code 1; total = c + u + t <= 4080.
struct DotSize {
    int16_t t;
    int16_t u;
    int16_t c;
    int16_t total;
};

// An entry of the DotFractionTable (row modes): the amounts (0 to 255) of dot codes 1, 2 and 3
// for a tone. In the gray modes the set-up rewrites small and medium as shares of what the
// larger sizes leave; sum is always below 256.
struct DotFraction {
    int16_t small;
    int16_t medium;
    int16_t large;
    int16_t sum;
};

// The tone levels at which the row engines switch to wider error kernels, falling or equal.
struct DiffusionThresholds {
    int32_t t0 = 0;
    int32_t t1 = 0;
    int32_t t2 = 0;
    int32_t t3 = 0;
};

struct HalftoneContext : AllocatedFrom<EnginePool> {
    static constexpr int32_t kBlockNumberCount = 16;
    static constexpr int32_t kDotSizeCount = 512;
    static constexpr int32_t kDotFractionCount = 256;
    static constexpr uint8_t kFirstTableTag = 85;

    HalftoneParams params;  // width is one more than given; set-up may rewrite repeatCode
    std::array<int16_t, kBlockNumberCount> blockNumbers{};  // read by the first set-up step
    int32_t stateCount = 1;
    SeparationState stateA;  // after set-up its colour table is the regridded one
    SeparationState stateB;  // the second state, or stateA again
    std::array<BufferSlot, kSlotCount> slots{};
    int32_t lastLineNumber = 0;  // of the previous band call
    int32_t lastEndColumn = 0;   // startColumn + count of the previous band call
    int32_t setupStep = 0;       // set-up calls made so far
    int32_t matrixWidth = 0;     // a power of two
    int32_t matrixHeight = 0;
    int32_t matrixCells = 0;
    DiffusionThresholds diffusionThresholds;
    int32_t dotTableBlock = kNoBlock;
    int32_t planeReplication = 1;  // times each input pixel is repeated before an engine sees it
    HalftoneMode halftoneMode = HalftoneMode::kGray;
    uint8_t* tagRow = nullptr;       // kTagRowSlot's bytes
    uint8_t* blankLine = nullptr;    // kBlankLineSlot's bytes
    uint8_t* scratchRows = nullptr;  // kScratchRowsSlot's bytes

    // Pixels a line: the given width + 1.
    int32_t Width() const { return params.width; }

    // A row engine's row `row` whole: kErrorMargin entries, one a column, kErrorMargin entries.
    std::span<int32_t> ErrorRow(int32_t row) const {
        return slots[kErrorRowSlot + row].As<int32_t>();
    }
    // The entry of column 0 of row `row`; columns -kErrorMargin to width + kErrorMargin - 1 exist.
    int32_t* ErrorColumns(int32_t row) const { return ErrorRow(row).data() + kErrorMargin; }

    // The cell engines' error rows, all in the first error row slot.
    CellErrorRows CellRows() const { return {slots[kErrorRowSlot].As<int32_t>(), Width()}; }
    // Makes `layers` layers of the cell engines' error rows at the context's width, all 0.
    [[nodiscard]] EngineStatus AllocateCellErrorRows(int32_t layers);

    std::span<const uint8_t> LutA() const { return slots[kLutASlot].bytes; }
    std::span<const uint8_t> LutB() const { return slots[kLutBSlot].bytes; }
    std::span<const uint16_t> DitherMatrix() const {
        return slots[kDitherMatrixSlot].As<const uint16_t>();
    }
    // The matrix row of a line; a line before the first still finds one.
    int32_t MatrixRow(int32_t lineNumber) const {
        const int32_t row = lineNumber % matrixHeight;
        return row < 0 ? row + matrixHeight : row;
    }
    // The matrix cell for a line and a column; the columns wrap at the matrix width.
    uint16_t DitherAt(int32_t lineNumber, int32_t column) const {
        return DitherMatrix()[MatrixRow(lineNumber) * matrixWidth + (column & (matrixWidth - 1))];
    }
    std::span<const uint16_t> LevelCounts() const {
        return slots[kLevelCountsSlot].As<const uint16_t>();
    }
    std::span<const int16_t> Ramp() const { return slots[kRampSlot].As<const int16_t>(); }
    std::span<const int16_t> ThresholdTable() const {
        return slots[kThresholdTableSlot].As<const int16_t>();
    }
    std::span<const GridStep> GridStepTable() const {
        return slots[kGridStepTableSlot].As<const GridStep>();
    }
    // kColor: 512 entries, in the second half of the dot-table area.
    std::span<const DotSize> DotSizeTable() const {
        return slots[kDotTableSlot].As<const DotSize>().subspan(kDotSizeCount);
    }
    // Row modes: 256 entries.
    std::span<const DotFraction> DotFractionTable() const {
        return slots[kDotTableSlot].As<const DotFraction>().first(kDotFractionCount);
    }
    // kGray and kGrayHalved: entry 0 is the jitter span m, then m + 255 tone indices.
    std::span<const int16_t> DensityCurve() const { return slots[kLutASlot].As<const int16_t>(); }
    // kThreeChannel: three tables of 256 cumulative counts, in the Ramp slot.
    std::span<const uint32_t> CumulativeCounts() const {
        return slots[kRampSlot].As<const uint32_t>();
    }

    // Zeroes the margins of `count` row engine error rows from `first`. Spread error lands there
    // and is never read back; cleared, it cannot grow without bound over a long job.
    void ClearErrorMargins(int32_t first, int32_t count) const;
};

// The columns a call may cover: within the context's width. A negative start or count does not
// fit, and the end is summed in 64 bits so that it cannot wrap.
inline bool FitsWidth(const HalftoneContext& context, int32_t startColumn, int32_t count) {
    return startColumn >= 0 && count >= 0 && int64_t{startColumn} + count <= context.Width();
}

}  // namespace quilset
