// The captions and option lists of the module's dialogs, in English.
#pragma once

#include "printer_data/printer_folder.h"

namespace quilset::printer_data {

// The string files of the three dialogs, the lists they show for both ink sets, and the
// question that confirms a change of inks.
void WriteDialogStrings(const PrinterFolder& folder);

}  // namespace quilset::printer_data
