// Captions and option lists of the dialogs, read from the string files.
#pragma once

#include <cstdint>

#include "platform/dialog.h"
#include "services/string_files.h"

namespace quilset {

// Pixels that the open list of a drop-down list gives each character of its longest item.
constexpr int32_t kDroppedPixelsPerCharacter = 7;

// The id by which SetCaption means the dialog's title.
constexpr int32_t kTitle = 0;

// Sets the control's text, or the dialog's title for kTitle, from an entry of `file`. An entry
// that cannot be read leaves the text of the template.
void SetCaption(platform::Dialog& dialog, int32_t id, StringFile file, int32_t entry);

// Fills a drop-down list with the items of an option list: entry 1 counts them, entries 2 on are
// the items. Only the items that exist are added, also when the count says more. Then fits the
// open list to them and selects `index`.
void FillCombo(platform::Control& list, StringFile file, int32_t index);

// Makes the open list wide enough for its longest item.
void FitDroppedWidth(platform::Control& list);

}  // namespace quilset
