/*
 * Turns a job's settings into an open raster job and feeds it halftoned lines one at a time. Open
 * points two line sets, one for each band buffer, at the caller's memory; Write changes only a
 * set's line number, so the buffer must already hold that line. Open must come before Write and
 * Flush, which both work on the handle it leaves in job_.
 */
#include "job/raster_output.h"

#include <algorithm>

namespace quilset {
namespace {

// Bits of the print options' raster flags (byte 1).
constexpr int8_t kGroupedPassesOption = 1 << 0;  // pass form 2, not 1
constexpr int8_t kAlternateModeOption = 1 << 1;  // the alternative print mode

// The print mode that is printed in grouped passes at 360 dpi only when asked for.
constexpr int32_t kSinglePassPrintMode = 's';
constexpr int32_t kSinglePassResolution = 360;

constexpr int32_t kColorPlanes = 7;

// The value that SetJobParameter code 0 keeps; it changes nothing.
constexpr int32_t kJobParameterStarted = 1;

}  // namespace

int32_t RasterOutput::PlaneCountOf(const JobParameters& job) {
    return job.IsColor() ? kColorPlanes : 1;
}

uint16_t RasterOutput::RasterFlagsOf(const JobParameters& job, const PrintOptionRecord& options) {
    const bool grouped = (options.rasterFlags & kGroupedPassesOption) != 0;
    const bool alternate = (options.rasterFlags & kAlternateModeOption) != 0;
    const int32_t hRes = job.PrinterHorizontalResolution();
    const bool singlePass = job.printMode == kSinglePassPrintMode &&
                            hRes == kSinglePassResolution &&
                            job.PrinterVerticalResolution() == hRes && !alternate;

    uint16_t flags = raster_flag::kShortRepeats;
    if (alternate) flags |= raster_flag::kModeKey;
    if (options.mirrorRaster != 0) flags |= raster_flag::kMirrored;
    if (!grouped) flags |= raster_flag::kWovenPasses;
    // With the grouped bit set, print mode 's' at 360 by 360 dpi gets neither pass flag, unless
    // the alternate bit is set too; at 720 dpi it gets kGroupedPasses.
    if (grouped && !singlePass) flags |= raster_flag::kGroupedPasses;
    if (job.bitsPerPixel == 2) flags |= raster_flag::kTwoBitDots;
    return flags;
}

Status RasterOutput::Open(const JobParameters& job, const PrintOptionRecord& options,
                          const uint8_t* bandBufferA, const uint8_t* bandBufferB) {
    Close();
    const int32_t rowBytes = job.RowBytes();
    for (LineSet* lines : {&first_, &second_}) {
        const uint8_t* buffer = lines == &first_ ? bandBufferA : bandBufferB;
        *lines = LineSet{.leftOffset = 0, .bytesPerLine = rowBytes, .firstLine = 0, .lineCount = 1};
        for (int32_t plane = 0; plane < PlaneCountOf(job); ++plane) {
            // Ink rows lie one after another: at 500 bytes a row, plane 6 starts at byte 3000.
            // Only addresses are kept, so the buffers must outlive the writing.
            lines->plane[plane] = buffer + plane * rowBytes;
        }
    }

    layoutLines_ = {.layoutLines = job.rasterHeight, .variantCode = job.layoutCode};
    layout_ = {.form = kLayoutLines, .payload = &layoutLines_};
    const OutputChannelInit channel{.suppressFormFeed = false, .write = write_};
    const int32_t mode = job.IsColor() ? kColorMode : kGrayMode;
    if (!OpenRasterJob(&job_, mode, job.PrinterHorizontalResolution(),
                       job.PrinterVerticalResolution(), job.printMode, RasterFlagsOf(job, options),
                       0, rowBytes, job.rasterHeight, &channel, &layout_)) {
        return Status::kFailed;
    }
    // On failure here job_ stays open until Close, the next Open or the destructor.
    return SetJobParameter(job_, 0, kJobParameterStarted) ? Status::kOk : Status::kFailed;
}

bool RasterOutput::Write(LineSet& lines, int32_t line, bool blank) {
    lines.firstLine = line;
    const LineSetRef set{.kind = kFullLineSet, .set = &lines};
    return WriteLines(job_, &set, false, true, blank);
}

bool RasterOutput::Flush() {
    first_.firstLine = std::max(first_.firstLine, second_.firstLine) + 1;
    const LineSetRef set{.kind = kFullLineSet, .set = &first_};
    return WriteLines(job_, &set, true, true, true);
}

void RasterOutput::Close() {
    CloseRasterJob(job_);
    // Cleared so that a later Close, such as the destructor's, does not pass on a closed handle.
    job_ = nullptr;
}

}  // namespace quilset
