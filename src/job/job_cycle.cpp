// The job, page and band cycle of the back end.
//
//     state        job begin    page begin    band    page end    job end
//     none         opens        -             -       -           -
//     job open     reopens      in page       runs    page ended  reset, eject, job end
//     in page      reopens      in page       runs    page ended  reset, eject, job end
//     page ended   reopens      in page       runs    page ended  job end
//
// While the page device's OutputPage is 0, pages and bands change the state and print nothing,
// and a job end only marks the job as closed.

#include <algorithm>
#include <array>
#include <limits>
#include <new>

#include "calibration/calibration.h"
#include "job/back_end.h"
#include "job/command_sequences.h"
#include "job/module.h"
#include "services/ink_combination.h"

namespace quilset {
namespace {

// The code of a gray job. The module itself asks only whether a job's code is this one: every
// other code is a colour job, and all colour jobs are printed alike.
constexpr int32_t kGrayModelCode = 0;

// The colour-model code of a colour job, by the engine's plane count. An engine of one plane
// prints gray even for a colour job; counts beyond the table are taken as the seven-ink printer's.
constexpr std::array<int32_t, 8> kColorModelCodes = {
    1,               // no planes
    kGrayModelCode,  // one plane
    1,               // two planes
    2,               // three planes
    1,               // four planes
    1,               // five planes
    3,               // six planes
    6,               // seven planes: the seven-ink printer
};

int32_t ColorModelCode(int32_t colorMode, int32_t planeCount) {
    if (colorMode == kColorModeGray) return kGrayModelCode;
    return kColorModelCodes[std::clamp<int32_t>(planeCount, 0, kColorModelCodes.size() - 1)];
}

bool IsAllZero(const uint8_t* bytes, size_t count) {
    return std::all_of(bytes, bytes + count, [](uint8_t byte) { return byte == 0; });
}

// Reverses each whole group of four bytes: a colour pixel arrives as K, Y, M, C.
void SwapBytes32(uint8_t* bytes, size_t count) {
    for (uint8_t* group = bytes; group + 4 <= bytes + count; group += 4) {
        std::swap(group[0], group[3]);
        std::swap(group[1], group[2]);
    }
}

// The sizes of the job that the host describes, where the module can print them. Each product
// that the job cycle forms must fit an int32.
bool JobSizesAreSound(const JobParameters& job) {
    constexpr int64_t kLargest = std::numeric_limits<int32_t>::max();
    const auto positive = [](int64_t value) { return value >= 1 && value <= kLargest; };
    const int64_t pixelBytes = job.IsColor() ? 4 : 1;
    const int64_t dotsAcross = int64_t{job.rasterWidth} * job.horizontalFactor;
    return positive(job.horizontalResolution) && positive(job.verticalResolution) &&
           positive(job.rasterWidth) && positive(job.rasterHeight) &&
           positive(job.horizontalFactor) && (job.verticalFactor == 1 || job.verticalFactor == 2) &&
           positive(job.bitsPerPixel) &&
           positive(int64_t{job.horizontalResolution} * job.horizontalFactor) &&
           positive(int64_t{job.verticalResolution} * job.verticalFactor) &&
           positive(int64_t{job.rasterHeight} * job.verticalFactor) &&
           positive((dotsAcross + 7) * job.bitsPerPixel * 8) &&
           int64_t{job.lineLength} >= int64_t{job.rasterWidth} * pixelBytes;
}

// The printer's longest media in lines at the host's vertical resolution, rounded up: no page the
// printer takes has a longer raster. A description without a length takes none.
int64_t LongestRaster(const EngineDescription& engine, int32_t verticalResolution) {
    constexpr int64_t kPointsPerInch = 72;
    const int64_t length = std::max(engine.maxMediaHeight, 0);
    return (length * verticalResolution + kPointsPerInch - 1) / kPointsPerInch;
}

}  // namespace

Status BackEnd::BeginJob(const HostJobDescription& description) {
    module_.jobOpenFlag = true;
    ReleaseJob();  // a job begin over an open job starts afresh
    Status status = Status::kUnavailable;
    try {
        status = OpenJob(description);
    } catch (const std::bad_alloc&) {
        // Memory ran out somewhere in the pipeline, the raster job or their files: the job
        // cannot begin, and whatever of it was made goes as after any other failure.
    }
    if (status == Status::kOk) {
        state_ = JobState::kJobOpen;
    } else {
        ReleaseJob();
    }
    return status;
}

Status BackEnd::OpenJob(const HostJobDescription& description) {
    job_.lineLength = description.lineLength;
    job_.horizontalResolution = description.horizontalResolution;
    job_.verticalResolution = description.verticalResolution;
    job_.paperWidth = description.paperWidth;
    job_.paperLength = description.paperLength;
    job_.rasterWidth = description.rasterWidth;
    job_.rasterHeight = description.rasterHeight;
    job_.copies = description.copies;
    if (description.mediaIndex != -1) job_.mediaIndex = description.mediaIndex;
    spoolMode_ = description.spoolMode;

    const Status media = module_.tables.ApplyMediaRow(job_);
    if (description.colorMode != kColorModeGray && description.colorMode != kColorModeColor &&
        description.colorMode != kColorModeCmyk) {
        return Status::kBadColorMode;
    }
    job_.colorModelCode = ColorModelCode(description.colorMode, job_.planeCount);
    if (media != Status::kOk) return media;
    // Without the host's message function the printer's library was never initialised.
    if (!module_.engine || !rasterProcessor_ || !rasterOutput_ || !io_ || hostMessage_ == nullptr) {
        return Status::kUnavailable;
    }

    if (!JobSizesAreSound(job_) || JobBandBytes() > bandBufferA_.size() ||
        job_.rasterHeight > LongestRaster(*module_.engine, job_.verticalResolution)) {
        return Status::kPipelineFailed;
    }
    int16_t density = 0;
    const float gain =
        module_.tables.GetPaperValue(job_.mediaIndex, kPaperColorDensity, density) == Status::kOk
            ? DensityGain(density)
            : 1.0F;
    calibration_ = LoadCalibrationTable(job_.MediaNumber());
    if (rasterProcessor_->BeginJob(job_, gain, calibration_) != EngineStatus::kOk) {
        return Status::kPipelineFailed;
    }
    if (rasterOutput_->Open(job_, module_.tables.options, bandBufferA_.data(),
                            bandBufferB_.data()) != Status::kOk) {
        return Status::kOutputFailed;
    }
    if (io_->Open() != 0) return Status::kOutputFailed;
    printerOpen_ = true;
    printerFailed_ = false;
    DiscardSpoolFile();
    const CommandSettings settings{module_.tables, GetInkCombination()};
    return SendJobStart(job_, settings, writePrinterBytes_);
}

size_t BackEnd::JobBandBytes() const {
    return size_t(job_.RowBytes()) * size_t(RasterOutput::PlaneCountOf(job_));
}

void BackEnd::ReleaseJob() {
    EndPageSpool();
    if (rasterProcessor_) static_cast<void>(rasterProcessor_->EndJob());
    if (rasterOutput_) rasterOutput_->Close();
    if (printerOpen_) static_cast<void>(io_->Close());
    printerOpen_ = false;
    calibration_.Free();
    state_ = JobState::kNone;
}

Status BackEnd::BeginPage(const HostJobDescription& description) {
    if (state_ == JobState::kNone) return Status::kOk;
    state_ = JobState::kInPage;
    if (job_.outputPage == 0) return Status::kOk;

    // Deliberate: the restart ends the job as the host's own job end would, eject included.
    if (description.restart == 1) {
        if (const Status ended = EndJob(); ended != Status::kOk) return ended;
        if (const Status begun = BeginJob(description); begun != Status::kOk) return begun;
    }
    EndPageSpool();  // a page begun over an unended one starts its spooling afresh
    if (spoolMode_ != kSpoolNone && job_.copies > 1) CreateSpoolFile();
    // Its refusal of an unknown dot size leaves the printer's own, as it should.
    static_cast<void>(SendPageStart(job_, module_.tables.options, writePrinterBytes_));
    std::fill_n(bandBufferA_.data(), JobBandBytes(), 0);
    std::fill_n(bandBufferB_.data(), JobBandBytes(), 0);
    return Status::kOk;
}

Status BackEnd::PrintBand(uint8_t* band, int32_t firstLine, int32_t lineCount) {
    if (state_ == JobState::kNone) return Status::kHalftoneFailed;
    if (lineCount <= 0) return Status::kOk;
    const size_t lineLength = size_t(job_.lineLength);
    if (job_.IsColor()) SwapBytes32(band, lineLength * size_t(lineCount));
    if (job_.outputPage == 0) return Status::kOk;
    if (printerFailed_) return Status::kWriteFailed;

    // At factor 2 each line is screened twice, once into each band buffer; at factor 1 two lines
    // make a pair, and the last line of an odd band pairs with itself.
    const bool doubled = job_.verticalFactor == 2;
    if (!BandFitsThePage(firstLine, lineCount)) return Status::kWriteFailed;
    const int64_t firstOutput = int64_t{firstLine} * job_.verticalFactor;
    auto line = static_cast<int32_t>(firstOutput);
    for (int32_t i = 0; i < lineCount; i += doubled ? 1 : 2) {
        const uint8_t* first = band + size_t(i) * lineLength;
        const bool single = doubled || i + 1 == lineCount;
        const uint8_t* second = single ? first : first + lineLength;
        const bool blank = IsAllZero(first, single ? lineLength : 2 * lineLength);
        const bool writeSecond = doubled || i + 1 < lineCount;
        if (const Status status = WriteLinePair(first, second, line, blank, writeSecond);
            status != Status::kOk) {
            return status;
        }
        line += writeSecond ? 2 : 1;
    }
    return printerFailed_ ? Status::kWriteFailed : Status::kOk;
}

// A band begins inside the raster that the job announced, and runs past its end by a band's
// height at most: hosts pad their last band. Any other band is refused before a line of it is
// stored, as the way to its lines would take minutes, or ever.
bool BackEnd::BandFitsThePage(int32_t firstLine, int32_t lineCount) const {
    const int64_t overrun = module_.engine ? std::max(module_.engine->bandHeight, 0) : 0;
    const int64_t end = int64_t{firstLine} + lineCount;
    return firstLine >= 0 && firstLine < job_.rasterHeight &&
           end <= int64_t{job_.rasterHeight} + overrun &&
           end * job_.verticalFactor <= std::numeric_limits<int32_t>::max();
}

Status BackEnd::WriteLinePair(const uint8_t* first, const uint8_t* second, int32_t line, bool blank,
                              bool writeSecond) {
    if (!blank && rasterProcessor_->RenderBand({first, second}, bandBufferA_.data(),
                                               bandBufferB_.data(), line) != EngineStatus::kOk) {
        return Status::kHalftoneFailed;
    }
    if (!rasterOutput_->WriteFirst(line, blank)) return Status::kWriteFailed;
    if (writeSecond && !rasterOutput_->WriteSecond(line + 1, blank)) return Status::kWriteFailed;
    return Status::kOk;
}

Status BackEnd::EndPage() {
    if (state_ == JobState::kNone) return Status::kOk;
    state_ = JobState::kPageEnded;
    // Deliberate: the page is flushed also when it is not printed.
    const bool whole = rasterOutput_->Flush();
    if (job_.outputPage == 0) return Status::kOk;

    Status result =
        whole && !printerFailed_ && !spoolFailed_ ? Status::kOk : Status::kPageEndFailed;
    if (spoolFile_) {
        // A page with a hole is not repeated.
        const bool spooledFirst = spoolMode_ == kSpoolFirst;
        if (result == Status::kOk && CloseFileLogged(spoolFile_) == Status::kOk) {
            const int32_t count = spooledFirst ? job_.copies + 1 : job_.copies;
            Status replayed = Status::kFailed;
            try {
                replayed = ReplaySpool(count);
            } catch (const std::bad_alloc&) {
                // As a spool file that cannot be opened again: its copies are missing.
            }
            if (replayed != Status::kOk) result = Status::kPageEndFailed;
        } else {
            result = Status::kPageEndFailed;
        }
    }
    EndPageSpool();
    SendReset(writePrinterBytes_);
    return result;
}

Status BackEnd::EndJob() {
    module_.jobOpenFlag = false;
    if (job_.outputPage == 0) return Status::kOk;
    if (state_ == JobState::kNone) return Status::kOk;
    if (state_ != JobState::kPageEnded) {
        // The page's bytes end here, spooled or not: the printer hears the end of the job.
        EndPageSpool();
        SendReset(writePrinterBytes_);
        SendPageEject(writePrinterBytes_);
    }
    SendJobEnd(writePrinterBytes_);
    state_ = JobState::kNone;
    // The printer may learn of a failure only as its last bytes go out.
    const bool closed = io_->Close() == 0;
    printerOpen_ = false;
    RestoreOptions();
    Status result = rasterProcessor_->EndJob();
    rasterOutput_->Close();
    calibration_.Free();
    if (!closed || printerFailed_) result = Status::kJobEndFailed;
    printerFailed_ = false;
    return result;
}

}  // namespace quilset
