/*
 * Gives benchmarks an isolated setup, repeatable input and a yardstick for speed. A Workspace
 * points the process environment at a fresh folder and fills it, so it has to exist before a
 * module is loaded and outlast that module. PhotoRequest supplies jobs whose pages are computed
 * line by line. Independently of both, RampPicture feeds an error-diffusion loop whose best time
 * gives the reference figure.
 */
#include "setup/workspace.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>

#include <benchmark/benchmark.h>

#include "printer_data/byte_writer.h"
#include "printer_data/sample_media.h"
#include "setup/timing.h"

namespace quilset::bench {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kPlanes = 21;  // seven inks of three dot sizes
constexpr int32_t kRampWidth = 4032;
constexpr int32_t kRampLines = 64;

}  // namespace

Workspace::Workspace()
    : root_(printer_data::MakeFreshFolder("quilset-bench")), printer_(root_ / "Sample") {
    // Copied before setenv replaces the value, which may invalidate getenv's pointer. An empty
    // optional means TMPDIR was unset, which differs from set but empty.
    const char* temporary = std::getenv("TMPDIR");
    if (temporary != nullptr) previousTemporary_ = temporary;
    fs::create_directory(root_ / "host");
    fs::create_directory(root_ / "tmp");
    setenv("QUILSET_HOST_DIR", (root_ / "host").c_str(), 1);
    setenv("QUILSET_REGISTRY", (root_ / "registry.ini").c_str(), 1);
    setenv("QUILSET_PRINTER", (root_ / "printer.prn").c_str(), 1);
    setenv("TMPDIR", (root_ / "tmp").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    setenv("LC_ALL", "C", 1);
    printer_.CopyFrom(
        printer_data::PrinterFolder(fs::path(QUILSET_BUILD_DIR) / "share/quilset/Sample"));
    // A module linked into the benchmark looks for the printer's I/O library in the host folder.
    fs::copy_file(fs::path(QUILSET_BUILD_DIR) / "lib/libKvIO_Lib.so",
                  root_ / "host/libKvIO_Lib.so");
    printer_data::WriteFile(root_ / "registry.ini",
                            printer_data::ToBytes("[Software\\NORVA\\Quilset\\Printer]\n"
                                                  "InkCombination=0\n"));
}

Workspace::~Workspace() {
    if (previousTemporary_) {
        setenv("TMPDIR", previousTemporary_->c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
    // A failed removal is dropped, because an exception leaving a destructor would end the
    // process.
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

std::unique_ptr<host::LoadedModule> Workspace::Load() const {
    return std::make_unique<host::LoadedModule>(fs::path(QUILSET_BUILD_DIR) / "lib/libquilset.so",
                                                printer_.Prefix());
}

void Workspace::ForgetOutput() const {
    // Truncating fails when no output file exists yet; there is nothing to empty then, so the
    // error is ignored.
    std::error_code ignored;
    fs::resize_file(root_ / "printer.prn", 0, ignored);
}

void PhotoPage::ReadLine(int y, std::span<uint8_t> line) const {
    std::minstd_rand grain(static_cast<uint32_t>(y) + 1);
    const int width = std::max(width_ - 1, 1);
    const int height = std::max(height_ - 1, 1);
    for (int x = 0; x < width_; ++x) {
        // A sky shading into a horizon, a warm shape in the middle, and grain of a few levels.
        const int across = 255 * x / width;
        const int down = 255 * y / height;
        const int dx = x - width_ / 2;
        const int dy = y - height_ / 2;
        // An ellipse reaching a quarter of the width sideways and a sixth of the width up and
        // down: 300 and 200 pixels at width 1200. The 64-bit terms keep the squares from
        // overflowing.
        const bool shape = 4LL * dx * dx + 9LL * dy * dy < int64_t(width_) * width_ / 4;
        const int noise = static_cast<int>(grain() % 9) - 4;
        const int red = shape ? 200 - down / 4 : 90 + across / 3;
        const int green = shape ? 120 + across / 5 : 140 + down / 3;
        const int blue = shape ? 60 : 230 - down / 2;
        uint8_t* pixel = &line[size_t(x) * 3];
        pixel[0] = static_cast<uint8_t>(std::clamp(red + noise, 0, 255));
        pixel[1] = static_cast<uint8_t>(std::clamp(green + noise, 0, 255));
        pixel[2] = static_cast<uint8_t>(std::clamp(blue + noise, 0, 255));
    }
}

host::PrintRequest PhotoRequest(float widthPoints, float heightPoints, int mediaIndex) {
    host::PrintRequest request;
    request.page = {.widthPoints = widthPoints,
                    .heightPoints = heightPoints,
                    .resolution = printer_data::kHostResolution,
                    .color = true,
                    .mediaIndex = mediaIndex};
    request.source = [](int width, int height) {
        return std::unique_ptr<host::PageSource>(new PhotoPage(width, height));
    };
    return request;
}

double FloydSteinbergSeconds(std::span<const uint8_t> picture, int32_t width, int32_t lines) {
    std::vector<uint8_t> dots(width);
    // Pixel x keeps its error at x + 1, so the spare cell at each end takes what spills past the
    // row and the loop needs no edge tests.
    std::vector<int32_t> below(width + 2);
    std::vector<int32_t> here(width + 2);
    double best = std::numeric_limits<double>::infinity();
    for (int run = 0; run < kTimedRuns; ++run) {
        const auto start = Clock::now();
        for (int32_t plane = 0; plane < kPlanes; ++plane) {
            std::ranges::fill(here, 0);
            for (int32_t y = 0; y < lines; ++y) {
                std::ranges::fill(below, 0);
                // The planes take the four channels in turn, so plane 6 reads channel 2.
                const uint8_t* row = &picture[4 * size_t(y) * width + plane % 4];
                for (int32_t x = 0; x < width; ++x) {
                    // Amounts are in sixteenths: 255 becomes 4080, and 2040 is half. A sample of
                    // 200 with no carried error gives 3200, so a dot and error -880, shared out as
                    // -385, -165, -275 and -55.
                    const int32_t value = row[4 * x] * 16 + here[x + 1];
                    const int32_t dot = value > 2040 ? 1 : 0;
                    dots[x] = uint8_t(dot);
                    const int32_t error = value - dot * 4080;
                    here[x + 2] += (error * 7) >> 4;
                    below[x] += (error * 3) >> 4;
                    below[x + 1] += (error * 5) >> 4;
                    below[x + 2] += error >> 4;
                }
                std::swap(here, below);
            }
        }
        // Nothing reads the dots, so without this the compiler could drop the work being timed.
        benchmark::DoNotOptimize(dots.data());
        best = std::min(best, SecondsSince(start));
    }
    return best;
}

std::vector<uint8_t> RampPicture(int32_t width, int32_t lines) {
    std::vector<uint8_t> picture(4 * size_t(width) * lines);
    for (int32_t y = 0; y < lines; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* pixel = &picture[4 * (size_t(y) * width + x)];
            pixel[0] = uint8_t(255 * x / std::max(width - 1, 1));
            pixel[1] = uint8_t(255 * y / std::max(lines - 1, 1));
            pixel[2] = uint8_t((x + 2 * y) * 7);
            pixel[3] = uint8_t((x / 5 + y / 3) % 4 == 0 ? 200 : x * y % 64);
        }
    }
    return picture;
}

double FloydSteinbergSecondsPerMillion() {
    const double pixels = double(kRampWidth) * kRampLines;
    // The picture is built before the clock starts. Its 258,048 pixels make the factor about
    // 3.875.
    return FloydSteinbergSeconds(RampPicture(kRampWidth, kRampLines), kRampWidth, kRampLines) *
           1e6 / pixels;
}

}  // namespace quilset::bench
