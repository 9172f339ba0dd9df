// The job's own costs through the built module, each against the reference measured here:
// "ofMillionPixels" is a job begin's time as a share of the reference's for a million pixels,
// "vsLittleCms" the colour adjustment's speed as a share of the colour library's called directly,
// "outputShare" the output stages' share of a colour page's time.
#include <benchmark/benchmark.h>
#include <lcms2.h>
#include <quilset/options.h>

#include <cstdint>
#include <vector>

#include "host/page_setup.h"
#include "host/print_job.h"
#include "job/output_stages.h"
#include "printer_data/printer_folder.h"
#include "printer_data/sample_profiles.h"
#include "setup/timing.h"
#include "setup/workspace.h"

namespace quilset::bench {
namespace {

constexpr int kGlossyPhoto1440 = 8;  // the sample printer's Glossy Photo 1440x720
constexpr float kLetterWidth = 612;
constexpr float kLetterHeight = 792;
constexpr float kPhotoWidth = 432;  // six inches by four
constexpr float kPhotoHeight = 288;
constexpr int32_t kRunPixels = 65536;
constexpr int32_t kPureBlackForObjectKind0 = 1;

// A page agreed with the module, ready for BeJobBegin.
struct AgreedJob {
    AgreedJob(const host::LoadedModule& module, const host::PrintRequest& request) {
        host::ApplySettings(module, request);
        host::NegotiatePage(module, request.page, page);
        job = host::DescribeJob(request, page.engine);
    }
    host::NegotiatedPage page;
    HostJobDescription job{};
};

void JobBegin(benchmark::State& state) {
    static const double reference = FloydSteinbergSecondsPerMillion();
    const Workspace workspace;
    const auto module = workspace.Load();
    const AgreedJob agreed(*module, PhotoRequest(kLetterWidth, kLetterHeight, kGlossyPhoto1440));
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const int32_t code = module->Call().beJobBegin(&agreed.job, nullptr);
        seconds += SecondsSince(start);
        if (code != 0 || module->Call().beJobEnd(nullptr) != 0) {
            state.SkipWithError("the job did not begin and end");
            return;
        }
    }
    state.counters["ofMillionPixels"] = seconds / double(state.iterations()) / reference;
}

// Complemented RGB of the photo page, four samples a pixel, as the host hands it over.
std::vector<uint8_t> PhotoRun() {
    const PhotoPage page(1024, kRunPixels / 1024);
    std::vector<uint8_t> rgb(size_t(1024) * 3);
    std::vector<uint8_t> run(size_t(kRunPixels) * 4);
    for (int y = 0; y < kRunPixels / 1024; ++y) {
        page.ReadLine(y, rgb);
        for (int x = 0; x < 1024; ++x) {
            uint8_t* pixel = &run[(size_t(y) * 1024 + x) * 4];
            for (int c = 0; c < 3; ++c) pixel[c] = uint8_t(255 - rgb[size_t(x) * 3 + c]);
            pixel[3] = 0;
        }
    }
    return run;
}

// The colour library alone, from the same source profile to the same printer profile, in the
// rendering intent that the printer's profile names, on the same run.
class LittleCmsRun {
public:
    LittleCmsRun(const Workspace& workspace, const std::vector<uint8_t>& photo)
        : photo_(photo), rgb_(photo.size()), cmyk_(photo.size()) {
        const auto folder = workspace.Printer().PathOf(printer_data::kProfileFolderName);
        cmsHPROFILE source =
            cmsOpenProfileFromFile((folder / printer_data::kSrgbProfileName).c_str(), "r");
        cmsHPROFILE printer = cmsOpenProfileFromFile(
            (folder / printer_data::kStandardPrinterProfileName).c_str(), "r");
        if (source != nullptr && printer != nullptr) {
            transform_ = cmsCreateTransform(source, TYPE_BGRA_8, printer, TYPE_KYMC_8,
                                            cmsGetHeaderRenderingIntent(printer), 0);
        }
        if (source != nullptr) cmsCloseProfile(source);
        if (printer != nullptr) cmsCloseProfile(printer);
    }
    LittleCmsRun(const LittleCmsRun&) = delete;
    LittleCmsRun& operator=(const LittleCmsRun&) = delete;
    ~LittleCmsRun() {
        if (transform_ != nullptr) cmsDeleteTransform(transform_);
    }

    explicit operator bool() const { return transform_ != nullptr; }

    // One run, timed. The host's complemented RGB is turned back into RGB first, as the module
    // does before the library.
    double Seconds() {
        const auto start = Clock::now();
        for (size_t i = 0; i < photo_.size(); ++i) rgb_[i] = uint8_t(255 - photo_[i]);
        cmsDoTransform(transform_, rgb_.data(), cmyk_.data(), kRunPixels);
        benchmark::DoNotOptimize(cmyk_.data());
        return SecondsSince(start);
    }

private:
    const std::vector<uint8_t>& photo_;
    std::vector<uint8_t> rgb_;
    std::vector<uint8_t> cmyk_;
    cmsHTRANSFORM transform_ = nullptr;
};

// CSOCAAdjust on the photo run in a job, with the pure-black option for object kind 0 as given:
// off converts the run in one batch, on takes the pixels one at a time. Each request is timed
// next to a run of the reference, so that both meet the same load.
void ColorAdjust(benchmark::State& state, int32_t pureBlack) {
    const Workspace workspace;
    const auto module = workspace.Load();
    const AgreedJob agreed(*module, PhotoRequest(kLetterWidth, kLetterHeight, kGlossyPhoto1440));
    const std::vector<uint8_t> photo = PhotoRun();
    LittleCmsRun reference(workspace, photo);
    if (!reference || module->Call().beSetPrOptions(kOptionPureBlack, pureBlack, 0, nullptr) != 0 ||
        module->Call().beJobBegin(&agreed.job, nullptr) != 0) {
        state.SkipWithError("the colour library or the job cannot start");
        return;
    }
    std::vector<uint8_t> run;
    const auto adjust = [&] {
        run = photo;
        ColorAdjustRequest request =
            host::InterleavedAdjustment(run.data(), kRunPixels, kInputCmy,
                                        static_cast<uint32_t>(agreed.page.rendering.selector));
        const auto start = Clock::now();
        const int32_t code = module->Call().adjustColors(&request, nullptr);
        const double elapsed = SecondsSince(start);
        benchmark::DoNotOptimize(run.data());
        return code == 0 ? elapsed : -1.0;
    };
    // The first request of a job makes the transforms, as the reference makes its own before
    // it is timed.
    if (adjust() < 0) {
        state.SkipWithError("the colours were not adjusted");
        return;
    }
    double seconds = 0;
    double referenceSeconds = 0;
    for (auto _ : state) {
        const double elapsed = adjust();
        if (elapsed < 0) {
            state.SkipWithError("the colours were not adjusted");
            break;
        }
        seconds += elapsed;
        referenceSeconds += reference.Seconds();
    }
    module->Call().beJobEnd(nullptr);
    state.counters["vsLittleCms"] = referenceSeconds / seconds;
}

void ColorAdjustBatch(benchmark::State& state) { ColorAdjust(state, 0); }
void ColorAdjustPerPixel(benchmark::State& state) { ColorAdjust(state, kPureBlackForObjectKind0); }

// A whole colour page, for profiles of where its time goes: "vsFloydSteinberg" is the page's
// host pixels a second as a share of the reference's.
void ColorPage(benchmark::State& state) {
    static const double reference = FloydSteinbergSecondsPerMillion();
    const Workspace workspace;
    const auto module = workspace.Load();
    const host::PrintRequest request = PhotoRequest(kPhotoWidth, kPhotoHeight, kGlossyPhoto1440);
    double pixels = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        const host::PrintSummary summary = host::PrintJob(*module, request);
        seconds += SecondsSince(start);
        pixels += double(summary.width) * summary.height;
        workspace.ForgetOutput();
    }
    state.counters["pixels"] = pixels / double(state.iterations());
    state.counters["vsFloydSteinberg"] = pixels * reference / 1e6 / seconds;
}

// The byte swap, the line store, the packing and PackBits of a colour page, as a share of the
// page's time through the exports: the same page, in the same run, its halftoned lines fed to the
// output stages alone.
void OutputShare(benchmark::State& state) {
    const Workspace workspace;
    const auto module = workspace.Load();
    host::PrintRequest request = PhotoRequest(kPhotoWidth, kPhotoHeight, kGlossyPhoto1440);
    std::vector<HostBand> bands;
    request.bands = [&bands](std::span<const uint8_t> band, int firstLine, int lines) {
        bands.push_back({{band.begin(), band.end()}, firstLine, lines});
    };
    double pageSeconds = 0;
    double swapSeconds = 0;
    double stageSeconds = 0;
    for (auto _ : state) {
        bands.clear();
        const AgreedJob agreed(*module, request);
        const auto start = Clock::now();
        host::PrintJob(*module, request);
        pageSeconds += SecondsSince(start);
        workspace.ForgetOutput();
        const OutputStageTimes times =
            TimeOutputStages(workspace.Printer().Prefix().c_str(), agreed.job, bands);
        swapSeconds += times.swapSeconds;
        stageSeconds += times.swapSeconds + times.writeSeconds;
        state.counters["printerMB"] = times.printerBytes / 1e6;
        workspace.ForgetOutput();
    }
    state.counters["outputShare"] = stageSeconds / pageSeconds;
    state.counters["swapShare"] = swapSeconds / pageSeconds;
}

BENCHMARK(JobBegin)->Unit(benchmark::kMillisecond);
BENCHMARK(ColorAdjustBatch)->Unit(benchmark::kMillisecond);
BENCHMARK(ColorAdjustPerPixel)->Unit(benchmark::kMillisecond);
BENCHMARK(ColorPage)->Unit(benchmark::kSecond);
BENCHMARK(OutputShare)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace quilset::bench

BENCHMARK_MAIN();
