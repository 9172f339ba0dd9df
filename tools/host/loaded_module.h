// One BeNew ... BeDelete of the module, as a RIP host holds it: the library loaded by path and
// every export found by name once.
#pragma once

#include <quilset/quilset.h>

#include <filesystem>
#include <string>

#include "host/module_library.h"

namespace quilset::host {

// The exports, with the types that the headers give them.
struct Exports {
    explicit Exports(const ModuleLibrary& library);

    decltype(&BeNew) beNew;
    decltype(&BeDelete) beDelete;
    decltype(&BeJobBegin) beJobBegin;
    decltype(&BePageBegin) bePageBegin;
    decltype(&BePrintBand) bePrintBand;
    decltype(&BePageEnd) bePageEnd;
    decltype(&BeJobEnd) beJobEnd;
    decltype(&BeSetPrOptions) beSetPrOptions;
    decltype(&BeGetPrOptions) beGetPrOptions;
    decltype(&RIP_SetPageDevice) setPageDevice;
    decltype(&CSOCAAdjust) adjustColors;
    decltype(&CallPrinterSetting) callPrinterSetting;
    decltype(&CallPaperConfiguration) callPaperConfiguration;
};

// What a failed call of the module means, as one sentence.
std::string DescribeModuleCode(int32_t code);

class LoadedModule {
public:
    // Throws std::runtime_error when the library cannot be loaded or the printer's tables cannot
    // be read under `printerPrefix`.
    LoadedModule(const std::filesystem::path& library, const std::string& printerPrefix,
                 HostStatusCallback progress = nullptr);
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;
    ~LoadedModule();

    const Exports& Call() const { return exports_; }

    // Throws std::runtime_error with `what` and the code's meaning unless `code` is 0.
    static void Check(int32_t code, const std::string& what);

private:
    ModuleLibrary library_;
    Exports exports_;
    HostMessageSink sink_{};
    HostRecord record_{};
};

}  // namespace quilset::host
