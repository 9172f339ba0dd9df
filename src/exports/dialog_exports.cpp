// The settings dialogs, and the registration of their resources while the module is loaded.

#include <quilset/options.h>

#include "dialogs/dialogs.h"
#include "job/module.h"
#include "platform/module_lifetime.h"
#include "settings/printer_tables.h"

using namespace quilset;

namespace {

// What the dialogs may do to the module: reload its tables after an ink change, and read the
// factory's paper values. Before BeNew there are no tables to reload.
DialogServices ModuleServices() {
    return {
        .reloadTables =
            [] {
                if (Module* module = CurrentModule()) module->tables.ReloadWorkingTables();
            },
        .factoryPaperValue = [](int32_t row, int32_t field) -> std::optional<int16_t> {
            int16_t value = 0;
            if (FactoryPaperValue(row, field, value) != Status::kOk) return std::nullopt;
            return value;
        },
    };
}

__attribute__((constructor)) void RegisterOnLoad() {
    try {
        RegisterDialogResources();
    } catch (...) {
        // Without its resources a dialog answers that it cannot be shown.
    }
}

// Withdraws the dialogs' resources with every other object that lives until the unload. When the
// host ends without unloading the module, this runs after the exit has destroyed the objects of
// static storage, so nothing it touches may be one of those.
__attribute__((destructor)) void WithdrawOnUnload() { platform::DestroyUntilUnloadObjects(); }

}  // namespace

int32_t CallPrinterSetting(PrinterSettingRecord* record) {
    if (record == nullptr) return kDialogUnavailable;
    try {
        return ShowPrinterSetting(*record, ModuleServices());
    } catch (...) {
        return kDialogUnavailable;
    }
}

int32_t CallPaperConfiguration(int32_t paperNumber, PaperConfigurationRecord* record) {
    if (record == nullptr) return kDialogUnavailable;
    try {
        return ShowPaperConfiguration(paperNumber, *record, ModuleServices());
    } catch (...) {
        return kDialogUnavailable;
    }
}
