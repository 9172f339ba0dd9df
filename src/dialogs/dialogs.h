// The module's three settings dialogs: Printer Setting, with Ink Information opened from it, and
// Paper Configuration. Each edits a record that the host owns and writes it back on OK only.
#pragma once

#include <quilset/options.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace quilset {

// What the dialogs need of the module's tables, which they do not own.
struct DialogServices {
    // Loads the module's media and paper tables again from the working files, after the ink
    // change has replaced those files. A table whose file cannot be loaded stays as it was.
    std::function<void()> reloadTables;
    // A field of a row as the factory's paper table of the ink set in use has it; nothing when
    // the file cannot be read or has no such row or field.
    std::function<std::optional<int16_t>(int32_t row, int32_t field)> factoryPaperValue;
};

// Results are those of <quilset/options.h>: kDialogOk or kDialogCancel, each plus
// kDialogInkChanged after a change of the ink combination, or kDialogUnavailable.
int32_t ShowPrinterSetting(PrinterSettingRecord& record, const DialogServices& services);
int32_t ShowPaperConfiguration(int32_t paperNumber, PaperConfigurationRecord& record,
                               const DialogServices& services);

// Makes the dialogs' templates and button images known, when the module is loaded; and withdraws
// them when it is unloaded.
void RegisterDialogResources();
void WithdrawDialogResources();

}  // namespace quilset
