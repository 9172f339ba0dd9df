#include "dialogs/paper_configuration_dialog.h"

#include <algorithm>
#include <string>

#include "dialogs/dialog_text.h"

namespace quilset {
namespace {

using platform::Key;
using platform::KeyPress;

constexpr StringFile kCaptions{1010};
constexpr StringFile kCutMethods{6121};

// The captions, in the order in which they are set.
constexpr std::pair<int32_t, int32_t> kCaptionEntries[] = {
    {kTitle, 1},
    {platform::kIdCancel, 3},
    {platform::kIdOk, 2},
    {kDefaultValuesButton, 4},
    {kDensityGroup, 5},
    {kDensityUnitLabel, 6},
    {kDryingTimeGroup, 7},
    {kDryingTimeUnitLabel, 8},
    {kFeedAdjustmentGroup, 9},
    {kThicknessGroup, 10},
    {kThicknessUnitLabel, 11},
    {kSuctionGroup, 12},
    {kSuctionStandardLabel, 13},
    {kCutMethodGroup, 14},
    {kLoadButton, 15},
    {kSaveButton, 16},
};

// A number field, the record value it edits and its range; three have a slider beside them.
struct NumberField {
    int32_t field;
    int32_t slider;  // 0 for none
    int32_t value;
    int32_t minimum;
    int32_t maximum;
    bool isSigned;  // whether a minus sign may be typed
};

constexpr NumberField kDensity{kDensityField, kDensitySlider, kPaperColorDensity, -50, 50, true};
constexpr NumberField kDryingTime{
    kDryingTimeField, kDryingTimeSlider, kPaperPassDryingTime, 0, 50, false};
constexpr NumberField kFeedAdjustment{
    kFeedAdjustmentField, kFeedAdjustmentSlider, kPaperFeedAdjustment, -70, 70, true};
constexpr NumberField kThickness{kThicknessField, 0, kPaperThickness, 0, 15, false};

constexpr NumberField kSliderFields[] = {kDensity, kDryingTime, kFeedAdjustment};
constexpr NumberField kNumberFields[] = {kDensity, kDryingTime, kFeedAdjustment, kThickness};

constexpr int32_t kSliderTicks = 10;
constexpr int32_t kSliderPage = 10;
constexpr int32_t kSliderLine = 20;

// The suction slider's positions, and the code that each stands for.
constexpr int16_t kSuctionCodes[] = {51, 26, 16, 6, 4};

int32_t SuctionPosition(int16_t code) {
    const auto found = std::ranges::find(kSuctionCodes, code);
    return found != std::end(kSuctionCodes) ? static_cast<int32_t>(found - kSuctionCodes) : 0;
}

// A field's text is read as a decimal number, as far as its first 19 characters go.
constexpr size_t kFieldCharacters = 19;

int32_t ReadNumber(const platform::Control& field) {
    return ParseDecimal(std::string_view(field.Text()).substr(0, kFieldCharacters));
}

const NumberField* FieldOf(int32_t id) {
    const auto found = std::ranges::find(kNumberFields, id, &NumberField::field);
    return found != std::end(kNumberFields) ? &*found : nullptr;
}

// Reads a field, puts its number into range, writes it back and moves the slider to it.
void PutIntoRange(platform::Dialog& dialog, const NumberField& number) {
    const int32_t value = PaperConfigurationDialog::ClampValue(
        ReadNumber(dialog.Item(number.field)), number.minimum, number.maximum);
    dialog.Item(number.field).SetText(std::to_string(value));
    if (number.slider != 0) dialog.Item(number.slider).SetPosition(value);
}

// By what the key types, so that it works on every keyboard layout: digits, and in a signed
// field the minus sign; keys that type nothing, such as Backspace and the arrows, edit as usual.
bool IsRefusedInField(const KeyPress& key, bool isSigned) {
    if (key.key != Key::kText) return false;
    if (key.control) return true;  // shortcuts would paste or cut any text
    if (key.text.size() == 1 && key.text[0] >= '0' && key.text[0] <= '9') return false;
    return !(isSigned && key.text == "-");
}

}  // namespace

PaperConfigurationDialog::PaperConfigurationDialog(const DialogServices& services)
    : Dialog(kPaperConfigurationTemplate), services_(services) {}

int32_t PaperConfigurationDialog::ClampValue(int32_t value, int32_t minimum, int32_t maximum) {
    return value < minimum ? minimum : value > maximum ? maximum : value;
}

void PaperConfigurationDialog::OnInitDialog() {
    Dialog::OnInitDialog();
    for (const auto& [id, entry] : kCaptionEntries) SetCaption(*this, id, kCaptions, entry);

    for (const NumberField& number : kSliderFields) {
        const int16_t value = values_[number.value];
        Item(number.field).SetText(std::to_string(value));
        platform::Control& slider = Item(number.slider);
        slider.SetRange(number.minimum, number.maximum);
        slider.SetTickFrequency(kSliderTicks);
        slider.SetPageSize(kSliderPage);
        slider.SetLineSize(kSliderLine);
        slider.SetPosition(value);
    }
    Item(kThicknessField).SetText(std::to_string(values_[kPaperThickness]));

    platform::Control& suction = Item(kSuctionSlider);
    suction.SetRange(0, std::ssize(kSuctionCodes) - 1);
    suction.SetTickFrequency(1);
    suction.SetPageSize(1);
    suction.SetLineSize(1);
    suction.SetPosition(SuctionPosition(values_[kPaperSuction]));

    FillCombo(Item(kCutMethodList), kCutMethods, values_[kPaperCutMethod]);
}

void PaperConfigurationDialog::OnOK() {
    for (const NumberField& number : kNumberFields) {
        values_[number.value] = static_cast<int16_t>(ReadNumber(Item(number.field)));
    }
    values_[kPaperSuction] = kSuctionCodes[Item(kSuctionSlider).Position()];
    const auto cutMethod = static_cast<int16_t>(Item(kCutMethodList).Selection());
    values_[kPaperCutMethod] = cutMethod;
    values_[kPaperCutMethodCopy] = cutMethod;
    Dialog::OnOK();
}

void PaperConfigurationDialog::OnClicked(int32_t id) {
    if (id == kDefaultValuesButton) OnDefault();
}

void PaperConfigurationDialog::OnKillFocus(int32_t id) {
    switch (id) {
    case kDensityField: OnKillFocusDensity(); break;
    case kDryingTimeField: OnKillFocusDryingTime(); break;
    case kFeedAdjustmentField: OnKillFocusFeedAdjustment(); break;
    case kThicknessField: OnKillFocusThickness(); break;
    default: break;
    }
}

void PaperConfigurationDialog::OnKillFocusDensity() { PutIntoRange(*this, kDensity); }

void PaperConfigurationDialog::OnKillFocusDryingTime() { PutIntoRange(*this, kDryingTime); }

void PaperConfigurationDialog::OnKillFocusFeedAdjustment() { PutIntoRange(*this, kFeedAdjustment); }

void PaperConfigurationDialog::OnKillFocusThickness() { PutIntoRange(*this, kThickness); }

void PaperConfigurationDialog::OnHScroll(int32_t id) {
    for (const NumberField& number : kSliderFields) {
        if (number.slider == id) {
            Item(number.field).SetText(std::to_string(Item(id).Position()));
        }
    }
}

bool PaperConfigurationDialog::PreTranslateMessage(const KeyPress& key) {
    if (const NumberField* number = FieldOf(Focus())) {
        if (IsRefusedInField(key, number->isSigned)) return true;
    }
    if (key.key != Key::kEnter) return false;
    // Deliberate: Enter never closes this dialog. It puts the slider fields into range, and the
    // thickness field stays as it is typed.
    OnKillFocusDensity();
    OnKillFocusDryingTime();
    OnKillFocusFeedAdjustment();
    return true;
}

void PaperConfigurationDialog::OnDefault() {
    constexpr int32_t kShownFields[] = {kPaperColorDensity,   kPaperPassDryingTime,
                                        kPaperFeedAdjustment, kPaperThickness,
                                        kPaperSuction,        kPaperCutMethod};
    if (!services_.factoryPaperValue) return;
    for (const int32_t field : kShownFields) {
        if (const auto value = services_.factoryPaperValue(paperNumber_, field)) {
            Show(field, *value);
        }
    }
}

// Shows a factory value in the controls of its field; it reaches the record through OK only.
void PaperConfigurationDialog::Show(int32_t field, int16_t value) {
    for (const NumberField& number : kNumberFields) {
        if (number.value != field) continue;
        Item(number.field).SetText(std::to_string(value));
        if (number.slider != 0) Item(number.slider).SetPosition(value);
    }
    if (field == kPaperSuction) Item(kSuctionSlider).SetPosition(SuctionPosition(value));
    if (field == kPaperCutMethod) Item(kCutMethodList).SetSelection(value);
}

int32_t ShowPaperConfiguration(int32_t paperNumber, PaperConfigurationRecord& record,
                               const DialogServices& services) {
    PaperConfigurationDialog dialog(services);
    dialog.SetPaperNumber(paperNumber);
    PaperConfigurationDialog::Values values;
    std::ranges::copy(record.values, values.begin());
    dialog.SetValues(values);
    const int32_t result = dialog.DoModal();
    if (result == platform::kIdOk) std::ranges::copy(dialog.GetValues(), record.values);
    return result;
}

}  // namespace quilset
