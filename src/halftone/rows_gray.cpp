// Gray at two bits: three dot sizes decided in cascade, each with an error stream of its own.
//
// A sample, jittered by the dither matrix, picks a tone from the density curve; the tone gives
// the amounts of the large, medium and small dots. The large stream decides first; where it
// sets no dot the medium stream decides, then the small one. A stream that a larger dot made
// idle passes its error on unchanged, half to the next column.
#include <algorithm>
#include <array>
#include <span>

#include "halftone/row_diffusion.h"
#include "halftone/row_engines.h"
#include "halftone/try.h"

namespace quilset {
namespace {

using namespace row_diffusion;

enum Stream : int32_t { kLarge = 0, kMedium = 1, kSmall = 2, kStreamCount = 3 };

// The dot code that each stream sets.
constexpr std::array<uint32_t, kStreamCount> kStreamCode{3, 2, 1};

// Kernels of the other ratios, weights in 32nds by column offset; the square ones are shared.
// E: 2 x hRes = vRes.
constexpr Kernel kE1{.sameLine = {{{1, 2, 4}}}, .nextLine = {{{-1, 1, 8}}}};
constexpr Kernel kE2{.sameLine = {{{1, 1, 4}, {2, 2, 2}}},
                     .nextLine = {{{-2, -2, 2}, {-1, -1, 4}, {0, 0, 16}, {1, 1, 4}}}};
constexpr Kernel kE3{.sameLine = {{{1, 4, 2}}},
                     .nextLine = {{{-4, -2, 2}, {-1, -1, 4}, {0, 0, 8}, {1, 1, 6}}}};
constexpr Kernel kE4{.sameLine = {{{1, 4, 2}, {5, 11, 1}}},
                     .nextLine = {{{-9, -5, 1}, {-4, 1, 2}}}};
constexpr Kernel kEn{.sameLine = {{{1, 1, 8}}}, .nextLine = {{{-1, -1, 8}, {0, 0, 16}}}};

// F: 720 x 360.
constexpr Kernel kF1{.sameLine = {{{1, 2, 4}, {3, 4, 2}}}, .nextLine = {{{-4, -3, 2}, {-2, 1, 4}}}};
// Its weights total 34 32nds: a little more error than the residual is passed on.
constexpr Kernel kF2{.sameLine = {{{1, 2, 4}, {3, 6, 2}}}, .nextLine = {{{-6, -2, 2}, {-1, 0, 4}}}};
constexpr Kernel kF3{.sameLine = {{{1, 4, 2}, {5, 9, 1}}},
                     .nextLine = {{{-11, -5, 1}, {-4, 1, 2}}}};
constexpr Kernel kFn{.sameLine = {{{1, 1, 16}, {2, 3, 2}}},
                     .nextLine = {{{-3, -1, 2}, {0, 0, 4}, {1, 1, 2}}}};

// G: hRes = 2 x vRes.
constexpr Kernel kG1 = kF1;
constexpr Kernel kG2{.sameLine = {{{1, 3, 3}, {4, 5, 2}, {6, 7, 1}}},
                     .nextLine = {{{-7, -6, 1}, {-5, -4, 2}, {-3, -1, 3}, {0, 0, 2}}}};
constexpr Kernel kG3{.sameLine = {{{1, 5, 2}, {6, 10, 1}}},
                     .nextLine = {{{-10, -6, 1}, {-5, 0, 2}}}};
constexpr Kernel kGnEven{.sameLine = {{{1, 1, 8}, {2, 2, 4}}},
                         .nextLine = {{{-3, -1, 4}, {0, 0, 8}}}};
constexpr Kernel kGnOdd{.sameLine = {{{1, 3, 4}}}, .nextLine = {{{-2, -2, 4}, {-1, 0, 8}}}};

// H: 2880 x 720.
constexpr Kernel kH1 = kG3;
constexpr Kernel kH2 = kF3;
constexpr Kernel kH3{.sameLine = {{{1, 1, 2}, {2, 13, 1}}},
                     .nextLine = {{{-13, -2, 1}, {-1, 1, 2}}}};
constexpr Kernel kH4{.sameLine = {{{1, 9, 1}, {10, 21, kHalf}}},
                     .nextLine = {{{-23, -10, kHalf}, {-9, -1, 1}, {0, 1, kHalf}}}};
constexpr Kernel kHn1{.sameLine = {{{1, 2, 8}, {3, 3, 4}, {4, 4, 2}}}, .nextLine = {{{-4, 0, 2}}}};
constexpr Kernel kHn2{.sameLine = {{{1, 1, 16}, {2, 3, 2}}},
                      .nextLine = {{{-4, -1, 2}, {0, 0, 4}}}};

static_assert(kE1.Total() == 64 && kE2.Total() == 64 && kE3.Total() == 64 && kE4.Total() == 64 &&
              kEn.Total() == 64);
static_assert(kF1.Total() == 64 && kF2.Total() == 68 && kF3.Total() == 64 && kFn.Total() == 64);
static_assert(kG2.Total() == 64 && kG3.Total() == 64 && kGnEven.Total() == 64 &&
              kGnOdd.Total() == 64);
static_assert(kH3.Total() == 64 && kH4.Total() == 64 && kHn1.Total() == 64 && kHn2.Total() == 64);

// What a pixel's decisions depend on besides the stream's own value.
struct PixelContext {
    const DiffusionThresholds& thresholds;
    int32_t offset;  // of the dither
    bool odd;        // parity of the dither matrix value
};

// The pixel steps, one for each ratio of the resolutions. They share the cascade, which
// DiffuseCascade below runs for each of them, and differ only in how the dither offset enters
// each stream's test, which kernel spreads a dot's residual, and what happens to the residual of
// no dot.

// hRes = vRes, and every ratio that has no step of its own.
struct DiffusePixel1x1 {
    static constexpr std::array<int32_t, kStreamCount> kOffsetSign{0, 1, 1};

    static Spreader DotKernel(int32_t level, const PixelContext& pixel) {
        const DiffusionThresholds& t = pixel.thresholds;
        if (level > t.t0) return SpreadWith<kA>;
        if (level > t.t1) return pixel.odd ? SpreadWith<kBOdd> : SpreadWith<kBEven>;
        if (level > t.t2) return SpreadWith<kC>;
        return pixel.odd ? SpreadWith<kDOdd> : SpreadWith<kDEven>;
    }

    static Spreader NoDotKernel(Stream stream, int32_t level, const PixelContext& pixel) {
        switch (stream) {
        case kLarge: return level == 0 ? Drop : SpreadWith<kA>;
        case kMedium:
            if (level == 0) return Drop;
            return level > pixel.thresholds.t0 ? SpreadWith<kA> : SpreadWith<kNm>;
        default: return SpreadWith<kNs>;
        }
    }
};

// 2 x hRes = vRes.
struct DiffusePixel1x2 {
    static constexpr std::array<int32_t, kStreamCount> kOffsetSign{0, 1, 1};

    static Spreader DotKernel(int32_t level, const PixelContext& pixel) {
        const DiffusionThresholds& t = pixel.thresholds;
        if (level > t.t0) return SpreadWith<kE1>;
        if (level > t.t1) return SpreadWith<kE2>;
        if (level > t.t2) return SpreadWith<kE3>;
        return SpreadWith<kE4>;
    }

    static Spreader NoDotKernel(Stream stream, int32_t level, const PixelContext& pixel) {
        if (stream != kSmall && level == 0) return Drop;
        return level > pixel.thresholds.t1 ? SpreadWith<kE2> : SpreadWith<kEn>;
    }
};

// Exactly 720 x 360. Its medium dots take the dither offset the other way round, its bands lie
// at fixed levels, and no residual is ever dropped.
struct DiffusePixel720x360 {
    static constexpr std::array<int32_t, kStreamCount> kOffsetSign{1, -1, 1};

    static Spreader DotKernel(int32_t level, const PixelContext& /*pixel*/) {
        if (level >= 12) return SpreadWith<kF1>;
        if (level >= 7) return SpreadWith<kF2>;
        return SpreadWith<kF3>;
    }

    static Spreader NoDotKernel(Stream /*stream*/, int32_t /*level*/, const PixelContext&) {
        return SpreadWith<kFn>;
    }
};

// hRes = 2 x vRes, other than 720 x 360.
struct DiffusePixel2x1 {
    static constexpr std::array<int32_t, kStreamCount> kOffsetSign{0, 1, 1};

    static Spreader DotKernel(int32_t level, const PixelContext& pixel) {
        if (level > pixel.thresholds.t0) return SpreadWith<kG1>;
        if (level > pixel.thresholds.t1) return SpreadWith<kG2>;
        return SpreadWith<kG3>;
    }

    static Spreader NoDotKernel(Stream stream, int32_t level, const PixelContext& pixel) {
        if (stream != kSmall && level == 0) return Drop;
        return pixel.odd ? SpreadWith<kGnOdd> : SpreadWith<kGnEven>;
    }
};

// Exactly 2880 x 720, with its bands at fixed levels.
struct DiffusePixel4x1 {
    static constexpr std::array<int32_t, kStreamCount> kOffsetSign{0, 1, 1};

    static Spreader DotKernel(int32_t level, const PixelContext& /*pixel*/) {
        if (level >= 16) return SpreadWith<kH1>;
        if (level >= 6) return SpreadWith<kH2>;
        if (level >= 2) return SpreadWith<kH3>;
        return SpreadWith<kH4>;
    }

    static Spreader NoDotKernel(Stream stream, int32_t level, const PixelContext& pixel) {
        if (stream != kSmall && level == 0) return Drop;
        if (level >= 16) return SpreadWith<kHn1>;
        if (level >= 2) return SpreadWith<kHn2>;
        return pixel.odd ? SpreadWith<kGnOdd> : SpreadWith<kGnEven>;
    }
};

// A stream that a larger dot left idle: half its error moves on to the next column.
void PassOn(int32_t* errors, int32_t& carry) {
    const int32_t half = errors[0] >> 1;
    errors[1] += half;
    errors[0] = half + carry;
    carry = 0;
}

// The cascade of one pixel: large, then medium, then small, each stream deciding only while no
// larger dot is set. `errors` point at the pixel's column; the result is its code.
template <typename PixelStep>
uint32_t DiffuseCascade(const std::array<int32_t*, kStreamCount>& errors,
                        std::array<int32_t, kStreamCount>& carries,
                        const std::array<int32_t, kStreamCount>& levels,
                        std::span<const int16_t> thresholds, const PixelContext& pixel) {
    uint32_t code = 0;
    for (int32_t s = 0; s < kStreamCount; ++s) {
        int32_t* at = errors[s];
        if (code != 0) {
            PassOn(at, carries[s]);
            continue;
        }
        const int32_t level = levels[s];
        const int32_t value = level + ErrorToNearest(at[0]);
        const int32_t threshold = thresholds[level] + PixelStep::kOffsetSign[s] * pixel.offset;
        if (threshold < value) {
            code = kStreamCode[s];
            PixelStep::DotKernel(level, pixel)(at, value - kDotValue, carries[s]);
        } else {
            PixelStep::NoDotKernel(static_cast<Stream>(s), level, pixel)(at, value, carries[s]);
        }
    }
    return code;
}

// The tone index reads the matrix this many columns to the right of the dither value.
constexpr int32_t kJitterColumnOffset = 24;

// How a row engine reads its input: a sample a pixel (each twice with repeatCode 1), or, where
// the engine allows it, two samples a pixel for a halved raster.
enum class HalvedInput : bool { kRepeated, kPaired };

// One output row. The engine's name tells the ratio it serves; all share this body.
template <typename PixelStep, HalvedInput kHalvedInput = HalvedInput::kRepeated>
EngineStatus DiffuseGrayRow(HalftoneContext& context, const uint8_t* input, uint8_t* output,
                            const BandRequest& band, int32_t lineNumber) {
    if (!FitsWidth(context, band.startColumn, band.count)) return EngineStatus::kTooWide;
    std::array<int32_t*, kStreamCount> errors{};
    for (int32_t s = 0; s < kStreamCount; ++s) errors[s] = context.ErrorColumns(s);
    std::array<int32_t, kStreamCount> carries{};
    const std::span<const int16_t> curve = context.DensityCurve();
    const int32_t jitterSpan = curve[0];
    const std::span<const DotFraction> fractions = context.DotFractionTable();
    const std::span<const int16_t> thresholds = context.ThresholdTable();
    const int32_t repeatCode = context.params.repeatCode;
    const bool halved =
        kHalvedInput == HalvedInput::kPaired && repeatCode == HalftoneParams::kHalved;
    CodeWriter<2> writer(output, band.rowStride, band.firstPixel, false);

    for (int32_t i = 0; i < band.count; ++i) {
        const int32_t x = band.startColumn + i;
        int32_t v = 0;
        bool complementary = false;  // a pair of samples whose bits are each other's inverse
        if (halved) {
            const uint8_t p = input[2 * i];
            const uint8_t q = input[2 * i + 1];
            v = std::min(p, q);
            complementary = (p ^ q) == 0xff;
        } else {
            v = input[repeatCode == 1 ? i >> 1 : i];
        }
        if (v == kWhite) {
            for (int32_t s = 0; s < kStreamCount; ++s) Drop(errors[s] + x, 0, carries[s]);
            writer.Put(0);
            continue;
        }
        const int32_t t = context.DitherAt(lineNumber, x);
        const PixelContext pixel{.thresholds = context.diffusionThresholds,
                                 .offset = DitherOffset<130>(t & 254),
                                 .odd = (t & 1) != 0};
        const int32_t jitter = context.DitherAt(lineNumber, x + kJitterColumnOffset) % jitterSpan;
        const int32_t tone = curve[jitter + v + 1];
        const DotFraction& amounts = fractions[tone];
        const std::array<int32_t*, kStreamCount> at{errors[kLarge] + x, errors[kMedium] + x,
                                                    errors[kSmall] + x};
        uint32_t code = DiffuseCascade<PixelStep>(
            at, carries, {amounts.large, amounts.medium, amounts.small}, thresholds, pixel);
        // Such a pair, black beside white for one, keeps the smallest dot even at tone 0.
        if (halved && complementary && tone == 0) code = 1;
        writer.Put(code);
    }
    writer.Finish();
    return EngineStatus::kOk;
}

EngineStatus DiffuseRow1x1(HalftoneContext& context, const uint8_t* input, uint8_t* output,
                           const BandRequest& band, int32_t lineNumber) {
    return DiffuseGrayRow<DiffusePixel1x1>(context, input, output, band, lineNumber);
}

EngineStatus DiffuseRow1x2(HalftoneContext& context, const uint8_t* input, uint8_t* output,
                           const BandRequest& band, int32_t lineNumber) {
    return DiffuseGrayRow<DiffusePixel1x2, HalvedInput::kPaired>(context, input, output, band,
                                                                 lineNumber);
}

EngineStatus DiffuseRow720x360(HalftoneContext& context, const uint8_t* input, uint8_t* output,
                               const BandRequest& band, int32_t lineNumber) {
    return DiffuseGrayRow<DiffusePixel720x360>(context, input, output, band, lineNumber);
}

EngineStatus DiffuseRow2x1(HalftoneContext& context, const uint8_t* input, uint8_t* output,
                           const BandRequest& band, int32_t lineNumber) {
    return DiffuseGrayRow<DiffusePixel2x1>(context, input, output, band, lineNumber);
}

EngineStatus DiffuseRow4x1(HalftoneContext& context, const uint8_t* input, uint8_t* output,
                           const BandRequest& band, int32_t lineNumber) {
    return DiffuseGrayRow<DiffusePixel4x1>(context, input, output, band, lineNumber);
}

using GrayRowEngine = EngineStatus (*)(HalftoneContext&, const uint8_t*, uint8_t*,
                                       const BandRequest&, int32_t);

// The ratio is tested in this order: the two exact resolutions first.
GrayRowEngine SelectGrayEngine(int32_t hRes, int32_t vRes) {
    if (hRes == 2880 && vRes == 720) return DiffuseRow4x1;
    if (hRes == 720 && vRes == 360) return DiffuseRow720x360;
    if (hRes == vRes) return DiffuseRow1x1;
    if (hRes == 2 * vRes) return DiffuseRow2x1;
    if (2 * hRes == vRes) return DiffuseRow1x2;
    return DiffuseRow1x1;
}

// What survives of the error rows from the previous call: the columns it covered, when this
// call continues its line or starts the next pair.
void ResetErrorRows(HalftoneContext& context, int32_t count, int32_t startColumn,
                    int32_t lineNumber) {
    const int32_t previousLine = context.lastLineNumber;
    const int32_t previousEnd = context.lastEndColumn;
    const int32_t width = context.Width();
    for (int32_t row = 0; row < kStreamCount; ++row) {
        if (lineNumber == previousLine) {
            ClearColumns(context, row, previousEnd + 1, startColumn);
        } else if (lineNumber == previousLine + 2) {
            ClearColumns(context, row, 0, startColumn);
            ClearColumns(context, row, previousEnd, width);
        } else {
            ClearColumns(context, row, 0, width);
        }
    }
    context.ClearErrorMargins(0, kStreamCount);
    context.lastEndColumn = startColumn + count;
    context.lastLineNumber = lineNumber;
}

}  // namespace

EngineStatus HalftoneRowsMode6(HalftoneContext& context, const BandRequest& band) {
    if (!RowTablesReady(context, true)) return EngineStatus::kBadBlock;
    ResetErrorRows(context, band.count, band.startColumn, band.lineNumber);
    if (band.lines <= 0) return EngineStatus::kOk;
    if (!FitsWidth(context, band.startColumn, band.count)) return EngineStatus::kTooWide;
    QUILSET_TRY(CheckLines(band, band.lines));
    const GrayRowEngine engine = SelectGrayEngine(context.params.hRes, context.params.vRes);
    for (int32_t i = 0; i < band.lines; ++i) {
        const uint8_t* input = ReplicatedInput(context, band.inputLines[i], band.count);
        QUILSET_TRY(engine(context, input, band.outputLines[i], band, band.lineNumber + i));
    }
    return EngineStatus::kOk;
}

}  // namespace quilset
