/*
 * Turns pairs of raster lines into halftoned rows, for one job at a time. BeginJob works out the
 * sizes from the job parameters, then builds the separation engine and, on top of its state, the
 * halftone context. Both are set up from a chain of data blocks, where each step names the next
 * block to load. RenderBand needs a BeginJob that succeeded, because it uses the context and the
 * sizes stored there. EndJob takes the two down in the opposite order.
 */
#include "backend/job/raster_processor.h"

#include <algorithm>
#include <array>

#include "backend/services/data_files.h"
#include "common/arithmetic.h"

namespace quilset {
namespace {

// The separation engine's index key for the back end's jobs.
constexpr int32_t kIndexSelector = 4;

// What a sample of no ink is, as the halftoning sees it: gray samples arrive complemented.
constexpr uint8_t kNoInkColor = 0;
constexpr uint8_t kNoInkGray = 0xFF;

}  // namespace

RasterProcessor::~RasterProcessor() { static_cast<void>(EndJob()); }

HalftoneParams RasterProcessor::HalftoneParamsOf(const JobParameters& job) {
    HalftoneParams params;
    params.planeType = job.planeType;
    params.pixelFormat = job.IsColor() ? PixelFormat::kCmyk : PixelFormat::kGray;
    params.halftoneType = job.IsColor() ? HalftoneType::kCells : HalftoneType::kGray;
    params.hRes = job.PrinterHorizontalResolution();
    params.vRes = job.PrinterVerticalResolution();
    params.bitsPerPixel = job.bitsPerPixel;
    params.repeatCode = job.horizontalFactor - 1;
    // The width is in pixels after horizontal repetition and covers whole groups of eight source
    // pixels: a raster width of 1001 with factor 2 gives 126 x 2 x 8 = 2016.
    params.width = DivideRoundingUp(job.rasterWidth, 8) * job.horizontalFactor * 8;
    return params;
}

int32_t RasterProcessor::RowStrideOf(const JobParameters& job) {
    // The bits of a row are rounded up to whole 32-bit words, then counted in bytes: 1001 pixels
    // at factor 2 and 2 bits make 4004 bits, so 126 words or 504 bytes.
    return DivideRoundingUp(job.horizontalFactor * job.rasterWidth * job.bitsPerPixel, 32) * 4;
}

EngineStatus RasterProcessor::BeginJob(const JobParameters& job, float gain, ByteSpan calibration) {
    static_cast<void>(EndJob());
    params_ = HalftoneParamsOf(job);
    rowStride_ = RowStrideOf(job);
    gray_ = !job.IsColor();
    // The halftoning reads whole groups of eight pixels, which may reach past the host's lines.
    const int32_t pixelBytes = gray_ ? 1 : 4;
    lineBytes_ = RoundUp(job.rasterWidth, 8) * pixelBytes;
    // Limits the copy to what the host's line holds; RenderBand pads from here up to lineBytes_.
    copiedBytes_ = std::min(job.lineLength, lineBytes_);
    // Gray lines are copied because they must be complemented, colour lines only when they are too
    // short to be read in whole groups.
    const bool copy = gray_ || job.lineLength < lineBytes_;
    if (copy && !pairBuffer_.Allocate(2 * size_t(lineBytes_))) return EngineStatus::kOutOfMemory;
    // RenderBand takes an allocated buffer as the order to copy, so one left from an earlier job
    // must go.
    if (!copy) pairBuffer_.Free();

    EngineStatus status = BuildSeparation(job, gain, calibration);
    if (status == EngineStatus::kOk) status = BuildHalftone();
    // A failure halfway may leave an engine without a context, so whatever was built is taken down
    // before the status is returned.
    if (status != EngineStatus::kOk) static_cast<void>(EndJob());
    return status;
}

EngineStatus RasterProcessor::BuildSeparation(const JobParameters& job, float gain,
                                              ByteSpan calibration) {
    // No ink-ID records: the calibration speaks for the inks.
    const std::array properties{
        Property{PropertyKey::kUnused, {}},
        Property{PropertyKey::kInkIdRecords, {}},
        Property{PropertyKey::kCalibrationTable, calibration},
    };
    SeparationJobBlock block;
    block.planeType = job.planeType;
    block.separationKey = job.separationKey;
    block.indexSelector = kIndexSelector;
    block.properties = properties;

    int32_t next = kNoBlock;
    EngineStatus status = CreateSeparationEngine(block, params_, next, separation_);
    // The engine sets `next` at creation and again after each block, until it names kNoBlock.
    while (status == EngineStatus::kOk && next != kNoBlock) {
        const FileContents data = LoadDataBlock(next);
        if (!data) return EngineStatus::kBlockMissing;
        status = FeedSeparationBlock(*separation_, data, next);
    }
    if (status != EngineStatus::kOk) return status;
    return SetSeparationGains(*separation_, gain, gain, gain, gain);
}

EngineStatus RasterProcessor::BuildHalftone() {
    // The context is created from the separation engine's state, so BuildSeparation must have
    // succeeded first.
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
    if (pairBuffer_) {
        uint8_t* copies = pairBuffer_.data();
        for (int i = 0; i < 2; ++i) {
            uint8_t* copy = copies + i * lineBytes_;
            const uint8_t* source = i == 0 ? pair.first : pair.second;
            if (gray_) {
                std::transform(source, source + copiedBytes_, copy,
                               [](uint8_t v) { return uint8_t(~v); });
            } else {
                std::copy_n(source, copiedBytes_, copy);
            }
            // The padding is written after the complement, so for gray it is already in
            // complemented form and must not be inverted again.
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
    // The context goes before the engine whose state it was given. If it cannot be destroyed, the
    // engine is left standing.
    if (halftone_ && DestroyHalftoneContext(halftone_) != EngineStatus::kOk) {
        return Status::kJobEndFailed;
    }
    if (separation_ && DestroySeparationEngine(separation_) != EngineStatus::kOk) {
        return Status::kJobEndFailed;
    }
    return Status::kOk;
}

}  // namespace quilset
