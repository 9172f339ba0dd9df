#include "job/module.h"

#include <utility>

#include "services/paths.h"
#include "settings/start_up_reset.h"

namespace quilset {
namespace {

// Owned: made by BeNew, destroyed by BeDelete, and by nothing else. A host that ends without
// BeDelete leaves it to the end of the process; it is never destroyed by the exit, which may have
// torn down the libraries that its destruction would call, nor by the unload.
constinit Module* current = nullptr;

}  // namespace

Module::Module(const HostRecord& host) : hostContext_(std::make_unique<HostContext>(host)) {}

Module::~Module() = default;

Status Module::Start(std::string_view pathPrefix, int32_t ioParameter, const HostMessageSink* sink,
                     const HostRecord& host) {
    SetPathPrefix(pathPrefix);
    backEnd_ = std::make_unique<BackEnd>(host, *this);
    backEnd_->SetUp(sink, ioParameter, host);
    // Before the reset and the tables: its first set-up needs neither, and reads no options.
    colorMatcher = std::make_unique<ColorMatcher>(host);
    colorMatcher->UseOptions(&tables.options);
    ResetSettingsAtStart();
    return tables.LoadPrinterTables();
}

void Module::Stop() {
    tables.SavePrinterTables();
    Release();
}

void Module::Release() {
    if (backEnd_) backEnd_->TearDown();
    colorMatcher.reset();
    backEnd_.reset();
    hostContext_.reset();
}

Module* CurrentModule() { return current; }

Status StartModule(std::string_view pathPrefix, int32_t ioParameter, const HostMessageSink* sink,
                   const HostRecord* host) {
    StopModule();
    const HostRecord none{};
    const HostRecord& record = host != nullptr ? *host : none;
    try {
        current = new Module(record);
        return current->Start(pathPrefix, ioParameter, sink, record);
    } catch (...) {
        // Half a module would answer as a whole one. What it made is released, the printer's
        // library disposed of, but nothing is saved: its tables may be half loaded.
        if (current) current->Release();
        delete std::exchange(current, nullptr);
        SetPathPrefix({});
        throw;
    }
}

void StopModule() {
    if (!current) return;
    current->Stop();
    delete std::exchange(current, nullptr);
    SetPathPrefix({});
}

}  // namespace quilset
