// The output stages of a colour page on their own: the byte swap of the host's bands, then the
// line store, the packing, PackBits and the raster commands, fed the page's halftoned lines. The
// halftoning that makes those lines runs here too, but outside the clock.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <quilset/job.h>

namespace quilset::bench {

// A band as the host handed it to BePrintBand.
struct HostBand {
    std::vector<uint8_t> bytes;
    int32_t firstLine = 0;
    int32_t lines = 0;
};

struct OutputStageTimes {
    double swapSeconds = 0;   // the byte swap of every band
    double writeSeconds = 0;  // every line into the raster job, the page's flush and the close
    double printerBytes = 0;  // what the raster job wrote
};

// Prints the job's page from `bands` through a module made in this process on the printer at
// `pathPrefix`. Throws std::runtime_error when a step is refused.
OutputStageTimes TimeOutputStages(const char* pathPrefix, const HostJobDescription& job,
                                  std::span<const HostBand> bands);

}  // namespace quilset::bench
