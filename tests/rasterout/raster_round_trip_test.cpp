// Pages of random dots go through the engine and come back out of the virtual printer unchanged:
// every dot once, in its place, and no other.
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <tuple>

#include "platform/system.h"
#include "rasterout/raster_context.h"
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
    const char* planeOffsets = nullptr;      // a NozzleLayout's text: dots, two hex digits a plane
    std::array<int32_t, 7> columnOffsets{};  // the same as numbers
};

void PrintTo(const RoundTrip& trip, std::ostream* out) { *out << trip.name; }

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

// A head of 96 nozzles whose bottom stage feeds one line a pass and searches for its start.
// On pages shorter than about a head, the bottom stage would start above the body.
void UseFineBottomFeeds(RasterTables& tables) {
    tables = printer_data::SampleRasterTables({.nozzles = 96});
    for (auto& weave : tables.weaves) {
        if (weave.topFeed == -9) continue;  // the unwoven row
        weave.bottomFeed = weave.columnPasses > 1 ? -6 : -1;
        weave.pageEnd = 100;
    }
}

// A stage for the lines of a longer layout below the page: passes of one row fewer than the
// body's, so that feeds of its own rows visit every residue, sharing the columns of a line as the
// body does: with raster headers that carry no dot spacing, the printer spaces the dots of every
// pass of a page by the body's column count.
void AddEdgeRows(RasterTables& tables, int entry) {
    std::vector<int> rows{8};
    for (auto& mode : tables.printModes) {
        if (mode.weaveRow == 0) continue;
        const printer_data::WeaveRow& weave = tables.weaves[mode.weaveRow];
        mode.edgeRow = static_cast<int>(rows.size() - 1) / 8;
        const int rowsA = weave.rowsA - 1;
        // A, B, C, D, feed, mask, entry, S'
        rows.insert(rows.end(), {rowsA, rowsA * (weave.columnPasses - 1), weave.idleRows, 0, -1,
                                 weave.bodyMask, entry, -1});
    }
    tables.otherTables[105] = rows;
}

// Six-stage records for every woven mode of a head whose row count shares no factor with the
// interleave, so that a feed of the rows visits every residue: the lead-in and top stages, the
// body, the bottom stage of `bottomLimit` passes and the lead-out all feed the body's rows, and
// each hands over where the one before it stopped. The bottom stage feeds its own rows, so its
// passes end above the page end and the lead-out prints the last lines. The lead-in's first
// passes lie above the page, by `topOffset` lines at most.
void AddSixStageRecords(RasterTables& tables, int bottomLimit, int topOffset) {
    tables = printer_data::SampleRasterTables({.nozzles = 94});
    tables.modeParameters[5] = topOffset / 2;  // in 360ths
    std::vector<int> records;
    for (int row = 1; row < static_cast<int>(tables.weaves.size()); ++row) {
        const printer_data::WeaveRow& weave = tables.weaves[row];
        records.insert(records.end(), {row, 15, 6});
        // feed, mask, limit, entry
        const std::array<std::array<int, 4>, 6> stages = {{{-8, weave.bodyMask, -1, 0},
                                                           {-8, weave.bodyMask, -1, 100},
                                                           {-4, weave.bodyMask, -2, -1},
                                                           {-8, weave.bodyMask, bottomLimit, -200},
                                                           {-9, -1, 0, 0},
                                                           {-8, weave.bodyMask, -2, -400}}};
        for (int stage = 0; stage < 6; ++stage) {
            const bool edge = stage == 4;
            const auto [feed, mask, limit, entry] = stages[stage];
            records.insert(records.end(), {edge ? 0 : weave.rowsA, edge ? 0 : weave.rowsB,
                                           edge ? 0 : weave.idleRows, 0, 0, -1, feed, mask, -1,
                                           limit, entry, 0, 0, 0, 0});
        }
    }
    records.push_back(-1);
    tables.otherTables[106] = records;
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
    const NozzleLayoutOffsets layoutOffsets{.layoutLines = trip.pageLines.front(),
                                            .text = trip.planeOffsets};
    const NozzleLayout layout =
        trip.planeOffsets != nullptr
            ? NozzleLayout{.form = kLayoutWithOffsets, .payload = &layoutOffsets}
            : NozzleLayout{.form = kLayoutLines, .payload = &layoutLines};
    const bool withLayout = trip.layoutLines || trip.planeOffsets != nullptr;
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
        .layout = withLayout ? &layout : nullptr};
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
            << "status " << static_cast<int>(fixture.Job()->status);
    }
    preview::PrinterSetup setup{
        .hRes = trip.hRes, .vRes = trip.vRes, .bitsPerDot = trip.bitsPerDot};
    int32_t widest = 0;
    for (int32_t p = 0; p < 7; ++p) {
        setup.rowOffsets[kStoreColors[p]] = trip.rowOffsets[p];
        setup.columnOffsets[kStoreColors[p]] = trip.columnOffsets[p];
        widest = std::max(widest, std::abs(trip.columnOffsets[p]));
    }
    const preview::Printout printout = preview::Print(setup, fixture.Stream());
    EXPECT_TRUE(PrintsExactly(printout, pages,
                              {.mode = trip.mode,
                               .bitsPerDot = trip.bitsPerDot,
                               .topOffset = trip.topOffset,
                               .mirrored = (trip.flags & raster_flag::kMirrored) != 0,
                               .columnOffset = trip.hStartDots + widest}));
}

const std::array<int32_t, 7> kOffsets = {16, 0, 8, 8, 4, 12, 0};

// A row of the table below: the job, and what it changes of the sample printer's.
RoundTrip Trip(const char* name, int32_t hRes, int32_t vRes, int32_t bitsPerDot, int32_t mode,
               std::vector<int32_t> pageLines,
               const std::function<void(RoundTrip&)>& change = nullptr) {
    RoundTrip trip{name, hRes, vRes, bitsPerDot, mode, std::move(pageLines)};
    if (change) change(trip);
    return trip;
}

void ForEachWeave(RoundTrip& trip, const std::function<void(printer_data::WeaveRow&)>& change) {
    trip.tables = [change](RasterTables& tables) {
        for (auto& weave : tables.weaves) change(weave);
    };
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    SamplePrinter, RasterRoundTrip,
    testing::Values(
        Trip("Gray360",        360,  360, 1, kGrayMode,  {1, 100, 900}),
        Trip("Color720x360",   720,  360, 2, kColorMode, {500, 2}),
        Trip("Color720",       720,  720, 2, kColorMode, {1000, 17}),
        Trip("Color360x720",   360,  720, 1, kColorMode, {1300}),
        Trip("Gray1440x720",  1440,  720, 1, kGrayMode,  {2000, 1}),
        Trip("Color1440x720", 1440,  720, 2, kColorMode, {400}),
        Trip("Color2880x720", 2880,  720, 2, kColorMode, {800, 3}),
        Trip("Gray2880x720",  2880,  720, 1, kGrayMode,  {750}),
        Trip("SpillFile",      720,  720, 2, kColorMode, {900, 40},
             [](RoundTrip& row) { row.memoryLines = 150; }),
        Trip("RowOffsets",     720,  720, 2, kColorMode, {700, 30}, [](RoundTrip& row) {
            row.flags = raster_flag::kWovenPasses;
            row.tables = [](RasterTables& tables) { AddRowOffsets(tables, kOffsets, 720); };
            row.rowOffsets = kOffsets;
            row.topOffset = 32;
        }),
        Trip("SecondReader",   720,  720, 1, kColorMode, {600},
             [](RoundTrip& row) { row.tables = UseSecondReader; }),
        Trip("RasterForm0",    720,  720, 2, kColorMode, {600}, [](RoundTrip& row) {
            row.tables = [](RasterTables& tables) {
                tables.jobOptions[0] = 12;  // ESC ( r, which names all seven colours
                tables.jobOptions[3] = 0;
            };
        }),
        Trip("OverlapRows",    720,  720, 2, kColorMode, {1500, 60},
             [](RoundTrip& row) { row.tables = AddOverlapRows; }),
        Trip("OverlapRows1Bit", 720, 720, 1, kGrayMode,  {1100},
             [](RoundTrip& row) { row.tables = AddOverlapRows; }),
        Trip("FillerRows",    2880,  720, 2, kColorMode, {700}, [](RoundTrip& row) {
            ForEachWeave(row, [](printer_data::WeaveRow& weave) { weave.fillerRows = 3; });
        }),
        Trip("MonoFlag",       720,  360, 1, kColorMode, {400, 20}, [](RoundTrip& row) {
            row.tables = [](RasterTables& tables) {
                for (auto& mode : tables.printModes) mode.monoByte = 1;
            };
        }),
        Trip("ShiftedStart",   720,  720, 2, kColorMode, {300},
             [](RoundTrip& row) { row.hStartDots = 37; }),
        Trip("SearchedPageEnd", 720, 720, 2, kColorMode, {1000, 300, 100, 1700},
             [](RoundTrip& row) {
            ForEachWeave(row, [](printer_data::WeaveRow& weave) { weave.pageEnd = 100; });
        }),
        Trip("SearchedPageEnd360", 360, 360, 1, kGrayMode, {500, 100, 50, 800},
             [](RoundTrip& row) {
            ForEachWeave(row, [](printer_data::WeaveRow& weave) { weave.pageEnd = 100; });
        }),
        Trip("PlaneOffsets",   360,  360, 2, kColorMode, {700, 40}, [](RoundTrip& row) {
            row.tables = [](RasterTables& tables) {
                tables.modeParameters.resize(13);
                tables.modeParameters[12] = 5;  // the widest offset
                tables.jobOptions[10] = 1;      // the direction of each pass
            };
            row.planeOffsets = "ofs03FE0005fb0104";
            row.columnOffsets = {3, -2, 0, 5, -5, 1, 4};
        }),
        Trip("Mirrored",       720,  720, 2, kColorMode, {500, 9},
             [](RoundTrip& row) { row.flags = raster_flag::kMirrored; }),
        Trip("SixStages",      360,  360, 1, kGrayMode,  {800, 5}, [](RoundTrip& row) {
            row.flags = raster_flag::kSixStages;
            row.tables = AddSixStages;
        }),
        Trip("SixStages720",   720,  720, 2, kColorMode, {2, 1200, 30, 5}, [](RoundTrip& row) {
            row.flags = raster_flag::kSixStages;
            row.tables = [](RasterTables& tables) { AddSixStageRecords(tables, 5, 326); };
            row.topOffset = 326;
        }),
        Trip("SixStages2880", 2880,  720, 2, kColorMode, {768, 2, 1300}, [](RoundTrip& row) {
            row.flags = raster_flag::kSixStages;
            row.tables = [](RasterTables& tables) { AddSixStageRecords(tables, 13, 342); };
            row.topOffset = 342;
        }),
        Trip("SixStages2880Gray", 2880, 720, 1, kGrayMode, {900, 40}, [](RoundTrip& row) {
            row.flags = raster_flag::kSixStages;
            row.tables = [](RasterTables& tables) { AddSixStageRecords(tables, 5, 342); };
            row.topOffset = 342;
        }),
        Trip("LongerLayout",   720,  720, 1, kColorMode, {300},
             [](RoundTrip& row) { row.layoutLines = 700; }),
        Trip("MoreLinesThanAnnounced", 720, 720, 1, kColorMode, {800},
             [](RoundTrip& row) { row.announcedLines = 400; })),
    [](const testing::TestParamInfo<RoundTrip>& param) { return param.param.name; });
// clang-format on

// Jobs of the fine bottom feeds, one a page length: from one line to a few heads, announced at
// open, and then a page of another length; each also with a layout longer than the page, whose
// lines below the page go to the edge stage at 360 dpi and make the page longer at 720.
std::vector<RoundTrip> FineBottomFeedTrips() {
    struct Resolution {
        const char* name;
        int32_t hRes;
        int32_t vRes;
        int32_t bitsPerDot;
        int32_t mode;
        std::vector<std::vector<int32_t>> pages;
        bool edgeStage;  // the longer layout's lines below the page get a stage of their own
    };
    // clang-format off
    const Resolution resolutions[] = {
        {"360",   360, 360, 1, kGrayMode,
         {{1}, {2, 1}, {95}, {191, 7}, {192}, {193}, {287}, {600, 100}}, true},
        {"720",   720, 720, 2, kColorMode, {{1}, {3, 1}, {200}, {385}, {386, 20}, {387}, {800, 2}},
         false},
        {"2880", 2880, 720, 2, kColorMode, {{1}, {150, 3}, {409}, {410}, {900, 1}}, false},
    };
    // clang-format on
    static std::deque<std::string> names;  // the rows keep pointers to them
    std::vector<RoundTrip> trips;
    for (const Resolution& resolution : resolutions) {
        for (const std::vector<int32_t>& pages : resolution.pages) {
            for (const bool longer : {false, true}) {
                names.push_back("FineBottom" + std::string(resolution.name) + "_" +
                                std::to_string(pages.front()) + (pages.size() > 1 ? "_more" : "") +
                                (longer ? "_longer" : ""));
                RoundTrip trip{names.back().c_str(),  resolution.hRes, resolution.vRes,
                               resolution.bitsPerDot, resolution.mode, pages};
                trip.tables = UseFineBottomFeeds;
                if (longer) trip.layoutLines = pages.front() + 9;
                if (longer && resolution.edgeStage) {
                    trip.tables = [](RasterTables& tables) {
                        UseFineBottomFeeds(tables);
                        AddEdgeRows(tables, 0);
                    };
                }
                trips.push_back(std::move(trip));
            }
        }
    }
    // Pages longer than a head whose layout's lines below the page go to an edge stage that
    // shares the columns of a line.
    for (const auto& [name, hRes, lines] : {std::tuple{"FineBottom720_800_edge", 720, 800},
                                            std::tuple{"FineBottom2880_900_edge", 2880, 900}}) {
        RoundTrip trip{name, hRes, 720, 2, kColorMode, {lines, 40}};
        trip.tables = [](RasterTables& tables) {
            UseFineBottomFeeds(tables);
            AddEdgeRows(tables, 0);
        };
        trip.layoutLines = lines + 9;
        trips.push_back(std::move(trip));
    }
    return trips;
}

INSTANTIATE_TEST_SUITE_P(FineBottomFeeds, RasterRoundTrip, testing::ValuesIn(FineBottomFeedTrips()),
                         [](const testing::TestParamInfo<RoundTrip>& param) {
                             return param.param.name;
                         });

// Six-stage jobs, one a page length: pages that the lead-in alone prints, pages shorter than a
// head, on which the bottom stage would start above the body, and longer ones; each also with a
// layout longer than the page, whose lines below the page make the page longer.
std::vector<RoundTrip> SixStageTrips() {
    struct Resolution {
        const char* name;
        int32_t hRes;
        int32_t bottomLimit;
        int32_t topOffset;
        std::vector<std::vector<int32_t>> pages;
    };
    // clang-format off
    const Resolution resolutions[] = {
        {"720",   720,  5, 326, {{2}, {57}, {183, 2}, {300}, {428}, {561, 30}, {792}, {1200, 5}}},
        {"2880", 2880, 13, 342, {{2}, {29}, {85, 3}, {300}, {400}, {456, 2}, {757}, {1300}}},
    };
    // clang-format on
    static std::deque<std::string> names;  // the rows keep pointers to them
    std::vector<RoundTrip> trips;
    for (const Resolution& resolution : resolutions) {
        for (const std::vector<int32_t>& pages : resolution.pages) {
            for (const bool longer : {false, true}) {
                names.push_back("SixStages" + std::string(resolution.name) + "_" +
                                std::to_string(pages.front()) + (pages.size() > 1 ? "_more" : "") +
                                (longer ? "_longer" : ""));
                RoundTrip trip{names.back().c_str(), resolution.hRes, 720, 2, kColorMode, pages};
                trip.flags = raster_flag::kSixStages;
                trip.tables = [limit = resolution.bottomLimit, top = resolution.topOffset](
                                  RasterTables& tables) { AddSixStageRecords(tables, limit, top); };
                trip.topOffset = resolution.topOffset;
                if (longer) trip.layoutLines = pages.front() + 9;
                trips.push_back(std::move(trip));
            }
        }
    }
    return trips;
}

INSTANTIATE_TEST_SUITE_P(SixStagePages, RasterRoundTrip, testing::ValuesIn(SixStageTrips()),
                         [](const testing::TestParamInfo<RoundTrip>& param) {
                             return param.param.name;
                         });

}  // namespace
}  // namespace quilset::test
