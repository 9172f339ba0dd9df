/*
 * Binds the module's exports to typed pointers and keeps the module set up for as long as a
 * LoadedModule lives. The library is loaded first, then every export is looked up, then beNew
 * runs; the destructor calls beDelete while the library is still loaded. Check turns the module's
 * result codes into exceptions with readable text.
 */
#include "host/loaded_module.h"

#include <cstdio>
#include <stdexcept>

namespace quilset::host {
namespace {

// The module sends the host no texts, but it wants a function to send them to.
void ShowHostMessage(HostMessage* message) {
    // The precision limits the output to the given length, so the text needs no terminating zero.
    std::fprintf(stderr, "quilset: %.*s\n", static_cast<int>(message->length), message->text);
}

}  // namespace

// A single missing export makes Find throw, so an Exports object never holds a null pointer.
Exports::Exports(const ModuleLibrary& library)
    : beNew(QUILSET_CALL(library, BeNew)),
      beDelete(QUILSET_CALL(library, BeDelete)),
      beJobBegin(QUILSET_CALL(library, BeJobBegin)),
      bePageBegin(QUILSET_CALL(library, BePageBegin)),
      bePrintBand(QUILSET_CALL(library, BePrintBand)),
      bePageEnd(QUILSET_CALL(library, BePageEnd)),
      beJobEnd(QUILSET_CALL(library, BeJobEnd)),
      beSetPrOptions(QUILSET_CALL(library, BeSetPrOptions)),
      beGetPrOptions(QUILSET_CALL(library, BeGetPrOptions)),
      setPageDevice(QUILSET_CALL(library, RIP_SetPageDevice)),
      adjustColors(QUILSET_CALL(library, CSOCAAdjust)),
      callPrinterSetting(QUILSET_CALL(library, CallPrinterSetting)),
      callPaperConfiguration(QUILSET_CALL(library, CallPaperConfiguration)) {}

std::string DescribeModuleCode(int32_t code) {
    switch (code) {
    case kBeFailed: return "the module has no such media, value or file";
    case kBeUnavailable: return "the printer's files or memory are missing";
    case kBeCannotDelete: return "a file or folder cannot be deleted";
    case kBeJobEndFailed: return "the job did not reach the printer whole";
    case kBeBadColorMode: return "the colour mode is unknown";
    case kBePipelineFailed: return "the media's colour data cannot serve this job";
    case kBeOutputFailed: return "no print mode serves this job, or the printer cannot be opened";
    case kBeHalftoneFailed: return "a band cannot be halftoned";
    case kBeWriteFailed: return "a band cannot be written to the printer";
    case kBePageEndFailed: return "the page or its copies did not reach the printer whole";
    default: return "the module answered " + std::to_string(code);
    }
}

LoadedModule::LoadedModule(const std::filesystem::path& library, const std::string& printerPrefix,
                           HostStatusCallback progress)
    : library_(library), exports_(library_) {
    // The sink and the record are members, so the addresses given to beNew stay valid until
    // beDelete has run.
    sink_.send = ShowHostMessage;
    record_.statusCallback = progress;
    if (exports_.beNew(printerPrefix.c_str(), 0, &sink_, &record_) != kBeReady) {
        // A constructor that throws gets no destructor call, so beDelete is called here.
        exports_.beDelete(nullptr);
        throw std::runtime_error("the printer's tables cannot be read under " + printerPrefix);
    }
}

LoadedModule::~LoadedModule() { exports_.beDelete(nullptr); }

void LoadedModule::Check(int32_t code, const std::string& what) {
    if (code != kBeOk) throw std::runtime_error(what + ": " + DescribeModuleCode(code));
}

}  // namespace quilset::host
