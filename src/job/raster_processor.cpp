/*
 * Runs the host's lines through separation and halftoning into ink rows. BeginJob works out the
 * line shape, builds the separation engine, then builds the halftone context on that engine's
 * state; RenderBand uses both for each pair of lines, and EndJob takes them down in reverse.
 * Prepare must have sized the inversion buffer before a job whose lines need copying, and
 * RenderBand may be called only after BeginJob returned kOk.
 */
#include "job/raster_processor.h"

#include <algorithm>
#include <array>

#include "common/arithmetic.h"
#include "services/data_files.h"

namespace quilset {
namespace {

// The separation engine's index key for the back end's jobs.
constexpr int32_t kIndexSelector = 4;

// The halftoning reads whole groups of this many pixels, which may reach past the host's lines.
constexpr int32_t kPixelGroup = 8;
constexpr int32_t kColorPixelBytes = 4;  // a sample of each ink
constexpr int32_t kGrayPixelBytes = 1;

// What a sample of no ink is, as the halftoning sees it: gray samples arrive complemented.
constexpr uint8_t kNoInkColor = 0;
constexpr uint8_t kNoInkGray = 0xFF;

void InvertBytes(std::span<const uint8_t> source, uint8_t* destination) {
    std::ranges::transform(source, destination, [](uint8_t v) { return uint8_t(~v); });
}

}  // namespace

RasterProcessor::~RasterProcessor() { static_cast<void>(EndJob()); }

bool RasterProcessor::Prepare(int32_t rasterWidth) {
    // Sized for colour, which also covers gray: a width of 1001 rounds up to 1008 pixels, so two
    // lines take 8064 bytes. The cast comes before the multiplication to keep the product out of
    // 32-bit arithmetic.
    const auto lineBytes = size_t(RoundUp(rasterWidth, kPixelGroup)) * kColorPixelBytes;
    return inversionBuffer_.Allocate(2 * lineBytes);
}

HalftoneParams RasterProcessor::HalftoneParamsOf(const JobParameters& job) {
    HalftoneParams params;
    params.planeType = job.planeType;
    params.pixelFormat = job.IsColor() ? PixelFormat::kCmyk : PixelFormat::kGray;
    params.halftoneType = job.IsColor() ? HalftoneType::kCells : HalftoneType::kGray;
    params.hRes = job.PrinterHorizontalResolution();
    params.vRes = job.PrinterVerticalResolution();
    params.bitsPerPixel = job.bitsPerPixel;
    params.repeatCode = job.horizontalFactor - 1;
    // The width is in printer dots and is rounded before it is scaled: 1001 host pixels at a
    // factor of 2 give 1008 x 2 = 2016, with repeat code 1.
    params.width = RoundUp(job.rasterWidth, kPixelGroup) * job.horizontalFactor;
    return params;
}

EngineStatus RasterProcessor::BeginJob(const JobParameters& job, float gain, ByteSpan calibration) {
    static_cast<void>(EndJob());
    if (!PrepareParameters(job)) return EngineStatus::kTooWide;
    EngineStatus status = BuildSeparation(job, gain, calibration);
    if (status == EngineStatus::kOk) status = BuildHalftone();
    // The build steps return at their first failure and leave what they made; it is released here.
    if (status != EngineStatus::kOk) static_cast<void>(EndJob());
    return status;
}

bool RasterProcessor::PrepareParameters(const JobParameters& job) {
    params_ = HalftoneParamsOf(job);
    rowStride_ = job.RowBytes();
    gray_ = !job.IsColor();
    lineBytes_ =
        RoundUp(job.rasterWidth, kPixelGroup) * (gray_ ? kGrayPixelBytes : kColorPixelBytes);
    copiedBytes_ = std::min(job.lineLength, lineBytes_);
    // Gray is copied because it must be complemented, colour only when the host's line ends before
    // the last pixel group. A colour line of 4004 bytes for 1001 pixels is short of 4032 and is
    // copied; one of 4032 is read in place.
    copyLines_ = gray_ || job.lineLength < lineBytes_;
    // Lines that are read in place need no buffer, so its size counts only for copied ones.
    return !copyLines_ || 2 * size_t(lineBytes_) <= inversionBuffer_.size();
}

EngineStatus RasterProcessor::BuildSeparation(const JobParameters& job, float gain,
                                              ByteSpan calibration) {
    // No ink-ID records: the calibration speaks for the inks.
    const std::array propertyList{
        Property{PropertyKey::kUnused, {}},
        Property{PropertyKey::kInkIdRecords, {}},
        Property{PropertyKey::kCalibrationTable, calibration},
    };
    SeparationJobBlock block;
    block.planeType = job.planeType;
    block.separationKey = job.separationKey;
    block.indexSelector = kIndexSelector;
    block.properties = propertyList;

    int32_t next = kNoBlock;
    EngineStatus status = CreateSeparationEngine(block, params_, next, separation_);
    // The engine names the next block it wants in `next`, and kNoBlock ends the chain. Each block
    // is loaded for one pass of the loop only.
    while (status == EngineStatus::kOk && next != kNoBlock) {
        const FileContents data = LoadDataBlock(next);
        if (!data) return EngineStatus::kBlockMissing;
        status = FeedSeparationBlock(*separation_, data, next);
    }
    if (status != EngineStatus::kOk) return status;
    return SetSeparationGains(*separation_, gain, gain, gain, gain);
}

EngineStatus RasterProcessor::BuildHalftone() {
    // The context is built on the state of a separation engine that has all its blocks and gains,
    // so BuildSeparation must have succeeded first.
    const HalftoneStates states{&GetSeparationState(*separation_), nullptr};
    int32_t next = kNoBlock;
    EngineStatus status = CreateHalftoneContext(&params_, &states, 0, next, halftone_);
    while (status == EngineStatus::kOk && next != kNoBlock) {
        const FileContents data = LoadDataBlock(next);
        if (!data) return EngineStatus::kBlockMissing;
        status = StepHalftoneSetup(*halftone_, data, next);
    }
    return status;
}

EngineStatus RasterProcessor::RenderBand(LinePair pair, uint8_t* bandBufferA, uint8_t* bandBufferB,
                                         int32_t line) {
    std::array<const uint8_t*, 4> inputs{pair.first, pair.second, nullptr, nullptr};
    if (copyLines_) {
        for (int i = 0; i < 2; ++i) {
            // The second line's copy starts right after the first's whole groups, at lineBytes_,
            // not at copiedBytes_.
            uint8_t* copy = inversionBuffer_.data() + i * lineBytes_;
            const std::span source(i == 0 ? pair.first : pair.second, size_t(copiedBytes_));
            if (gray_) {
                InvertBytes(source, copy);
            } else {
                std::ranges::copy(source, copy);
            }
            // The padding is filled in after the complementing, already in the halftoning's terms.
            // For a gray line of 1001 bytes, the last 7 of 1008 become 0xFF.
            std::fill(copy + copiedBytes_, copy + lineBytes_, gray_ ? kNoInkGray : kNoInkColor);
            inputs[i] = copy;
        }
    }
    const std::array<uint8_t* const, 2> outputs{bandBufferA, bandBufferB};
    BandRequest band;
    band.inputLines = inputs;
    band.outputLines = outputs;
    band.rowStride = rowStride_;
    band.count = params_.width;
    band.lineNumber = line;
    return HalftoneBand(*halftone_, band);
}

Status RasterProcessor::EndJob() {
    // If the halftone context cannot be destroyed, the separation engine is left in place.
    if (halftone_ && DestroyHalftoneContext(halftone_) != EngineStatus::kOk) {
        return Status::kJobEndFailed;
    }
    if (separation_ && DestroySeparationEngine(separation_) != EngineStatus::kOk) {
        return Status::kJobEndFailed;
    }
    return Status::kOk;
}

}  // namespace quilset
