// A file of the printer that is no regular file, such as a named pipe, reads as a missing one:
// no call waits for a writer that never comes.

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "host/page_setup.h"
#include "host/print_job.h"
#include "printer_data/sample_media.h"
#include "printer_data/sample_profiles.h"
#include "support/sandbox.h"
#include "support/watchdog.h"

namespace quilset {
namespace {

namespace fs = std::filesystem;

// What a host sees of the module's start and a colour job's begin: the colour adjustment of one
// pixel, which needs the profiles, and the job's begin, which needs the data blocks and the
// raster tables.
struct Outcome {
    int32_t adjusted = 0;
    int32_t begun = 0;
    bool operator==(const Outcome&) const = default;
};

Outcome StartAndBeginAJob(const test::Sandbox& sandbox) {
    const host::LoadedModule module(test::BuiltFile("lib/libquilset.so"),
                                    sandbox.Printer().Prefix());
    host::PrintRequest request;
    request.page = {.widthPoints = 103,
                    .heightPoints = 60,
                    .resolution = printer_data::kHostResolution,
                    .color = true,
                    .mediaIndex = 2};
    host::ApplySettings(module, request);
    host::NegotiatedPage page;
    host::NegotiatePage(module, request.page, page);

    Outcome outcome;
    std::array<uint8_t, 4> pixel = {0, 0, 0, 200};
    ColorAdjustRequest adjust = host::InterleavedAdjustment(
        pixel.data(), 1, kInputCmykAlways, static_cast<uint32_t>(page.rendering.selector));
    outcome.adjusted = module.Call().adjustColors(&adjust, nullptr);

    HostJobDescription job = host::DescribeJob(request, page.engine);
    outcome.begun = module.Call().beJobBegin(&job, nullptr);
    static_cast<void>(module.Call().beJobEnd(nullptr));
    return outcome;
}

struct PipedFileCase {
    const char* name;
    // The printer's files that are replaced, relative to its folder's prefix.
    std::function<std::vector<std::string>()> files;

    friend void PrintTo(const PipedFileCase& piped, std::ostream* out) { *out << piped.name; }
};

class PipedPrinterFiles : public testing::TestWithParam<PipedFileCase> {
protected:
    PipedPrinterFiles() { sandbox.InstallSamplePrinter(); }

    std::vector<fs::path> Paths() const {
        std::vector<fs::path> paths;
        for (const std::string& name : GetParam().files()) {
            paths.push_back(sandbox.Printer().PathOf(name));
        }
        return paths;
    }

    test::Sandbox sandbox;
};

TEST_P(PipedPrinterFiles, ANamedPipeReadsPromptlyAsAMissingFile) {
    const std::vector<fs::path> paths = Paths();
    for (const fs::path& path : paths) ASSERT_TRUE(fs::remove(path)) << path;
    const Outcome missing = StartAndBeginAJob(sandbox);

    // Read-only, so that even an open for reading and writing is refused and the module tries to
    // open it for reading alone, which would wait for a writer.
    for (const fs::path& path : paths) ASSERT_EQ(mkfifo(path.c_str(), 0444), 0) << path;
    // A call that waits is given up on, and the test fails.
    EXPECT_EQ(
        test::WithinSeconds(20, [&] { return StartAndBeginAJob(sandbox) == missing ? 1 : 0; }), 1);
}

std::string Profile(std::string_view name) {
    return std::string(printer_data::kProfileFolderName) + "\\" + std::string(name);
}

std::vector<std::string> AllIn(const fs::path& folder, const std::string& folderName) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(folderName + "\\" + entry.path().filename().string());
    }
    return names;
}

INSTANTIATE_TEST_SUITE_P(
    Files, PipedPrinterFiles,
    testing::Values(
        PipedFileCase{
            "PrinterProfile",
            [] { return std::vector{Profile(printer_data::kStandardPrinterProfileName)}; }},
        PipedFileCase{"CmykSourceProfile",
                      [] { return std::vector{Profile(printer_data::kPressProfileName)}; }},
        PipedFileCase{"PrinterProfileNames",
                      [] { return std::vector{printer_data::StringFileName(6001)}; }},
        PipedFileCase{"DataBlocks",
                      [] {
                          return AllIn(test::BuiltFile("share/quilset/Sample_data/Standard"),
                                       R"(_data\Standard)");
                      }},
        PipedFileCase{"RasterTables",
                      [] {
                          return AllIn(test::BuiltFile("share/quilset/Sample_data/Raster"),
                                       R"(_data\Raster)");
                      }}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace quilset
