// The Paper Configuration dialog: the adjustments of one paper, a row of the paper table, edited
// in the host's PaperConfigurationRecord. Nothing in the module changes; only the record comes
// back, on OK.
#pragma once

#include <quilset/options.h>

#include <array>
#include <cstdint>

#include "dialogs/dialogs.h"
#include "platform/dialog.h"

namespace quilset {

constexpr int32_t kPaperConfigurationTemplate = 1002;

enum PaperConfigurationControl : int32_t {
    kDensitySlider = 1000,
    kDryingTimeSlider = 3001,
    kFeedAdjustmentSlider = 3002,
    kSuctionSlider = 3003,
    kDensityField = 3000,
    kDryingTimeField = 3004,
    kFeedAdjustmentField = 3005,
    kThicknessField = 3006,
    kCutMethodList = 3007,
    kLoadButton = 3008,  // both created hidden; they do nothing
    kSaveButton = 3009,
    kDefaultValuesButton = 3010,
    kDensityGroup = 3020,
    kDryingTimeGroup = 3021,
    kFeedAdjustmentGroup = 3022,
    kThicknessGroup = 3023,
    kSuctionGroup = 3024,
    kCutMethodGroup = 3025,
    kSuctionStandardLabel = 3026,
    kDensityUnitLabel = 3027,
    kDryingTimeUnitLabel = 3028,
    kThicknessUnitLabel = 3029,
    // The scales under the sliders keep the template's text.
    kDensityMinimumLabel = 3030,
    kDensityMaximumLabel = 3031,
    kDryingTimeMinimumLabel = 3032,
    kDryingTimeMaximumLabel = 3033,
    kFeedAdjustmentMinimumLabel = 3034,
    kFeedAdjustmentMaximumLabel = 3035,
    kSuctionStep1Label = 3036,
    kSuctionStep2Label = 3037,
    kSuctionStep3Label = 3038,
    kSuctionStep4Label = 3039,
};

class PaperConfigurationDialog : public platform::Dialog {
public:
    using Values = std::array<int16_t, 16>;

    explicit PaperConfigurationDialog(const DialogServices& services);

    // The row whose factory values the Default button shows.
    void SetPaperNumber(int32_t paperNumber) { paperNumber_ = paperNumber; }
    void SetValues(const Values& values) { values_ = values; }
    const Values& GetValues() const { return values_; }

    static int32_t ClampValue(int32_t value, int32_t minimum, int32_t maximum);

protected:
    void OnInitDialog() override;
    void OnOK() override;
    void OnClicked(int32_t id) override;    // the Default button
    void OnKillFocus(int32_t id) override;  // the four number fields
    void OnHScroll(int32_t id) override;
    bool PreTranslateMessage(const platform::KeyPress& key) override;

private:
    void OnDefault();
    // Each puts its field's number into range, and moves its slider there.
    void OnKillFocusDensity();
    void OnKillFocusDryingTime();
    void OnKillFocusFeedAdjustment();
    void OnKillFocusThickness();
    void Show(int32_t field, int16_t value);

    const DialogServices& services_;
    int32_t paperNumber_ = 0;
    Values values_{};
};

}  // namespace quilset
