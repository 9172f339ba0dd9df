// What the host's PostScript interpreter asks of the printer: the page device, trays and
// external commands.

#include <quilset/page_device.h>

#include "exports/guard.h"
#include "job/module.h"
#include "page_device/page_device.h"

using namespace quilset;

namespace {

// The page device reaches the back end through this; it lies beside it, not below.
class BackEndLink final : public BackEndControls {
public:
    BackEndLink(BackEnd& backEnd, const HostContext& host) : backEnd_(backEnd), host_(host) {}

    void SetOption(int32_t option, int32_t value, int32_t value2, void* record) override {
        static_cast<void>(backEnd_.SetOption(option, value, value2, record));
    }
    void SaveOptions() override { backEnd_.SaveOptions(); }
    bool SelectMediaByName(std::string_view name) override {
        return backEnd_.SelectMediaByName(name);
    }
    void SetOutputPage(int32_t outputPage) override { backEnd_.SetOutputPage(outputPage); }
    void SetSeparations(int32_t separations) override { backEnd_.SetSeparations(separations); }
    int32_t PackedSelector() const override { return host_.GetSelector(SelectorPart::kPacked); }

private:
    BackEnd& backEnd_;
    const HostContext& host_;
};

}  // namespace

void RIP_SetPageDevice(EngineRecord* engine, PageDeviceEntry* dictionary, int32_t mode,
                       int32_t acceptAll, void* /*unused*/) {
    static_cast<void>(WithModule([&](Module& module) {
        // Without the printer's description there is nothing to answer with.
        if (engine == nullptr || !module.engine) return;
        BackEndLink backEnd(module.Back(), module.Host());
        PageDeviceContext context{
            .engine = *module.engine,
            .options = module.tables.options,
            .autoTurnWidth = module.autoTurnWidth,
            .deviceVariant = module.Back().GetDeviceVariant(),
            .callbackDoesTransfers = module.callbackDoesTransfers,
            .backEnd = backEnd,
        };
        NegotiatePageDevice(*engine, dictionary, mode, acceptAll != 0, context);
    }));
}

int32_t RIP_GetTrayDetails(const EngineRecord* engine, int32_t tray, TrayDetails* details) {
    bool filled = false;
    static_cast<void>(WithModule([&](Module& module) {
        if (engine == nullptr || details == nullptr || !module.engine) return;
        filled = FillTrayDetails(*engine, tray, *module.engine, *details);
    }));
    return filled ? 1 : 0;
}

int32_t RIP_ExternalCommand(void* /*unused*/, const char* command, int32_t length, char* answer,
                            int32_t* capacity, void* record) {
    CommandAnswer result;  // none before BeNew
    static_cast<void>(WithModule([&](Module& module) {
        BackEndLink backEnd(module.Back(), module.Host());
        result = RunExternalCommand(command, length, record, backEnd);
    }));
    return DeliverAnswer(result, answer, capacity);
}

// Nothing that the host lists needs the operator's confirmation, so the list is not read.
int32_t RIP_GetConfirmation(void* /*unused*/, const PageDeviceEntry* /*list*/) { return 0; }

void RIP_BeginPage() {}

int32_t RIP_EndPage(void* /*unused1*/, void* /*unused2*/, int32_t reason) {
    constexpr int32_t kDeactivating = 2;
    return reason == kDeactivating ? 0 : 1;
}
