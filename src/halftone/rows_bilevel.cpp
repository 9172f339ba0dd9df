// Gray at one bit: one error stream decides dot or no dot.
//
// The tone of a pixel is the density curve at its grid level on the colour table's first axis,
// the level rounded up or down by the dither matrix, and smoothed with the previous pixel's
// tone when the two lie on neighbouring levels. A dot takes away the ramp's amount for that
// tone rather than a fixed full dot, so lighter classes of media print fewer, fuller dots.
// The error row carries over from line to line and call to call; only white pixels reset it.
#include <algorithm>
#include <array>

#include "halftone/row_diffusion.h"
#include "halftone/row_engines.h"
#include "halftone/try.h"

namespace quilset {
namespace {

using namespace row_diffusion;

// Kernels of their own, weights in 32nds by column offset; the square engine's others are the
// shared ones.

// W, for the square engine's faintest dots, which spread widest. Its weights total 30 32nds: a
// little error is lost.
constexpr Kernel kWEven{.sameLine = {{{1, 14, 1}}}, .nextLine = {{{-15, -15, 1}, {-13, 1, 1}}}};
constexpr Kernel kWOdd{.sameLine = {{{1, 14, 1}}}, .nextLine = {{{-14, 1, 1}}}};

// The wide engine's kernels have no parity.
constexpr Kernel kLightGap{.sameLine = {{{1, 1, 16}, {2, 2, 4}, {3, 3, 2}}},
                           .nextLine = {{{-3, -1, 2}, {0, 0, 4}}}};
constexpr Kernel kFaintGap{.sameLine = {{{1, 1, 12}, {2, 4, 2}}},
                           .nextLine = {{{-5, -1, 2}, {0, 0, 4}}}};
constexpr Kernel kDarkDot{.sameLine = {{{1, 5, 2}, {6, 10, 1}}},
                          .nextLine = {{{-10, -6, 1}, {-5, 0, 2}}}};
constexpr Kernel kMidDot{.sameLine = {{{1, 5, 2}, {6, 12, 1}}},
                         .nextLine = {{{-12, -2, 1}, {-1, 0, 2}}}};
constexpr Kernel kLightDot{.sameLine = {{{1, 13, 1}, {14, 17, kHalf}}},
                           .nextLine = {{{-19, -14, kHalf}, {-13, -1, 1}, {0, 1, kHalf}}}};
constexpr Kernel kFaintDot{.sameLine = {{{1, 6, 1}, {7, 24, kHalf}}},
                           .nextLine = {{{-26, -7, kHalf}, {-6, 0, 1}}}};

static_assert(kWEven.Total() == 60 && kWOdd.Total() == 60);
static_assert(kLightGap.Total() == 64 && kFaintGap.Total() == 64 && kDarkDot.Total() == 64 &&
              kMidDot.Total() == 64 && kLightDot.Total() == 64 && kFaintDot.Total() == 64);

// Which kernel spreads a pixel's residual, at hRes = vRes and at every other ratio served but
// the wide one.
struct Kernels1x1 {
    static Spreader Select(bool dot, int32_t u, const DiffusionThresholds& t, bool odd) {
        if (u > t.t0) return SpreadWith<kA>;
        if (!dot) return SpreadWith<kNm>;
        if (u > t.t1) return odd ? SpreadWith<kBOdd> : SpreadWith<kBEven>;
        if (u > t.t2) return SpreadWith<kC>;
        const int32_t faintest = odd ? t.t3 : t.t3 - 1;
        if (u > faintest) return odd ? SpreadWith<kDOdd> : SpreadWith<kDEven>;
        return odd ? SpreadWith<kWOdd> : SpreadWith<kWEven>;
    }
};

// At hRes = 2 x vRes.
struct Kernels2x1 {
    static Spreader Select(bool dot, int32_t u, const DiffusionThresholds& t, bool /*odd*/) {
        if (!dot) return u > t.t3 ? SpreadWith<kLightGap> : SpreadWith<kFaintGap>;
        if (u > t.t0) return SpreadWith<kDarkDot>;
        if (u > t.t1) return SpreadWith<kMidDot>;
        if (u > t.t2) return SpreadWith<kLightDot>;
        return SpreadWith<kFaintDot>;
    }
};

// Before the first pixel no level is near enough to smooth with.
constexpr int32_t kNoLevel = 32767;

// One output row; the checks of the call are made before its first line.
template <typename Kernels>
void DiffuseBilevelRow(HalftoneContext& context, const uint8_t* input, uint8_t* output,
                       const BandRequest& band, int32_t lineNumber) {
    context.lastLineNumber = lineNumber;

    int32_t* errors = context.ErrorColumns(0);
    int32_t carry = 0;
    const std::span<const GridStep> steps = context.GridStepTable();
    const std::span<const int16_t> curve = context.DensityCurve();
    const std::span<const int16_t> thresholds = context.ThresholdTable();
    const std::span<const int16_t> ramp = context.Ramp();
    // Each input sample serves repeatCode + 1 pixels; a halved raster is read sample by sample.
    const int32_t repeat = std::max(context.params.repeatCode + 1, 1);
    CodeWriter<1> writer(output, band.rowStride, band.firstPixel, true);

    int32_t previousLevel = kNoLevel;
    int32_t smoothed = 0;
    for (int32_t i = 0; i < band.count; ++i) {
        const int32_t x = band.startColumn + i;
        const uint8_t v = input[i / repeat];
        const int32_t t = context.DitherAt(lineNumber, x);
        const GridStep step = steps[v];
        const int32_t level = GridLevel(step, t & 254);
        int32_t u = curve[level];
        if (const int32_t apart = previousLevel - level; apart >= -1 && apart <= 1) {
            smoothed = (smoothed >> 1) + u;
            u = (smoothed + 1) >> 1;
        } else {
            smoothed = 2 * u;
        }
        previousLevel = level;

        if (v == kWhite) {
            errors[x] = 0;
            carry = 0;
            writer.Put(0);
            continue;
        }
        const int32_t value = u + ErrorDown(errors[x]);
        const int32_t offset = DitherOffset<129>(t & 255);
        const bool dot = value >= offset + thresholds[u];
        const int32_t residual = dot ? value - ramp[u] : value;
        Kernels::Select(dot, u, context.diffusionThresholds, (t & 1) != 0)(errors + x, residual,
                                                                           carry);
        writer.Put(dot ? 1 : 0);
    }
    writer.Finish();
}

void DiffuseRowBilevel1x1(HalftoneContext& context, const uint8_t* input, uint8_t* output,
                          const BandRequest& band, int32_t lineNumber) {
    DiffuseBilevelRow<Kernels1x1>(context, input, output, band, lineNumber);
}

void DiffuseRowBilevel2x1(HalftoneContext& context, const uint8_t* input, uint8_t* output,
                          const BandRequest& band, int32_t lineNumber) {
    DiffuseBilevelRow<Kernels2x1>(context, input, output, band, lineNumber);
}

}  // namespace

EngineStatus HalftoneRowsMode11(HalftoneContext& context, const BandRequest& band) {
    const int32_t hRes = context.params.hRes;
    const int32_t vRes = context.params.vRes;
    auto* engine = DiffuseRowBilevel1x1;
    if (hRes == 2 * vRes) {
        engine = DiffuseRowBilevel2x1;
    } else if (hRes == 2880 && vRes == 720) {
        return EngineStatus::kUnsupported;
    }
    if (!RowTablesReady(context, false)) return EngineStatus::kBadBlock;
    if (band.flag != 0) return EngineStatus::kBadFlag;
    if (!FitsWidth(context, band.startColumn, band.count)) return EngineStatus::kTooWide;
    if (band.lines <= 0) return EngineStatus::kBadLineCount;
    QUILSET_TRY(CheckLines(band, band.lines));
    context.ClearErrorMargins(0, 1);
    for (int32_t i = 0; i < band.lines; ++i) {
        engine(context, band.inputLines[i], band.outputLines[i], band, band.lineNumber + i);
    }
    return EngineStatus::kOk;
}

}  // namespace quilset
