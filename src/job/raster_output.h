// The back end's side of the raster output engine: it opens the job's raster job in the print
// mode of its media, hands over each halftoned line of the band buffers, and ends pages and jobs.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "rasterout/raster_job.h"
#include "services/output_channel.h"
#include "settings/host_context.h"
#include "settings/job_parameters.h"
#include "settings/print_options.h"

namespace quilset {

class RasterOutput : public HostContext {
public:
    explicit RasterOutput(const HostRecord& host) : HostContext(host) {}
    ~RasterOutput() override { Close(); }

    // Every printer byte of the raster jobs goes to `write`.
    void Init(OutputCallback write) { write_ = std::move(write); }

    // Opens the raster job over the band buffers, each of PlaneCountOf(job) ink rows of
    // job.RowBytes() bytes. kFailed when no print mode serves the job.
    Status Open(const JobParameters& job, const PrintOptionRecord& options,
                const uint8_t* bandBufferA, const uint8_t* bandBufferB);

    // Line `line` from band buffer A or B. False when the raster job refuses it.
    [[nodiscard]] bool WriteFirst(int32_t line, bool blank) { return Write(first_, line, blank); }
    [[nodiscard]] bool WriteSecond(int32_t line, bool blank) { return Write(second_, line, blank); }

    // Ends the page after the last line written. False when some dot was not printed.
    [[nodiscard]] bool Flush();

    void Close();

    // The flags that the print options give the raster job.
    static uint16_t RasterFlagsOf(const JobParameters& job, const PrintOptionRecord& options);
    // Ink rows of a line: the raster job takes seven for every colour job.
    static int32_t PlaneCountOf(const JobParameters& job);

private:
    [[nodiscard]] bool Write(LineSet& lines, int32_t line, bool blank);

    OutputCallback write_;
    RasterJobHandle job_ = nullptr;
    NozzleLayoutLines layoutLines_;
    NozzleLayout layout_;
    LineSet first_;
    LineSet second_;
};

}  // namespace quilset
