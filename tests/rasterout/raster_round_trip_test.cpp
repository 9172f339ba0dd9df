// Pages of random dots go through the engine and come back out of the virtual printer unchanged:
// every dot once, in its place, and no other.
#include <gtest/gtest.h>

#include <optional>

#include "platform/system.h"
#include "rasterout/raster_fixture.h"

namespace quilset::test {
namespace {

using printer_data::PrintModeRow;

constexpr std::array<int32_t, 7> kStoreColors = {0x00, 0x02, 0x01, 0x04, 0x12, 0x11, 0x10};

struct RoundTrip {
    const char* name;
    int32_t hRes;
    int32_t vRes;
    int32_t bitsPerDot;
    int32_t mode;
    std::vector<int32_t> pageLines;  // one page each; the first is announced at open
    uint16_t flags = 0;
    std::function<void(RasterTables&)> tables;  // what the row changes of the sample's
    std::optional<int32_t> layoutLines;         // of a NozzleLayout that asks for more lines
    int32_t announcedLines = 0;                 // when the job announces fewer than it sends
    int32_t memoryLines = 0;                    // lines that fit in memory, 0 for all
    std::array<int32_t, 7> rowOffsets{};        // of the head's planes, in lines
    int32_t topOffset = 0;
    int32_t hStartDots = 0;
};

// Nozzle rows of the planes below the first: the weave then needs idle rows on top of the head
// and a top margin that covers them.
void AddRowOffsets(RasterTables& tables, const std::array<int32_t, 7>& offsets, int32_t vRes) {
    std::vector<int32_t> row{vRes, 0};
    row.insert(row.end(), offsets.begin(), offsets.end());
    row.resize(14);
    tables.otherTables[107] = {14};
    tables.otherTables[107].insert(tables.otherTables[107].end(), row.begin(), row.end());
    const int32_t largest = *std::ranges::max_element(offsets);
    const int32_t interleave = vRes / printer_data::kSampleHead.dpi;
    for (auto& weave : tables.weaves) weave.idleRows = largest / interleave;
    tables.modeParameters[1] = (largest / interleave * interleave + largest) * 360 / vRes;
    tables.modeParameters[8] = 0;
}

// The same print modes through the second reader's tables.
void UseSecondReader(RasterTables& tables) {
    std::vector<int> modes{0};
    std::vector<int> rows{11};
    for (const PrintModeRow& mode : tables.printModes) {
        const int row = static_cast<int>(rows.size() - 1) / 11;
        rows.insert(rows.end(), {mode.weaveRow, mode.weaveRow, mode.edgeRow, mode.weaveRow,
                                 mode.divisor, 0, 0, 0, 0, 0, -1});
        modes.insert(modes.end(), {mode.printMode, mode.hRes, mode.vRes, mode.passForm,
                                   mode.modeKey, mode.bitsPerDot, 0, 0, 0, row});
        ++modes[0];
    }
    tables.otherTables[1104] = modes;
    tables.otherTables[1105] = modes;
    tables.otherTables[1106] = rows;
    tables.otherTables[1107] = {17, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    tables.printModes.clear();
    tables.modeParameters[7] = 1;
}

// 360 x 360 in six stages: a lead-in pass over the upper half of the head, one over the whole
// head a line lower, then the body and its run-out as usual.
void AddSixStages(RasterTables& tables) {
    const int body = tables.weaves[1].bodyFeed;
    // clang-format off
    const std::vector<int> record = {
        1, 15, 6,
        // A    B  C  D  E   K'  feed mask S' limit entry
        90,   0, 0, 0, 0,   1, -1,  -1,  1,  1,   0,   0, 0, 0, 0,
        180,  0, 0, 0, 0,   1, -1,  -1,  1,  1, 100,   0, 0, 0, 0,
        180,  0, 0, 0, 0,   1, body, -1, 1, -2,  -1,   0, 0, 0, 0,
        180,  0, 0, 0, 0,   1, -4,  -1,  1, -1, 104,   0, 0, 0, 0,
        0,    0, 0, 0, 0,   1, -9,  -1,  1,  0,   0,   0, 0, 0, 0,
        0,    0, 0, 0, 0,   1, -9,  -1,  1,  0,   0,   0, 0, 0, 0,
        -1};
    // clang-format on
    tables.otherTables[106] = record;
}

// Two more rows at the bottom of the head, each printing half of its columns; the next pass over
// their lines prints the other half with its top rows.
void AddOverlapRows(RasterTables& tables) {
    for (auto& weave : tables.weaves) {
        if (weave.columnPasses == 2) weave.overlapRows = 2;
    }
}

class RasterRoundTrip : public testing::TestWithParam<RoundTrip> {
protected:
    ~RasterRoundTrip() override { platform::LimitPhysicalMemory(INT32_MAX); }
};

TEST_P(RasterRoundTrip, EveryDotLandsOnceInItsPlace) {
    const RoundTrip& trip = GetParam();
    RasterTables tables = printer_data::SampleRasterTables();
    if (trip.tables) trip.tables(tables);
    RasterFixture fixture(tables);
    const int32_t planes = trip.mode == kGrayMode ? 1 : 7;
    constexpr int32_t kLineBytes = 40;
    if (trip.memoryLines > 0) platform::LimitPhysicalMemory(trip.memoryLines * planes * 48);

    NozzleLayoutLines layoutLines{.layoutLines = trip.layoutLines.value_or(0)};
    const NozzleLayout layout{.form = kLayoutLines, .payload = &layoutLines};
    OpenArguments arguments{
        .mode = trip.mode,
        .hRes = trip.hRes,
        .vRes = trip.vRes,
        .flags = static_cast<uint16_t>(
            raster_flag::kShortRepeats | trip.flags |
            ((trip.flags & raster_flag::kWovenPasses) != 0 ? 0 : raster_flag::kGroupedPasses)),
        .hStartDots = trip.hStartDots,
        .lineBytes = kLineBytes,
        .pageLines = trip.announcedLines > 0 ? trip.announcedLines : trip.pageLines.front(),
        .layout = trip.layoutLines ? &layout : nullptr};
    if (trip.bitsPerDot == 2) arguments.flags |= raster_flag::kTwoBitDots;
    ASSERT_TRUE(fixture.Open(arguments));

    std::mt19937 random(1234);
    std::vector<DotPage> pages;
    for (const int32_t lines : trip.pageLines) {
        const int32_t written = trip.layoutLines ? *trip.layoutLines : lines;
        pages.push_back(RandomPage({.lines = written,
                                    .lineBytes = kLineBytes,
                                    .planeCount = planes,
                                    .blankBandStart = written / 3,
                                    .blankBandEnd = written / 2},
                                   random));
        ASSERT_TRUE(fixture.WritePage(pages.back()))
            << "status " << static_cast<int>(RasterJobStatus(fixture.Job()));
    }
    preview::PrinterSetup setup{
        .hRes = trip.hRes, .vRes = trip.vRes, .bitsPerDot = trip.bitsPerDot};
    for (int32_t p = 0; p < 7; ++p) setup.rowOffsets[kStoreColors[p]] = trip.rowOffsets[p];
    const preview::Printout printout = preview::Print(setup, fixture.Stream());
    EXPECT_TRUE(PrintsExactly(printout, pages,
                              {.mode = trip.mode,
                               .bitsPerDot = trip.bitsPerDot,
                               .topOffset = trip.topOffset,
                               .mirrored = (trip.flags & raster_flag::kMirrored) != 0,
                               .columnOffset = trip.hStartDots}));
}

const std::array<int32_t, 7> kOffsets = {16, 0, 8, 8, 4, 12, 0};

INSTANTIATE_TEST_SUITE_P(
    SamplePrinter, RasterRoundTrip,
    testing::Values(
        RoundTrip{"Gray360", 360, 360, 1, kGrayMode, {1, 100, 900}},
        RoundTrip{"Color720x360", 720, 360, 2, kColorMode, {500, 2}},
        RoundTrip{"Color720", 720, 720, 2, kColorMode, {1000, 17}},
        RoundTrip{"Color360x720", 360, 720, 1, kColorMode, {1300}},
        RoundTrip{"Gray1440x720", 1440, 720, 1, kGrayMode, {2000, 1}},
        RoundTrip{"Color1440x720", 1440, 720, 2, kColorMode, {400}},
        RoundTrip{"Color2880x720", 2880, 720, 2, kColorMode, {800, 3}},
        RoundTrip{"Gray2880x720", 2880, 720, 1, kGrayMode, {750}},
        RoundTrip{.name = "SpillFile",
                  .hRes = 720,
                  .vRes = 720,
                  .bitsPerDot = 2,
                  .mode = kColorMode,
                  .pageLines = {900, 40},
                  .memoryLines = 150},
        RoundTrip{.name = "RowOffsets",
                  .hRes = 720,
                  .vRes = 720,
                  .bitsPerDot = 2,
                  .mode = kColorMode,
                  .pageLines = {700, 30},
                  .flags = raster_flag::kWovenPasses,
                  .tables = [](RasterTables& sample) { AddRowOffsets(sample, kOffsets, 720); },
                  .rowOffsets = kOffsets,
                  .topOffset = 32},
        RoundTrip{.name = "SecondReader",
                  .hRes = 720,
                  .vRes = 720,
                  .bitsPerDot = 1,
                  .mode = kColorMode,
                  .pageLines = {600},
                  .tables = UseSecondReader},
        RoundTrip{.name = "RasterForm0",
                  .hRes = 720,
                  .vRes = 720,
                  .bitsPerDot = 2,
                  .mode = kColorMode,
                  .pageLines = {600},
                  .tables =
                      [](RasterTables& sample) {
                          sample.jobOptions[0] = 12;
                          sample.jobOptions[3] = 0;
                      }},
        RoundTrip{.name = "OverlapRows",
                  .hRes = 720,
                  .vRes = 720,
                  .bitsPerDot = 2,
                  .mode = kColorMode,
                  .pageLines = {1500, 60},
                  .tables = AddOverlapRows},
        RoundTrip{.name = "OverlapRowsOneBit",
                  .hRes = 720,
                  .vRes = 720,
                  .bitsPerDot = 1,
                  .mode = kGrayMode,
                  .pageLines = {1100},
                  .tables = AddOverlapRows},
        RoundTrip{.name = "FillerRows",
                  .hRes = 2880,
                  .vRes = 720,
                  .bitsPerDot = 2,
                  .mode = kColorMode,
                  .pageLines = {700},
                  .tables =
                      [](RasterTables& sample) {
                          for (auto& weave : sample.weaves) weave.fillerRows = 3;
                      }},
        RoundTrip{.name = "MonoFlag",
                  .hRes = 720,
                  .vRes = 360,
                  .bitsPerDot = 1,
                  .mode = kColorMode,
                  .pageLines = {400, 20},
                  .tables =
                      [](RasterTables& sample) {
                          for (auto& mode : sample.printModes) mode.monoByte = 1;
                      }},
        RoundTrip{.name = "ShiftedStart",
                  .hRes = 720,
                  .vRes = 720,
                  .bitsPerDot = 2,
                  .mode = kColorMode,
                  .pageLines = {300},
                  .hStartDots = 37},
        RoundTrip{.name = "SearchedPageEnd",
                  .hRes = 720, .vRes = 720, .bitsPerDot = 2, .mode = kColorMode,
                  .pageLines = {1000, 300, 100, 1700},
                  .tables = [](RasterTables& sample) {
                      for (auto& weave : sample.weaves) weave.pageEnd = 100;
                  }},
        RoundTrip{.name = "SearchedPageEnd360",
                  .hRes = 360, .vRes = 360, .bitsPerDot = 1, .mode = kGrayMode,
                  .pageLines = {500, 100, 50, 800},
                  .tables = [](RasterTables& sample) {
                      for (auto& weave : sample.weaves) weave.pageEnd = 100;
                  }},
        RoundTrip{.name = "Mirrored",
                  .hRes = 720,
                  .vRes = 720,
                  .bitsPerDot = 2,
                  .mode = kColorMode,
                  .pageLines = {500, 9},
                  .flags = raster_flag::kMirrored},
        RoundTrip{.name = "SixStages",
                  .hRes = 360,
                  .vRes = 360,
                  .bitsPerDot = 1,
                  .mode = kGrayMode,
                  .pageLines = {800, 5},
                  .flags = raster_flag::kSixStages,
                  .tables = AddSixStages},
        RoundTrip{.name = "LongerLayout",
                  .hRes = 720,
                  .vRes = 720,
                  .bitsPerDot = 1,
                  .mode = kColorMode,
                  .pageLines = {300},
                  .layoutLines = 700},
        RoundTrip{.name = "MoreLinesThanAnnounced",
                  .hRes = 720,
                  .vRes = 720,
                  .bitsPerDot = 1,
                  .mode = kColorMode,
                  .pageLines = {800},
                  .announcedLines = 400}),
    [](const testing::TestParamInfo<RoundTrip>& param) { return param.param.name; });

}  // namespace
}  // namespace quilset::test
