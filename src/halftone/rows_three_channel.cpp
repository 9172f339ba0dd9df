// Three channels to four inks at two bits, each ink on its own row.
//
// A pixel's three channels look up four ink amounts in the packed table. Each amount splits
// into large, medium and small dots. The large and medium dots of every ink are ordered dither:
// a matrix cell below the amount's share of the matrix gets one. The small dots of inks 3, 0 and
// 1 are error-diffused, and that error also accounts for the larger dots; ink 2 has small dots
// by dither as well. An ink whose tones have had no small dots for a few pixels leaves its error
// alone, so flat areas of large dots stay regular.
#include <algorithm>
#include <array>
#include <bit>

#include "halftone/row_diffusion.h"
#include "halftone/row_engines.h"
#include "halftone/try.h"

namespace quilset {
namespace {

using namespace row_diffusion;

constexpr int32_t kChannels = 3;
constexpr int32_t kInks = 4;
constexpr int32_t kDiffusedInks = 3;
constexpr int32_t kPixelBytes = 4;     // three channels and a byte that is not read
constexpr int32_t kGridNodes = 32;     // of the packed table, along each channel
constexpr int32_t kToneEntries = 256;  // of each cumulative table, one an ink amount

// The two matrix rows a line reads: its own (0), and the one this far below it (1).
constexpr int32_t kSecondMatrixRow = 24;

// The rows of the diffused inks, the error row of each, where it reads the matrix (which of
// the two rows, column offset) and how the dither offset enters its small-dot test.
struct DiffusedInk {
    int32_t row;
    int32_t errorRow;
    int32_t matrixRow;
    int32_t matrixColumnOffset;
    int32_t offsetSign;
};
constexpr std::array<DiffusedInk, kDiffusedInks> kDiffusion{{
    {.row = 3, .errorRow = 2, .matrixRow = 1, .matrixColumnOffset = 40, .offsetSign = 1},
    {.row = 0, .errorRow = 0, .matrixRow = 0, .matrixColumnOffset = 0, .offsetSign = 1},
    {.row = 1, .errorRow = 1, .matrixRow = 1, .matrixColumnOffset = 16, .offsetSign = -1},
}};
constexpr int32_t kOrderedRow = 2;
constexpr int32_t kOrderedColumnOffset = 48;
constexpr int32_t kToneColumnOffset = 24;

// An activity register: 16 after a tone with small dots, halved at every pixel.
constexpr uint32_t kActive = 16;

// The three cumulative tables that BuildCumulativeCounts makes, by ink amount a, with
// {S, M, L} its dot fractions and LC the matrix's level counts:
//
//     Ta[a] = LC[L] | (LC[L] + LC[M]) << 16     dotCounts: matrix cells of large, and of large
//                                                or medium dots
//     Tb[a] = LC[L] + LC[M] + LC[S]              allCounts: cells of any dot
//     Tc[a] = S | (S + M + L) << 16              amounts: the small and the whole amount
struct Tones {
    std::span<const uint32_t> dotCounts;
    std::span<const uint32_t> allCounts;
    std::span<const uint32_t> amounts;

    uint32_t Large(int32_t a) const { return dotCounts[a] & 0xffff; }
    uint32_t LargeAndMedium(int32_t a) const { return dotCounts[a] >> 16; }
    uint32_t Small(int32_t a) const { return amounts[a] & 0xffff; }
    int32_t Whole(int32_t a) const { return static_cast<int32_t>(amounts[a] >> 16); }
};

// Large and medium dots by the matrix alone; 0 where neither is due.
uint32_t OrderedCode(const Tones& tones, int32_t a, uint32_t d) {
    if (d < tones.Large(a)) return 3;
    if (d < tones.LargeAndMedium(a)) return 2;
    return 0;
}

// The toggle runs the other way round here: the kernels that the other engines use for an even
// matrix value serve an odd one.
Spreader DiffusedKernel(const Tones& tones, int32_t a, bool dot, bool oddTone) {
    const uint32_t small = tones.Small(a);
    if (tones.LargeAndMedium(a) > 0 || small > 15) return SpreadWith<kA>;
    if (!dot) return SpreadWith<kNm>;
    if (small < 2) return oddTone ? SpreadWith<kDEven> : SpreadWith<kDOdd>;
    if (small < 4) return SpreadWith<kC>;
    return oddTone ? SpreadWith<kBEven> : SpreadWith<kBOdd>;
}

class InkRows {
public:
    InkRows(uint8_t* output, int32_t rowStride, int32_t firstPixel)
        : writers_{CodeWriter<2>(output, rowStride, firstPixel, true),
                   CodeWriter<2>(output + rowStride, rowStride, firstPixel, true),
                   CodeWriter<2>(output + 2 * size_t(rowStride), rowStride, firstPixel, true),
                   CodeWriter<2>(output + 3 * size_t(rowStride), rowStride, firstPixel, true)} {}

    void Put(const std::array<uint32_t, kInks>& codes) {
        for (int32_t ink = 0; ink < kInks; ++ink) writers_[ink].Put(codes[ink]);
    }
    void Finish() {
        for (auto& writer : writers_) writer.Finish();
    }

private:
    std::array<CodeWriter<2>, kInks> writers_;
};

// The four ink amounts of a pixel's grid levels, from the table of its tag.
std::array<int32_t, kInks> NodeAmounts(const HalftoneContext& context,
                                       const std::array<int32_t, kChannels>& levels,
                                       bool firstTable) {
    // With one state, the second is a copy of the first.
    const ByteSpan table = firstTable ? context.stateA.lutData : context.stateB.lutData;
    const uint8_t* node =
        table.data() +
        size_t((levels[0] * kGridNodes + levels[1]) * kGridNodes + levels[2]) * kInks;
    return {node[0], node[1], node[2], node[3]};
}

// A pixel whose grid levels lie within one of the previous pixel's takes the mean of the two
// pixels' amounts, rounded up on an even tone value.
class AmountSmoothing {
public:
    std::array<int32_t, kInks> Smooth(const std::array<int32_t, kChannels>& levels,
                                      std::array<int32_t, kInks> amounts, uint32_t toneValue) {
        const bool near =
            havePrevious_ && std::ranges::equal(levels, previousLevels_, [](int32_t a, int32_t b) {
                return a - b >= -1 && a - b <= 1;
            });
        if (near) {
            const int32_t rounding = toneValue % 2 == 0 ? 1 : 0;
            for (int32_t ink = 0; ink < kInks; ++ink) {
                amounts[ink] = (amounts[ink] + previousAmounts_[ink] + rounding) >> 1;
            }
        }
        havePrevious_ = true;
        previousLevels_ = levels;
        previousAmounts_ = amounts;
        return amounts;
    }

private:
    bool havePrevious_ = false;
    std::array<int32_t, kChannels> previousLevels_{};
    std::array<int32_t, kInks> previousAmounts_{};
};

// The ordered ink's code: large and medium dots, and where neither is due a small one, all by the
// matrix value `d`.
uint32_t OrderedInkCode(const Tones& tones, int32_t a, uint32_t d) {
    const uint32_t code = OrderedCode(tones, a, d);
    return code == 0 && d < tones.allCounts[a] ? 1 : code;
}

// What a diffused ink carries along the row.
struct DiffusedInkState {
    int32_t* errors = nullptr;  // its error row
    int32_t carry = 0;
    uint32_t activity = kActive;
};

// The code of a diffused ink of amount `a` at column x, `d` its matrix value: an ordered dot, or
// a small dot where the error reaches the threshold; the error then spreads, unless the ink has
// had no small dots for a while, when it is dropped.
uint32_t DiffuseInkCode(const Tones& tones, std::span<const int16_t> thresholds,
                        const DiffusedInk& ink, DiffusedInkState& state, int32_t x, int32_t a,
                        uint32_t d, int32_t offset, bool oddTone) {
    state.activity >>= 1;
    if (tones.Small(a) != 0) state.activity |= kActive;
    int32_t* at = state.errors + x;
    uint32_t code = OrderedCode(tones, a, d);
    if (state.activity == 0) {
        Drop(at, 0, state.carry);
        return code;
    }
    const int32_t value = tones.Whole(a) + ErrorTowardZero(at[0]);
    if (code == 0 && tones.Small(a) != 0 && value >= thresholds[a] + ink.offsetSign * offset) {
        code = 1;
    }
    const bool dot = code != 0;
    DiffusedKernel(tones, a, dot, oddTone)(at, dot ? value - kDotValue : value, state.carry);
    return code;
}

void DiffuseRow3Channel(HalftoneContext& context, const uint8_t* input, const uint8_t* tags,
                        uint8_t* output, const BandRequest& band, int32_t lineNumber) {
    const std::span<const GridStep> steps = context.GridStepTable();
    const std::span<const int16_t> thresholds = context.ThresholdTable();
    const std::span<const uint32_t> cumulative = context.CumulativeCounts();
    const Tones tones{cumulative.first(kToneEntries),
                      cumulative.subspan(kToneEntries, kToneEntries),
                      cumulative.subspan(2 * kToneEntries, kToneEntries)};
    const int32_t shift = std::bit_width(uint32_t(context.matrixCells + 1) >> 9);
    const int32_t repeat = std::max(context.params.repeatCode + 1, 1);
    const int32_t row0 = context.MatrixRow(lineNumber);
    const int32_t row1 = context.MatrixRow(lineNumber + kSecondMatrixRow);
    const auto matrix = [&](int32_t row, int32_t x, int32_t dx) -> uint32_t {
        return context
            .DitherMatrix()[row * context.matrixWidth + ((x + dx) & (context.matrixWidth - 1))];
    };

    std::array<DiffusedInkState, kDiffusedInks> diffused{};
    for (int32_t k = 0; k < kDiffusedInks; ++k) {
        diffused[k].errors = context.ErrorColumns(kDiffusion[k].errorRow);
    }
    AmountSmoothing smoothing;
    InkRows rows(output, band.rowStride, band.firstPixel);

    for (int32_t i = 0; i < band.count; ++i) {
        const int32_t x = band.startColumn + i;
        const int32_t source = i / repeat;
        const uint8_t* pixel = input + source * kPixelBytes;
        if (pixel[0] == kWhite && pixel[1] == kWhite && pixel[2] == kWhite) {
            for (DiffusedInkState& ink : diffused) Drop(ink.errors + x, 0, ink.carry);
            rows.Put({0, 0, 0, 0});
            continue;
        }
        const uint32_t toneValue = matrix(row0, x, kToneColumnOffset);
        const int32_t index = static_cast<int32_t>(toneValue >> shift) & 254;
        const int32_t offset = DitherOffset<129>(index);

        std::array<int32_t, kChannels> levels{};
        for (int32_t c = 0; c < kChannels; ++c) levels[c] = GridLevel(steps[pixel[c]], index);
        const bool firstTable = tags == nullptr || tags[source] == HalftoneContext::kFirstTableTag;
        const std::array<int32_t, kInks> amounts =
            smoothing.Smooth(levels, NodeAmounts(context, levels, firstTable), toneValue);

        std::array<uint32_t, kInks> codes{};
        codes[kOrderedRow] =
            OrderedInkCode(tones, amounts[kOrderedRow], matrix(row0, x, kOrderedColumnOffset));
        for (int32_t k = 0; k < kDiffusedInks; ++k) {
            const DiffusedInk& ink = kDiffusion[k];
            const uint32_t d = matrix(ink.matrixRow == 0 ? row0 : row1, x, ink.matrixColumnOffset);
            codes[ink.row] = DiffuseInkCode(tones, thresholds, ink, diffused[k], x,
                                            amounts[ink.row], d, offset, toneValue % 2 != 0);
        }
        rows.Put(codes);
    }
    rows.Finish();
}

// The ordered ink's row becomes the same on both lines: the dots of either.
void MergeInkRowPair(const BandRequest& band) {
    if (band.count <= 0) return;
    const size_t rowOffset = size_t(kOrderedRow) * band.rowStride;
    uint8_t* line0 = band.outputLines[0] + rowOffset;
    uint8_t* line1 = band.outputLines[1] + rowOffset;
    const int32_t first = band.firstPixel / 4;
    const int32_t last = std::min((band.firstPixel + band.count - 1) / 4, band.rowStride - 1);
    for (int32_t byte = first; byte <= last; ++byte) {
        // In the first byte, the codes before firstPixel belong to an earlier call.
        const int32_t mask = byte == first ? 0xff >> (2 * (band.firstPixel % 4)) : 0xff;
        const int32_t merged = (line0[byte] | line1[byte]) & mask;
        line0[byte] = static_cast<uint8_t>((line0[byte] & ~mask) | merged);
        line1[byte] = static_cast<uint8_t>((line1[byte] & ~mask) | merged);
    }
}

// What survives of the error rows from the previous call.
void KeepErrorContinuity(HalftoneContext& context, const BandRequest& band) {
    const int32_t previousLine = context.lastLineNumber;
    const int32_t width = context.Width();
    const int32_t previousEnd = context.lastEndColumn == width ? 0 : context.lastEndColumn;
    for (int32_t row = 0; row < kDiffusedInks; ++row) {
        if (previousLine + band.lines != band.lineNumber) {
            ClearColumns(context, row, 0, width);
            continue;
        }
        if (previousLine == 0 && previousEnd != 0) ClearColumns(context, row, previousEnd, width);
        if (previousLine == band.lineNumber && previousEnd < band.startColumn) {
            ClearColumns(context, row, previousEnd, band.startColumn);
        }
    }
    context.ClearErrorMargins(0, kDiffusedInks);
    context.lastLineNumber = band.lineNumber;
    context.lastEndColumn = band.startColumn + band.count;
}

}  // namespace

EngineStatus HalftoneRowsMode10(HalftoneContext& context, const BandRequest& band) {
    // Columns outside the error rows, or lines that are not there, would be written all the
    // same: they are refused.
    if (!RowTablesReady(context, true)) return EngineStatus::kBadBlock;
    if (!FitsWidth(context, band.startColumn, band.count)) return EngineStatus::kTooWide;
    const int32_t lines = std::min(band.lines, 2);
    QUILSET_TRY(CheckLines(band, lines));
    KeepErrorContinuity(context, band);
    for (int32_t line = 0; line < lines; ++line) {
        DiffuseRow3Channel(context, band.inputLines[line],
                           InputLine(band, 2 + static_cast<size_t>(line)), band.outputLines[line],
                           band, band.lineNumber + line);
    }
    if (lines == 2) MergeInkRowPair(band);
    return EngineStatus::kOk;
}

}  // namespace quilset
