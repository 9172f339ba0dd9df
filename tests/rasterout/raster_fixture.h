// A raster job over the sample printer's tables, or a variant of them, with its printer bytes
// collected and read back by the virtual printer.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "preview/virtual_printer.h"
#include "printer_data/raster_tables.h"
#include "rasterout/raster_job.h"
#include "support/sandbox.h"

namespace quilset::test {

using printer_data::RasterTables;

// The dots of one page, as the back end hands them over: for each line, each plane's bytes.
struct DotPage {
    int32_t planeCount = 1;
    int32_t lineBytes = 0;
    std::vector<std::vector<uint8_t>> planes;  // lines x lineBytes bytes, a plane each

    int32_t LineCount() const {
        return planes.empty() ? 0 : static_cast<int32_t>(planes[0].size()) / std::max(lineBytes, 1);
    }
    const uint8_t* Line(int32_t plane, int32_t line) const {
        return planes[plane].data() + static_cast<size_t>(line) * lineBytes;
    }
    bool Blank(int32_t line) const;
};

struct PageShape {
    int32_t lines = 0;
    int32_t lineBytes = 0;
    int32_t planeCount = 1;
    int32_t blankBandStart = -1;  // lines from here ...
    int32_t blankBandEnd = -1;    // ... to here have no dots
    int32_t density = 30;         // percent of the bytes that have dots
};

DotPage RandomPage(const PageShape& shape, std::mt19937& random);

struct OpenArguments {
    int32_t mode = kColorMode;
    int32_t hRes = 720;
    int32_t vRes = 720;
    int32_t printMode = 'p';
    uint16_t flags = raster_flag::kShortRepeats | raster_flag::kGroupedPasses;
    int32_t hStartDots = 0;
    int32_t lineBytes = 64;
    int32_t pageLines = 100;
    const NozzleLayout* layout = nullptr;
};

class RasterFixture {
public:
    // Installs these tables as the printer's.
    explicit RasterFixture(const RasterTables& tables = printer_data::SampleRasterTables());
    RasterFixture(const RasterFixture&) = delete;
    RasterFixture& operator=(const RasterFixture&) = delete;
    ~RasterFixture();

    [[nodiscard]] bool Open(const OpenArguments& arguments);
    RasterJobHandle Job() const { return job_; }
    const std::vector<uint8_t>& Stream() const { return stream_; }
    // Forgets what was written so far.
    void ClearStream() { stream_.clear(); }

    // Writes every line of the page as the back end does, one at a time, then ends the page.
    [[nodiscard]] bool WritePage(const DotPage& page);

    Sandbox sandbox;

private:
    RasterJobHandle job_ = nullptr;
    std::vector<uint8_t> stream_;
};

// The colour that the printer is told for each plane of a line set, by the job's raster form.
preview::ColorId ColorOfSetPlane(int32_t mode, int32_t setPlane, bool codedHeaders);

struct Expected {
    int32_t mode = kColorMode;
    int32_t bitsPerDot = 1;
    bool codedHeaders = true;  // ESC i names the colours
    int32_t topOffset = 0;
    bool mirrored = false;
    int32_t columnOffset = 0;  // of the first dot of a line, from the horizontal start
};

// Whether the printout shows each page's dots once each, where they belong, and no others.
testing::AssertionResult PrintsExactly(const preview::Printout& printout,
                                       const std::vector<DotPage>& pages, const Expected& expected);

}  // namespace quilset::test
