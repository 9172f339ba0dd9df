// The fixed command sequences that frame a job and each of its pages, around the raster commands.
//
// Each command reaches `write` in one call, and none is read back: a sequence ends early only
// where it says so.
#pragma once

#include <cstdint>

#include "common/status.h"
#include "services/output_channel.h"
#include "settings/job_parameters.h"
#include "settings/print_options.h"
#include "settings/printer_tables.h"

namespace quilset {

// What the sequences read besides the job.
struct CommandSettings {
    const PrinterTables& tables;  // the job's paper row, and the print options
    int32_t inkCombination;       // the cached registry value
};

// Wakes the printer and sends the media's settings. kFailed, before anything is sent, when the
// job's media has no paper configuration row.
Status SendJobStart(const JobParameters& job, const CommandSettings& settings,
                    const OutputCallback& write);

// Sets the resolution, direction, dot size and page size. kFailed when the media's dot-size code
// is -1: the page then gets neither a dot size nor a page size, and the printer keeps its own.
Status SendPageStart(const JobParameters& job, const PrintOptionRecord& options,
                     const OutputCallback& write);

void SendReset(const OutputCallback& write);
void SendPageEject(const OutputCallback& write);
void SendJobEnd(const OutputCallback& write);

}  // namespace quilset
