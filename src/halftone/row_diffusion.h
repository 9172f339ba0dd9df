// What the row engines share: error kernels, their spreading, the dither offset, the output code
// writer and the checks of a band call.
//
// An error row holds error in 1/32 units. While a line is screened, the entries at and right of
// the current column x hold error for this line, those left of it error for the next line. A
// kernel spreads a residual r by weights in 32nds: a same-line weight at +k is added to entry
// x + k, a next-line weight at -k to entry x - k; the next-line weight at 0 makes the new entry
// x together with the carry, and the one at +1 becomes the new carry, next-line error for column
// x + 1 that entry x + 1 cannot hold yet.
#pragma once

#include <array>
#include <cstdint>

#include "common/status.h"
#include "halftone/halftone.h"

namespace quilset::row_diffusion {

// A sample of white, which prints nothing; and what a dot of any size takes from the value
// that set it (the one-bit engines take the ramp's value for the tone instead).
constexpr int32_t kWhite = 255;
constexpr int32_t kDotValue = 255;

// An error entry in whole levels. The engines read it three ways, each deliberately: the
// two-bit gray engines round to nearest, the one-bit ones round down, and the three-channel
// engine truncates toward zero.
constexpr int32_t ErrorToNearest(int32_t entry) { return (entry + 16) >> 5; }
constexpr int32_t ErrorDown(int32_t entry) { return entry >> 5; }
constexpr int32_t ErrorTowardZero(int32_t entry) { return entry / 32; }

// The grid level of a channel value, rounded up or down by a dither index (0 to 254): the
// larger the lower node's weight, the more indices keep the lower level.
constexpr int32_t GridLevel(const GridStep& step, int32_t index) {
    return step.level + (index >= step.weight ? 1 : 0);
}

// A weight of half adds r >> 1.
constexpr int32_t kHalf = -1;

// Columns from..to, each taking `weight` 32nds (or kHalf).
struct TapRun {
    int32_t from = 0;
    int32_t to = -1;
    int32_t weight = 0;
};

struct Kernel {
    std::array<TapRun, 6> sameLine{};
    std::array<TapRun, 6> nextLine{};

    // In 64ths of the residual: 64 for a kernel that spreads it whole.
    constexpr int32_t Total() const {
        int32_t total = 0;
        for (const auto& runs : {sameLine, nextLine}) {
            for (const TapRun& run : runs) {
                if (run.from > run.to) continue;
                total += (run.to - run.from + 1) * (run.weight == kHalf ? 1 : 2 * run.weight);
            }
        }
        return total;
    }
};

// The kernels of the square ratio, which every row engine uses. "Even" and "odd" are the parity
// of the pixel's dither matrix value.
constexpr Kernel kA{.sameLine = {{{1, 1, 8}, {2, 2, 4}}},
                    .nextLine = {{{-2, -1, 4}, {0, 0, 8}, {1, 1, 4}}}};
constexpr Kernel kBEven{.sameLine = {{{1, 2, 4}, {3, 5, 2}}},
                        .nextLine = {{{-4, -2, 2}, {-1, 0, 4}, {1, 1, 4}}}};
constexpr Kernel kBOdd{.sameLine = {{{1, 2, 4}, {3, 4, 2}}},
                       .nextLine = {{{-4, -2, 2}, {-1, -1, 4}, {0, 0, 6}, {1, 1, 4}}}};
constexpr Kernel kC{.sameLine = {{{1, 3, 3}, {4, 7, 1}}},
                    .nextLine = {{{-7, -6, 1}, {-5, -2, 2}, {-1, 1, 3}}}};
constexpr Kernel kDEven{.sameLine = {{{1, 4, 2}, {5, 10, 1}}},
                        .nextLine = {{{-10, -5, 1}, {-4, 1, 2}}}};
constexpr Kernel kDOdd{.sameLine = {{{1, 4, 2}, {5, 9, 1}, {11, 11, 1}}},
                       .nextLine = {{{-10, -5, 1}, {-4, 1, 2}}}};
constexpr Kernel kNm{.sameLine = {{{1, 1, 8}, {2, 2, 4}}}, .nextLine = {{{-2, -2, 4}, {-1, 0, 8}}}};
constexpr Kernel kNs{.sameLine = {{{1, 1, 8}, {2, 2, 4}}}, .nextLine = {{{-2, -1, 4}, {0, 0, 12}}}};

static_assert(kA.Total() == 64 && kBEven.Total() == 64 && kBOdd.Total() == 64 && kC.Total() == 64 &&
              kDEven.Total() == 64 && kDOdd.Total() == 64 && kNm.Total() == 64 &&
              kNs.Total() == 64);

constexpr int32_t Share(int32_t weight, int32_t residual) {
    return weight == kHalf ? residual >> 1 : weight * residual;
}

// `errors` points at column x. The loops have constant bounds, so each kernel unrolls.
template <Kernel kKernel>
void SpreadWith(int32_t* errors, int32_t residual, int32_t& carry) {
    int32_t entry = carry;
    int32_t nextCarry = 0;
    for (const TapRun& run : kKernel.sameLine) {
        for (int32_t k = run.from; k <= run.to; ++k) errors[k] += Share(run.weight, residual);
    }
    for (const TapRun& run : kKernel.nextLine) {
        for (int32_t k = run.from; k <= run.to; ++k) {
            const int32_t share = Share(run.weight, residual);
            if (k < 0) {
                errors[k] += share;
            } else if (k == 0) {
                entry += share;
            } else {
                nextCarry += share;
            }
        }
    }
    errors[0] = entry;
    carry = nextCarry;
}

using Spreader = void (*)(int32_t* errors, int32_t residual, int32_t& carry);

// A residual that is dropped: the entry takes the carry alone.
inline void Drop(int32_t* errors, int32_t /*residual*/, int32_t& carry) {
    errors[0] = carry;
    carry = 0;
}

// The offset by which the dither matrix shakes a threshold, from a matrix value's low byte.
// The row engines differ in where the second step lies.
template <int32_t kSecondStep>
constexpr int32_t DitherOffset(int32_t index) {
    if (index < 8) return 24;
    if (index < kSecondStep) return 20;
    if (index < 248) return -20;
    return -24;
}

// Packs codes of kBits bits into a row, the first pixel in the top bits, storing nothing past
// the row's own bytes.
template <int32_t kBits>
class CodeWriter {
public:
    static constexpr int32_t kPerByte = 8 / kBits;

    // With `keepLeading` the codes before firstPixel in its byte stay as they were; otherwise
    // they become 0.
    CodeWriter(uint8_t* row, int32_t rowBytes, int32_t firstPixel, bool keepLeading)
        : row_(row), rowBytes_(rowBytes), index_(firstPixel / kPerByte) {
        const int32_t leading = firstPixel % kPerByte;
        shift_ = 8 - kBits * (leading + 1);
        if (keepLeading && leading > 0 && index_ < rowBytes_) {
            accumulator_ = row_[index_] & ~(0xff >> (kBits * leading)) & 0xff;
        }
    }

    void Put(uint32_t code) {
        accumulator_ |= code << shift_;
        shift_ -= kBits;
        if (shift_ < 0) {
            Store();
            shift_ = 8 - kBits;
        }
    }

    // Stores a byte that is only partly filled.
    void Finish() {
        if (shift_ != 8 - kBits) Store();
    }

private:
    void Store() {
        if (index_ < rowBytes_) row_[index_] = static_cast<uint8_t>(accumulator_);
        ++index_;
        accumulator_ = 0;
    }

    uint8_t* row_;
    int32_t rowBytes_;
    int32_t index_;
    int32_t shift_;
    uint32_t accumulator_ = 0;
};

// The row engines index the matrix and the tables without a test: a band before the set-up has
// built them is refused.
inline bool RowTablesReady(const HalftoneContext& context, bool dotTable) {
    return context.matrixCells > 0 && !context.LutA().empty() &&
           !context.ThresholdTable().empty() &&
           (!dotTable || !context.slots[kDotTableSlot].bytes.empty());
}

// Input and output pointers for `lines` lines; the code of what is missing, else kOk.
EngineStatus CheckLines(const BandRequest& band, int32_t lines);

// Zeroes columns from..to - 1 of an error row, clipped to the row.
void ClearColumns(const HalftoneContext& context, int32_t row, int32_t from, int32_t to);

// The line an engine reads: the input itself, or its pixels repeated into the replicated line.
const uint8_t* ReplicatedInput(HalftoneContext& context, const uint8_t* line, int32_t count);

}  // namespace quilset::row_diffusion
