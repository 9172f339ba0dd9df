// The Printer Setting dialog: twelve drop-down lists over a PrinterSettingRecord, and a button
// that opens the Ink Information dialog, through which the ink combination can be changed.
#pragma once

#include <quilset/options.h>

#include <array>
#include <cstdint>

#include "dialogs/dialogs.h"
#include "platform/dialog.h"

namespace quilset {

constexpr int32_t kPrinterSettingTemplate = 1000;

// Control ids of the template.
enum PrinterSettingControl : int32_t {
    kPaperSizeList = 1000,
    kPaperSourceList = 1001,
    kMediaTypeList = 1002,
    kRgbSimulationList = 1003,
    kCmykSimulationList = 1004,
    kPureBlackList = 1005,
    kInkInformationButton = 1006,
    kColorModeList = 1010,
    kBidirectionalList = 1011,
    kAutoSheetCutList = 1012,
    kDrawCutLineList = 1013,
    kAutoTurnList = 1014,
    kColorIntentList = 1015,
    kPaperSettingGroup = 3011,
    kPaperSizeLabel = 3012,
    kPaperSourceLabel = 3013,
    kPrintSettingGroup = 3014,
    kMediaTypeLabel = 3015,
    kRgbSimulationLabel = 3016,
    kCmykSimulationLabel = 3017,
    kPureBlackLabel = 3018,
    kColorModeLabel = 3019,
    kBidirectionalLabel = 3020,
    kAutoSheetCutLabel = 3021,
    kDrawCutLineLabel = 3022,
    kAutoTurnLabel = 3023,
    kColorIntentLabel = 3024,
};

class PrinterSettingDialog : public platform::Dialog {
public:
    static constexpr size_t kListCount = 12;

    explicit PrinterSettingDialog(const DialogServices& services);

    // Each list shows its record value, a position from 1; 0 selects nothing.
    void SetRecord(const PrinterSettingRecord& record);
    // Writes the twelve values that the lists show and leaves the others alone.
    void GetRecord(PrinterSettingRecord& record) const;
    bool InkChanged() const { return inkChanged_; }

    // Copies the factory table files of the ink set in the registry over the working ones.
    static void ResetTableFiles();

protected:
    void OnInitDialog() override;
    void DoDataExchange(platform::DataExchange& exchange) override;
    void OnClicked(int32_t id) override;

private:
    void OnInkInformation();

    const DialogServices& services_;
    bool inkChanged_ = false;
    std::array<int32_t, kListCount> indices_{};  // from 0, by the order of the list table
};

}  // namespace quilset
