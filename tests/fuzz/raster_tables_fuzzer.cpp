// The raster tables, which decide how the engine weaves a page. Whatever a table holds, opening a
// job with it and printing a page with it must end, without reading past any table's end. The
// first byte of an input says which table the rest replaces, the second which job opens.

#include <array>
#include <filesystem>
#include <random>

#include "fuzz/fuzz_target.h"
#include "printer_data/raster_tables.h"
#include "rasterout/raster_job.h"
#include "services/paths.h"

namespace quilset::fuzz {
namespace {

constexpr std::array<int, 12> kTables = {1,   101,  102,  103,  105,  106,
                                         107, 1001, 1014, 1015, 1103, 1101};

struct Job {
    int32_t mode;
    int32_t hRes;
    int32_t vRes;
    uint16_t flags;
};

constexpr std::array<Job, 4> kJobs = {{
    {kColorMode, 720, 720, raster_flag::kGroupedPasses | raster_flag::kTwoBitDots},
    {kGrayMode, 360, 360, raster_flag::kWovenPasses},
    {kColorMode, 2880, 720, raster_flag::kWovenPasses | raster_flag::kSixStages},
    {kGrayMode, 720, 360, raster_flag::kGroupedPasses | raster_flag::kMirrored},
}};

test::Bytes Seed(size_t table, size_t job, const test::Bytes& file) {
    test::Bytes seed{static_cast<uint8_t>(table), static_cast<uint8_t>(job)};
    seed.insert(seed.end(), file.begin(), file.end());
    return seed;
}

}  // namespace

void Run(ByteSpan input) {
    if (input.size() < 2) return;
    const int table = kTables[input[0] % kTables.size()];
    const Job& job = kJobs[input[1] % kJobs.size()];
    const test::Sandbox sandbox;
    const printer_data::PrinterFolder& printer = sandbox.Printer();
    printer.WriteFileLists();
    printer_data::WriteRasterTables(printer, printer_data::SampleRasterTables());
    printer.WriteRasterTable(table, {input.begin() + 2, input.end()});
    SetPathPrefix(printer.Prefix());

    constexpr int32_t kLines = 200;
    constexpr int32_t kLineBytes = 16;
    const OutputChannelInit channel{.write = [](ByteSpan /*bytes*/) {}};
    RasterJobHandle handle = nullptr;
    if (!OpenRasterJob(&handle, job.mode, job.hRes, job.vRes, 'p', job.flags, 0, kLineBytes, kLines,
                       &channel, nullptr)) {
        return;
    }
    std::mt19937 random(1);
    std::vector<uint8_t> dots(kLineBytes * 7);
    LineSet set{.bytesPerLine = kLineBytes, .lineCount = 1};
    for (int32_t p = 0; p < 7; ++p) set.plane[p] = dots.data() + p * kLineBytes;
    const LineSetRef ref{.kind = kFullLineSet, .set = &set};
    for (int32_t line = 0; line < kLines; ++line) {
        for (uint8_t& byte : dots) byte = static_cast<uint8_t>(random());
        set.firstLine = line;
        if (!WriteLines(handle, &ref, false, true, false)) break;
    }
    set.firstLine = kLines;
    static_cast<void>(WriteLines(handle, &ref, true, true, true));
    CloseRasterJob(handle);
}

std::vector<test::Bytes> Seeds() {
    const printer_data::RasterTables tables = printer_data::SampleRasterTables();
    std::vector<test::Bytes> seeds;
    for (size_t job = 0; job < kJobs.size(); ++job) {
        seeds.push_back(Seed(0, job, printer_data::TableFile(std::vector<int>{16, 180, 0})));
        seeds.push_back(Seed(7, job, printer_data::TableFile(tables.modeParameters)));
    }
    // Every table as the sample printer has it, so that a change can start from a whole row.
    const test::Sandbox sandbox;
    printer_data::WriteRasterTables(sandbox.Printer(), tables);
    for (size_t table = 0; table < kTables.size(); ++table) {
        const auto path = sandbox.Printer().PathOf(printer_data::RasterTableName(kTables[table]));
        if (!std::filesystem::exists(path)) continue;
        for (size_t job = 0; job < kJobs.size(); ++job) {
            seeds.push_back(Seed(table, job, test::ReadFile(path)));
        }
    }
    return seeds;
}

}  // namespace quilset::fuzz
