#include "dialogs/printer_setting_dialog.h"

#include <algorithm>
#include <string>

#include "dialogs/dialog_text.h"
#include "dialogs/ink_information_dialog.h"
#include "services/data_files.h"
#include "services/files.h"
#include "services/ink_combination.h"
#include "settings/print_options.h"
#include "settings/printer_tables.h"

namespace quilset {
namespace {

constexpr StringFile kCaptions{1008};

// The option lists that the combos show, one string file each (the AutoTurn list is the print
// options', which read roll widths from it).
constexpr StringFile kPaperSizeItems{2101};
constexpr StringFile kPaperSourceItems{2102};
constexpr StringFile kPureBlackItems{2106};
constexpr StringFile kColorModeItems{2107};
constexpr StringFile kColorIntentItems{2108};
constexpr StringFile kBidirectionalItems{2109};
constexpr StringFile kAutoSheetCutItems{2110};
constexpr StringFile kDrawCutLineItems{2111};
constexpr StringFile kCmykSimulationItems{6100};
constexpr StringFile kRgbSimulationItems{6102};
// The media of the standard ink set, and of the other.
constexpr StringFile kStandardMediaList{6101};
constexpr StringFile kAlternateMediaList{6103};

struct ListBinding {
    int32_t list;
    int32_t recordValue;
    StringFile items;  // the media list depends on the ink set instead
};

// In the order in which the lists are filled.
constexpr ListBinding kLists[PrinterSettingDialog::kListCount] = {
    {kPaperSizeList, kSettingPaperSize, kPaperSizeItems},
    {kPaperSourceList, kSettingPaperSource, kPaperSourceItems},
    {kMediaTypeList, kSettingMediaType, kStandardMediaList},
    {kRgbSimulationList, kSettingRgbSimulation, kRgbSimulationItems},
    {kCmykSimulationList, kSettingCmykSimulation, kCmykSimulationItems},
    {kPureBlackList, kSettingPureBlack, kPureBlackItems},
    {kColorModeList, kSettingColorMode, kColorModeItems},
    {kBidirectionalList, kSettingBidirectional, kBidirectionalItems},
    {kAutoSheetCutList, kSettingAutoSheetCut, kAutoSheetCutItems},
    {kDrawCutLineList, kSettingDrawCutLine, kDrawCutLineItems},
    {kAutoTurnList, kSettingAutoTurn, kAutoTurnItems},
    {kColorIntentList, kSettingColorIntent, kColorIntentItems},
};

// The order in which OK reads the lists back.
constexpr int32_t kExchangeOrder[] = {
    kRgbSimulationList,  kPureBlackList,     kMediaTypeList,   kPaperSizeList,
    kCmykSimulationList, kColorModeList,     kPaperSourceList, kAutoSheetCutList,
    kAutoTurnList,       kBidirectionalList, kDrawCutLineList, kColorIntentList,
};

// The title, Cancel, the labels and the groups, with their caption entries, in the order in which
// they are set. OK keeps its text.
constexpr std::pair<int32_t, int32_t> kCaptionEntries[] = {
    {kTitle, 1},
    {platform::kIdCancel, 3},
    {kPaperSettingGroup, 4},
    {kPaperSizeLabel, 5},
    {kPaperSourceLabel, 6},
    {kPrintSettingGroup, 7},
    {kMediaTypeLabel, 8},
    {kRgbSimulationLabel, 9},
    {kCmykSimulationLabel, 10},
    {kPureBlackLabel, 11},
    {kColorModeLabel, 12},
    {kBidirectionalLabel, 13},
    {kAutoSheetCutLabel, 14},
    {kDrawCutLineLabel, 15},
    {kAutoTurnLabel, 16},
    {kColorIntentLabel, 19},
};

size_t PlaceOf(int32_t list) {
    return std::ranges::find(kLists, list, &ListBinding::list) - std::begin(kLists);
}

// Read from the registry at the moment of asking, not from the module's copy.
int32_t RegistryInkCombination() { return PeekInkCombination().value_or(0); }

bool IsStandardInkSet(int32_t inkCombination) {
    return InkSetOf(inkCombination) == InkSet::kStandard;
}

StringFile MediaListFor(int32_t inkCombination) {
    return IsStandardInkSet(inkCombination) ? kStandardMediaList : kAlternateMediaList;
}

std::optional<std::string> ListedPath(DataFile file, std::string_view suffix = {}) {
    auto path = BuildDataPath(file);
    if (path) path->append(suffix);
    return path;
}

}  // namespace

PrinterSettingDialog::PrinterSettingDialog(const DialogServices& services)
    : Dialog(kPrinterSettingTemplate), services_(services) {
    indices_.fill(-1);
}

void PrinterSettingDialog::SetRecord(const PrinterSettingRecord& record) {
    for (size_t i = 0; i < kListCount; ++i) indices_[i] = record.values[kLists[i].recordValue] - 1;
}

void PrinterSettingDialog::GetRecord(PrinterSettingRecord& record) const {
    for (size_t i = 0; i < kListCount; ++i) {
        record.values[kLists[i].recordValue] = static_cast<int16_t>(indices_[i] + 1);
    }
}

void PrinterSettingDialog::OnInitDialog() {
    Dialog::OnInitDialog();  // the lists are still empty: this selects nothing
    for (const auto& [id, entry] : kCaptionEntries) SetCaption(*this, id, kCaptions, entry);
    for (size_t i = 0; i < kListCount; ++i) {
        const StringFile items = kLists[i].list == kMediaTypeList
                                     ? MediaListFor(RegistryInkCombination())
                                     : kLists[i].items;
        FillCombo(Item(kLists[i].list), items, indices_[i]);
    }
}

void PrinterSettingDialog::DoDataExchange(platform::DataExchange& exchange) {
    for (const int32_t list : kExchangeOrder) exchange.ListIndex(list, indices_[PlaceOf(list)]);
}

void PrinterSettingDialog::OnClicked(int32_t id) {
    if (id == kInkInformationButton) OnInkInformation();
}

void PrinterSettingDialog::OnInkInformation() {
    const int32_t before = GetInkCombination();
    InkInformationDialog inkInformation;
    if (inkInformation.DoModal() != platform::kIdOk) return;
    const int32_t after = GetInkCombination();
    if (after == before) return;

    platform::Control& mediaList = Item(kMediaTypeList);
    mediaList.ResetContent();
    FillCombo(mediaList, MediaListFor(after), 0);
    mediaList.SetSelection(0);
    inkChanged_ = true;

    ResetTableFiles();
    if (services_.reloadTables) services_.reloadTables();
}

void PrinterSettingDialog::ResetTableFiles() {
    const std::string_view suffix =
        IsStandardInkSet(RegistryInkCombination()) ? "" : kAlternateTableSuffix;
    const std::pair<DataFile, DataFile> copies[] = {
        {DataFile::kFactoryMediaTable, DataFile::kWorkingMediaTable},
        {DataFile::kFactoryPaperTable, DataFile::kWorkingPaperTable},
    };
    for (const auto& [factory, working] : copies) {
        const auto source = ListedPath(factory, suffix);
        const auto target = ListedPath(working);
        // A copy that fails leaves the working file whole; the reload then takes it as it is.
        if (source && target) static_cast<void>(CopyWholeFile(*source, *target));
    }
}

int32_t ShowPrinterSetting(PrinterSettingRecord& record, const DialogServices& services) {
    PrinterSettingDialog dialog(services);
    dialog.SetRecord(record);
    const int32_t result = dialog.DoModal();
    if (result == platform::kIdOk) dialog.GetRecord(record);
    // A dialog whose window was lost reports that, not a change, which would read as OK.
    if (result == platform::kDialogFailed) return result;
    return dialog.InkChanged() ? result + kDialogInkChanged : result;
}

}  // namespace quilset
