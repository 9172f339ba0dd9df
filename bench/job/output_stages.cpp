/*
 * Replays captured bands through two consumers in one process: the back end, which only swaps
 * their bytes, and a pipeline built here, which halftones and writes the swapped lines.
 * TimeOutputStages drives both band by band, and the seconds and bytes add up in one
 * OutputStageTimes that the helpers reach by reference. The module has to start first, and the
 * back end's job has to begin before the pipeline is built, since the pipeline takes its
 * parameters from that job.
 */
#include "job/output_stages.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "calibration/calibration.h"
#include "job/module.h"
#include "job/raster_output.h"
#include "job/raster_processor.h"
#include "separation/separation.h"

namespace quilset::bench {
namespace {

using Clock = std::chrono::steady_clock;

void Require(bool done, const char* what) {
    if (!done) throw std::runtime_error(what);
}

// Adds the time that `step` takes to `seconds`, and gives its result.
template <typename Step>
auto Timed(double& seconds, Step step) {
    const auto start = Clock::now();
    // The step has to return a value, since a void result cannot be stored; End returns 0 after
    // Close for this reason. A step that throws adds nothing to the sum.
    auto result = step();
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    return result;
}

// BeNew and BeDelete of a module of this process.
class LocalModule {
public:
    explicit LocalModule(const char* pathPrefix) {
        sink_.send = [](HostMessage*) {};
        Require(StartModule(pathPrefix, 0, &sink_, &host_) == Status::kOk && CurrentModule(),
                "the module does not start");
    }
    LocalModule(const LocalModule&) = delete;
    LocalModule& operator=(const LocalModule&) = delete;
    ~LocalModule() { StopModule(); }

    Module& operator*() const { return *CurrentModule(); }
    const HostRecord& Host() const { return host_; }

private:
    HostRecord host_{};
    HostMessageSink sink_{};
};

// The halftoned lines of a job, as the back end makes them, and the raster job they go to.
class LinePipeline {
public:
    LinePipeline(Module& module, const HostRecord& host, const JobParameters& job,
                 double& printerBytes)
        : job_(job), processor_(host), output_(host) {
        const size_t bufferBytes = size_t(job.RowBytes()) * RasterOutput::PlaneCountOf(job);
        bufferA_.assign(bufferBytes, 0);
        bufferB_.assign(bufferBytes, 0);
        int16_t density = 0;
        const float gain =
            module.tables.GetPaperValue(job.mediaIndex, kPaperColorDensity, density) == Status::kOk
                ? DensityGain(density)
                : 1.0F;
        calibration_ = LoadCalibrationTable(job.mediaIndex + 1);
        Require(processor_.BeginJob(job, gain, calibration_) == EngineStatus::kOk,
                "the halftoning does not begin");
        output_.Init([&printerBytes](ByteSpan bytes) { printerBytes += double(bytes.size()); });
        // WriteFirst and WriteSecond get only a line number and a flag, so the dots that
        // RenderBand leaves in the two buffers reach them through the pointers given here. The
        // vectors must not be resized afterwards.
        Require(output_.Open(job, module.tables.options, bufferA_.data(), bufferB_.data()) ==
                    Status::kOk,
                "the raster job does not open");
    }

    // The lines of a swapped band, paired as the back end pairs them; only the writes count.
    void Write(const HostBand& band, double& seconds) {
        const size_t lineLength = size_t(job_.lineLength);
        const bool doubled = job_.verticalFactor == 2;
        int32_t line = band.firstLine * job_.verticalFactor;
        for (int32_t i = 0; i < band.lines; i += doubled ? 1 : 2) {
            const uint8_t* first = band.bytes.data() + size_t(i) * lineLength;
            const bool single = doubled || i + 1 == band.lines;
            // A lone line stands in for its own partner, so nothing past the band's end is read.
            const uint8_t* second = single ? first : first + lineLength;
            const bool blank = std::all_of(first, first + (single ? 1 : 2) * lineLength,
                                           [](uint8_t byte) { return byte == 0; });
            // A blank pair leaves the previous pair's dots in the buffers, so both writes have to
            // be told that it is blank.
            if (!blank) {
                Require(processor_.RenderBand({first, second}, bufferA_.data(), bufferB_.data(),
                                              line) == EngineStatus::kOk,
                        "a line pair is not halftoned");
            }
            const bool writeSecond = doubled || i + 1 < band.lines;
            Require(Timed(seconds, [&] { return output_.WriteFirst(line, blank); }),
                    "a line is refused");
            if (writeSecond) {
                Require(Timed(seconds, [&] { return output_.WriteSecond(line + 1, blank); }),
                        "a line is refused");
            }
            line += writeSecond ? 2 : 1;
        }
    }

    void End(double& seconds) {
        Require(Timed(seconds, [&] { return output_.Flush(); }), "the page is not whole");
        Timed(seconds, [&] {
            output_.Close();
            return 0;
        });
        static_cast<void>(processor_.EndJob());
    }

private:
    // Not a copy: the back end's job has to outlive the pipeline's use of it, so TimeOutputStages
    // ends that job only after End.
    const JobParameters& job_;
    RasterProcessor processor_;
    RasterOutput output_;
    std::vector<uint8_t> bufferA_;
    std::vector<uint8_t> bufferB_;
    FileContents calibration_;
};

}  // namespace

OutputStageTimes TimeOutputStages(const char* pathPrefix, const HostJobDescription& job,
                                  std::span<const HostBand> bands) {
    const LocalModule module(pathPrefix);
    BackEnd& back = (*module).Back();
    // The back end's own job gives the job's parameters; with OutputPage 0 its bands are
    // swapped and go no further.
    Require(back.BeginJob(job) == Status::kOk, "the job does not begin");
    back.SetOutputPage(0);
    OutputStageTimes times;
    LinePipeline pipeline(*module, module.Host(), back.Job(), times.printerBytes);
    for (const HostBand& band : bands) {
        // PrintBand swaps in place, so it gets a copy, made outside the clock, and the caller's
        // band stays as it was.
        HostBand swapped = band;
        Require(Timed(times.swapSeconds,
                      [&] {
                          return back.PrintBand(swapped.bytes.data(), swapped.firstLine,
                                                swapped.lines);
                      }) == Status::kOk,
                "a band is refused");
        pipeline.Write(swapped, times.writeSeconds);
    }
    pipeline.End(times.writeSeconds);
    back.SetOutputPage(1);
    static_cast<void>(back.EndJob());
    return times;
}

}  // namespace quilset::bench
