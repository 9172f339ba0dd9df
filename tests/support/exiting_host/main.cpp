// A host that ends the way many real ones do: it loads the module, goes as far as its first
// argument says, and returns from main without unloading the module or deleting it.
//
//     exiting_host <stage> <module library> [<printer prefix>]
//
// The stages:
//     loaded        nothing called
//     deleted       BeNew, then BeDelete
//     started       BeNew alone
//     in-page       BeNew, a job and a page begun, one band printed
//     printed       BeNew, a whole job of two pages printed and ended
//     in-callback   BeNew, a job of two copies, and exit() from inside the progress callback
//     dialog        BeNew, then the Paper Configuration dialog, which the caller ends
//     exit-handler  BeNew and a paper thickness of 13 set; a colour adjustment and BeDelete
//                   come from an exit handler that the host registered before it loaded the module
//
// It prints the result of the dialog, and nothing else; any failure on the way ends it with 2.

#include <array>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "host/module_library.h"
#include "host/page_setup.h"
#include "host/print_job.h"

// The fonts that the dialogs' drawing library opens stay in fontconfig's care for the life of the
// process. The leak checker looks for this name, and the next.
// NOLINTNEXTLINE(bugprone-reserved-identifier, readability-identifier-naming)
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

// Quiet unless something is found: the caller takes any word on the standard error for a fault.
// NOLINTNEXTLINE(bugprone-reserved-identifier, readability-identifier-naming)
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_options() {
    return "print_suppressions=0";
}

namespace {

using quilset::host::LoadedModule;
using quilset::host::ModuleLibrary;

constexpr int kFailed = 2;

// The host's raster, dots per inch both ways: the sample printer's media multiply it.
constexpr int kRasterResolution = 360;

// Held until the process ends: the host never deletes the module, so never unloads it.
LoadedModule* held = nullptr;
ModuleLibrary* bare = nullptr;  // the same for the stages that call no more than BeNew and BeDelete

// Black alone, through the first profile of each list.
constexpr uint32_t kFirstProfiles = 0x00010101;

void AdjustAndDeleteAtExit() {
    if (held == nullptr) return;
    std::array<uint8_t, 4> pixel = {0, 0, 0, 200};
    ColorAdjustRequest adjust =
        quilset::host::InterleavedAdjustment(pixel.data(), 1, kInputCmykAlways, kFirstProfiles);
    static_cast<void>(held->Call().adjustColors(&adjust, nullptr));
    static_cast<void>(held->Call().beDelete(nullptr));
}

int32_t ExitInsideTheModule(void* /*host*/, HostStatus* /*status*/) { std::exit(0); }

quilset::host::PrintRequest SmallRequest(int copies) {
    quilset::host::PrintRequest request;
    request.page = {.widthPoints = 103,
                    .heightPoints = 60,
                    .resolution = kRasterResolution,
                    .color = true,
                    .mediaIndex = 2};
    request.copies = copies;
    request.spoolMode = copies > 1 ? kSpoolFirst : kSpoolNone;
    request.pages = 2;
    request.source = [](int, int) -> std::unique_ptr<quilset::host::PageSource> {
        struct Gray : quilset::host::PageSource {
            quilset::host::Samples Kind() const override { return quilset::host::Samples::kRgb; }
            void ReadLine(int y, std::span<uint8_t> line) const override {
                for (size_t x = 0; x < line.size(); ++x) line[x] = static_cast<uint8_t>(x + y);
            }
        };
        return std::make_unique<Gray>();
    };
    return request;
}

// One band of the page, the job and the page begun, and nothing ended.
void StopInThePage(const LoadedModule& module) {
    const quilset::host::PrintRequest request = SmallRequest(1);
    quilset::host::ApplySettings(module, request);
    quilset::host::NegotiatedPage page;
    quilset::host::NegotiatePage(module, request.page, page);
    HostJobDescription job = quilset::host::DescribeJob(request, page.engine);
    LoadedModule::Check(module.Call().beJobBegin(&job, nullptr), "the job cannot begin");
    LoadedModule::Check(module.Call().bePageBegin(&job, nullptr), "the page cannot begin");
    const int lines = std::min(page.engine.pixelHeight, std::max(1, page.engine.bandHeight));
    std::vector<uint8_t> band(size_t(page.engine.byteWidth) * lines, 0x40);
    LoadedModule::Check(module.Call().bePrintBand(band.data(), 0, lines, nullptr),
                        "the band cannot be printed");
}

int Run(std::string_view stage, const char* library, const char* prefix) {
    if (stage == "exit-handler") {
        if (std::atexit(AdjustAndDeleteAtExit) != 0) return kFailed;
        held = new LoadedModule(library, prefix);
        int16_t thickness = 13;
        return held->Call().beSetPrOptions(kOptionPaperValue, 0, kPaperThickness, &thickness) ==
                       kBeOk
                   ? 0
                   : kFailed;
    }
    if (stage == "loaded" || stage == "deleted") {
        bare = new ModuleLibrary(library);
        if (stage == "loaded") return 0;
        HostRecord record{};
        HostMessageSink sink{};
        sink.send = [](HostMessage*) {};
        if (QUILSET_CALL(*bare, BeNew)(prefix, 0, &sink, &record) != kBeReady) return kFailed;
        return QUILSET_CALL(*bare, BeDelete)(nullptr) == kBeOk ? 0 : kFailed;
    }

    held =
        new LoadedModule(library, prefix, stage == "in-callback" ? ExitInsideTheModule : nullptr);
    if (stage == "started") return 0;
    if (stage == "in-page") {
        StopInThePage(*held);
        return 0;
    }
    if (stage == "printed" || stage == "in-callback") {
        quilset::host::PrintJob(*held, SmallRequest(stage == "printed" ? 1 : 2));
        return stage == "printed" ? 0 : kFailed;  // the callback should have ended the process
    }
    if (stage == "dialog") {
        PaperConfigurationRecord record{};
        std::printf("%d\n", held->Call().callPaperConfiguration(0, &record));
        return 0;
    }
    return kFailed;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return kFailed;
    try {
        return Run(argv[1], argv[2], argc > 3 ? argv[3] : "");
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return kFailed;
    }
}
