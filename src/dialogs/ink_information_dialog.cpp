#include "dialogs/ink_information_dialog.h"

#include "dialogs/dialog_text.h"
#include "services/ink_combination.h"

namespace quilset {
namespace {

constexpr StringFile kCaptions{1013};
constexpr int32_t kTitleEntry = 1;
constexpr int32_t kLabelEntry = 5;
constexpr int32_t kFirstItemEntry = 6;
constexpr int32_t kItemCount = 3;
constexpr int32_t kCancelEntry = 9;

constexpr StringFile kMessages{14000};
constexpr int32_t kConfirmChangeEntry = 12;

constexpr int32_t kSecondSeries = 10;  // 10, 11 and 12 stand for 0, 1 and 2 too

}  // namespace

void InkInformationDialog::OnInitDialog() {
    Dialog::OnInitDialog();
    SetCaption(*this, kTitle, kCaptions, kTitleEntry);
    SetCaption(*this, kInkCombinationLabel, kCaptions, kLabelEntry);
    SetCaption(*this, platform::kIdCancel, kCaptions, kCancelEntry);

    // Always three items, without a count; one that cannot be read keeps its place, empty.
    platform::Control& list = Item(kInkCombinationList);
    for (int32_t item = 0; item < kItemCount; ++item) {
        list.AddString(GetStringEntry(kCaptions, kFirstItemEntry + item).value_or(""));
    }
    FitDroppedWidth(list);
    const int32_t stored = GetInkCombination();
    list.SetSelection(stored >= kSecondSeries ? stored - kSecondSeries : stored);
}

void InkInformationDialog::OnOK() {
    const int32_t stored = GetInkCombination();
    const int32_t chosen = Item(kInkCombinationList).Selection();
    // Deliberate: the stored value is compared as it is, so that a stored 10, 11 or 12 always
    // asks and, confirmed, becomes the plain value of its item. With nothing chosen there is
    // nothing to store.
    if (chosen >= 0 && chosen != stored) {
        const auto question = GetStringEntry(kMessages, kConfirmChangeEntry).value_or("");
        if (AskOkCancel(question) != platform::kIdOk) return;
        StoreInkCombination(chosen);
    }
    Dialog::OnOK();
}

}  // namespace quilset
