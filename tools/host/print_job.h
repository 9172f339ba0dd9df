// A whole job through the module: page device, colour adjustment, bands, copies.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "host/page_setup.h"
#include "host/page_source.h"

namespace quilset::host {

struct PrintRequest {
    PageRequest page;
    int pages = 1;
    int copies = 1;
    int spoolMode = kSpoolNone;
    int bandHeight = 0;  // lines a band; 0 for the module's own
    // The choices of the settings dialog; the printer's own when there are none. The media is
    // the page's in either case.
    std::optional<PrinterSettingRecord> settings;
    // Draws the page once the raster's size is known.
    std::function<std::unique_ptr<PageSource>(int width, int height)> source;
    // Told the page (from 1) and how much of it is done, from 0 to 1.
    std::function<void(int page, double done)> progress;
    // Shown each band as the host hands it over, before the module sees it.
    std::function<void(std::span<const uint8_t> band, int firstLine, int lines)> bands;
};

struct PrintSummary {
    int width = 0;  // pixels of the host's raster
    int height = 0;
    int pages = 0;
};

// Applies the request's settings, or the printer's own, with the request's media.
void ApplySettings(const LoadedModule& module, const PrintRequest& request);

// A colour adjustment of `pixelCount` interleaved pixels of 8-bit samples, four bytes a pixel,
// in place, through the profiles that `selector` packs.
ColorAdjustRequest InterleavedAdjustment(uint8_t* pixels, int32_t pixelCount, int32_t inputKind,
                                         uint32_t selector);

// The job as the host describes it to BeJobBegin, for a page that the module has agreed to.
HostJobDescription DescribeJob(const PrintRequest& request, const EngineRecord& engine);

// Throws std::runtime_error with a sentence when the module refuses a step; the job is ended
// first.
PrintSummary PrintJob(const LoadedModule& module, const PrintRequest& request);

}  // namespace quilset::host
