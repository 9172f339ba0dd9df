// Peak memory of whole colour jobs through the built module, each in a process of its own: the
// counter "peakMB" is the process's peak resident size during the job, "jobMB" what the job added
// to the size that the loaded module had before it.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "setup/workspace.h"

namespace quilset::bench {
namespace {

constexpr int kGlossyPhoto1440 = 8;  // the sample printer's Glossy Photo 1440x720
constexpr float kPointsAnInch = 72;
constexpr float kWidthInches = 44;

// The process's peak resident size so far, in kilobytes, or -1.
int64_t PeakKilobytes() {
    constexpr std::string_view kPeakField = "VmHWM:";
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(kPeakField)) return std::stoll(line.substr(kPeakField.size()));
    }
    return -1;
}

// In a child: loads the module, prints the page and sends back the peaks before and after.
std::array<int64_t, 2> MeasureInChild(float heightInches) {
    int channel[2];
    if (pipe(channel) != 0) return {-1, -1};
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        std::array<int64_t, 2> peaks{-1, -1};
        try {
            const Workspace workspace;
            const auto module = workspace.Load();
            peaks[0] = PeakKilobytes();
            host::PrintJob(*module, PhotoRequest(kWidthInches * kPointsAnInch,
                                                 heightInches * kPointsAnInch, kGlossyPhoto1440));
            peaks[1] = PeakKilobytes();
        } catch (...) {
            peaks = {-1, -1};
        }
        const bool sent = write(channel[1], peaks.data(), sizeof peaks) == sizeof peaks;
        _exit(sent ? 0 : 1);
    }
    close(channel[1]);
    std::array<int64_t, 2> peaks{-1, -1};
    if (child < 0 || read(channel[0], peaks.data(), sizeof peaks) != sizeof peaks) peaks = {-1, -1};
    close(channel[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    return peaks;
}

void PeakMemory(benchmark::State& state, float heightInches) {
    std::array<int64_t, 2> peaks{};
    for (auto _ : state) peaks = MeasureInChild(heightInches);
    if (peaks[1] < 0) {
        state.SkipWithError("the job failed");
        return;
    }
    state.counters["peakMB"] = double(peaks[1]) / 1024;
    state.counters["jobMB"] = double(peaks[1] - peaks[0]) / 1024;
}

BENCHMARK_CAPTURE(PeakMemory, 44x4in, 4.0F)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(PeakMemory, 44x40in, 40.0F)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace quilset::bench

BENCHMARK_MAIN();
