/*
 * Carries text from the string files into dialog controls; entries that cannot be read leave a
 * caption alone or end a list early.
 */
#include "dialogs/dialog_text.h"

#include <algorithm>

namespace quilset {

void SetCaption(platform::Dialog& dialog, int32_t id, StringFile file, int32_t entry) {
    const auto text = GetStringEntry(file, entry);
    if (!text) return;
    if (id == kTitle) {
        dialog.SetTitle(*text);
    } else {
        dialog.Item(id).SetText(*text);
    }
}

void FillCombo(platform::Control& list, StringFile file, int32_t index) {
    const auto count = GetStringEntry(file, 1);
    // An unreadable count gives an empty list. Item n is entry n + 1, so a count of 3 reads
    // entries 2 to 4.
    const int32_t itemCount = count ? ParseDecimal(*count) : 0;
    for (int32_t item = 1; item <= itemCount; ++item) {
        const auto text = GetStringEntry(file, item + 1);
        if (!text) break;
        list.AddString(*text);
    }
    FitDroppedWidth(list);
    list.SetSelection(index);
}

void FitDroppedWidth(platform::Control& list) {
    int32_t longest = 0;
    for (int32_t item = 0; item < std::ssize(list.Items()); ++item) {
        longest = std::max(longest, list.ItemLength(item));
    }
    list.SetDroppedWidth(longest * kDroppedPixelsPerCharacter);
}

}  // namespace quilset
