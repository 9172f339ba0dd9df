// The back end's side of the colour pipeline: at each job begin it builds the separation engine
// and the halftone context from the printer's data blocks, and it screens each pair of a band's
// lines into the ink rows of the band buffers.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "common/bytes.h"
#include "common/halftone_params.h"
#include "common/status.h"
#include "halftone/halftone.h"
#include "separation/separation.h"
#include "services/memory.h"
#include "settings/host_context.h"
#include "settings/job_parameters.h"

namespace quilset {

// Two lines of a band, as the host gave them: a colour pixel is four samples, a gray one one.
struct LinePair {
    const uint8_t* first;
    const uint8_t* second;
};

class RasterProcessor : public HostContext {
public:
    explicit RasterProcessor(const HostRecord& host) : HostContext(host) {}
    ~RasterProcessor() override;

    // Sizes the inversion buffer for the printer's widest raster, in host pixels. False when
    // memory runs out.
    [[nodiscard]] bool Prepare(int32_t rasterWidth);
    // Null before Prepare.
    uint8_t* InversionBuffer() { return inversionBuffer_.data(); }

    // Builds both engines for the job. The first failure of either, kBlockMissing when a block
    // of a chain cannot be loaded, or kTooWide for lines longer than the inversion buffer takes;
    // whatever was built is released again. `gain` scales all four
    // inputs; `calibration` is the media's calibration file, empty for none, and must stay until
    // the job ends.
    EngineStatus BeginJob(const JobParameters& job, float gain, ByteSpan calibration);

    // Screens the pair into the ink rows of the two band buffers: `line` into A, `line` + 1 into
    // B. Nothing is read beyond either line's length.
    EngineStatus RenderBand(LinePair pair, uint8_t* bandBufferA, uint8_t* bandBufferB,
                            int32_t line);

    // Destroys the halftone context, then the separation engine whose state it copied.
    Status EndJob();

    // The halftoning's parameters of a job.
    static HalftoneParams HalftoneParamsOf(const JobParameters& job);

private:
    // The halftoning's parameters and the shape of its input lines. False when they do not fit
    // the inversion buffer.
    [[nodiscard]] bool PrepareParameters(const JobParameters& job);
    EngineStatus BuildSeparation(const JobParameters& job, float gain, ByteSpan calibration);
    EngineStatus BuildHalftone();

    HalftoneParams params_;
    int32_t rowStride_ = 0;
    bool gray_ = false;
    int32_t lineBytes_ = 0;    // what the halftoning reads of a line
    int32_t copiedBytes_ = 0;  // what it can be given of the host's line
    // The pair as the halftoning reads it, where the host's lines cannot serve as they are: gray
    // complemented, and white up to the end of the last group of eight pixels. Two lines of the
    // widest raster at four bytes a pixel.
    HeapBuffer<uint8_t> inversionBuffer_;
    bool copyLines_ = false;  // into the inversion buffer
    SeparationContextPtr separation_;
    std::unique_ptr<HalftoneContext> halftone_;
};

}  // namespace quilset
