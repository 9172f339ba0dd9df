// The Ink Information dialog: chooses the ink combination, the registry value that selects the
// ink set and with it the media, profiles, colour data and tables of the whole module.
#pragma once

#include <cstdint>

#include "platform/dialog.h"

namespace quilset {

constexpr int32_t kInkInformationTemplate = 3001;

enum InkInformationControl : int32_t {
    kInkCombinationList = 1012,
    kInkCombinationLabel = 3040,
};

// List items 0, 1 and 2 stand for the combinations 0, 1 and 2; a stored 10, 11 or 12 shows as
// the item of its last digit.
class InkInformationDialog : public platform::Dialog {
public:
    InkInformationDialog() : Dialog(kInkInformationTemplate) {}

protected:
    void OnInitDialog() override;
    // A changed choice is stored once the user confirms it; without that the dialog stays open.
    void OnOK() override;
};

}  // namespace quilset
