/*
 * Checks a dialog that edits part of a sixteen-value paper record through number fields, sliders
 * and a list. A field with a slider shows the same number as the slider: moving the slider writes
 * the field at once, while typed text is put into range when the field is left or, if it has a
 * slider, on Enter. OK writes the shown values to the record; after Cancel, or when no window can
 * be opened, the record is as it was. AfterOk wraps a script with the OK click, so such tests hold
 * just the steps in between.
 */
#include "dialogs/paper_configuration_dialog.h"

#include <gmock/gmock.h>

#include "dialogs/dialog_fixture.h"

namespace quilset {
namespace {

using platform::Dialog;
using platform::Key;
using platform::KeyPress;
using platform::kIdCancel;
using platform::kIdOk;
using testing::ElementsAreArray;
using testing::IsEmpty;
namespace user = test::user;

// density, 1, 2, 3, feed, 5, suction, 7, 8, drying, thickness, 11, cut, cut copy, 14, 15
constexpr PaperConfigurationRecord kRecord{
    {-20, 101, 102, 103, 35, 105, 16, 107, 108, 12, 4, 111, 1, 9, 114, -115}};

class PaperConfiguration : public test::DialogTest {
protected:
    // Paper 2 is the one for which the factory values below are meant; the entry keyed by paper 1
    // must not show up.
    int32_t Show(PaperConfigurationRecord& record, int32_t paperNumber = 2) {
        return ShowPaperConfiguration(paperNumber, record, services);
    }

    // Runs the script on the dialog over kRecord, clicks OK and gives the record.
    PaperConfigurationRecord AfterOk(const test::ScriptedUser::Script& script) {
        // Capturing the script by reference works because Show runs the dialog to its end before
        // this function returns.
        user.Then([&script](Dialog& dialog) {
            script(dialog);
            user::Click(dialog, kIdOk);
        });
        PaperConfigurationRecord record = kRecord;
        EXPECT_EQ(Show(record), kDialogOk);
        return record;
    }
};

TEST_F(PaperConfiguration, OpensOnTheRecordAndOkGivesItBack) {
    const auto record = AfterOk([](Dialog& dialog) {
        EXPECT_EQ(dialog.Title(), "Paper Configuration");
        EXPECT_EQ(dialog.Item(kDryingTimeGroup).Text(), "Drying Time per Print Head Pass");
        EXPECT_EQ(dialog.Item(kThicknessUnitLabel).Text(), "(0.1 mm)");
        EXPECT_EQ(dialog.Item(kDensityMaximumLabel).Text(),
                  "+50");  // the scales keep their own text
        EXPECT_FALSE(dialog.Item(kLoadButton).IsVisible());
        const std::pair<int32_t, std::string_view> fields[] = {{kDensityField, "-20"},
                                                               {kDryingTimeField, "12"},
                                                               {kFeedAdjustmentField, "35"},
                                                               {kThicknessField, "4"}};
        for (const auto& [field, text] : fields) EXPECT_EQ(dialog.Item(field).Text(), text);
        // Identifier, minimum, maximum and position. The first three positions equal the numbers
        // in the fields; suction stands at 2 for the stored code 16, because its slider counts
        // steps and not codes.
        const std::tuple<int32_t, int32_t, int32_t, int32_t> sliders[] = {
            {kDensitySlider, -50, 50, -20},
            {kDryingTimeSlider, 0, 50, 12},
            {kFeedAdjustmentSlider, -70, 70, 35},
            {kSuctionSlider, 0, 4, 2},
        };
        for (const auto& [id, minimum, maximum, position] : sliders) {
            const platform::Control& slider = dialog.Item(id);
            EXPECT_EQ(slider.Minimum(), minimum);
            EXPECT_EQ(slider.Maximum(), maximum);
            EXPECT_EQ(slider.Position(), position) << id;
        }
        EXPECT_EQ(dialog.Item(kCutMethodList).Items().size(), 3U);
        // The stored cut method is itself the index in the list, so 1 selects the second of the
        // three items.
        EXPECT_EQ(dialog.Item(kCutMethodList).Selection(), 1);
    });
    // The copy goes from 9 to 1; the other values, shown or not, come back as they went in.
    PaperConfigurationRecord expected = kRecord;
    expected.values[kPaperCutMethodCopy] = 1;  // the cut method is stored twice
    EXPECT_THAT(record.values, ElementsAreArray(expected.values));
}

TEST_F(PaperConfiguration, CancelLeavesTheRecordAlone) {
    user.Then([](Dialog& dialog) {
        user::TypeInto(dialog, kDensityField, "7");
        user::Slide(dialog, kSuctionSlider, 4);
        user::Click(dialog, kIdCancel);
    });
    PaperConfigurationRecord record = kRecord;
    EXPECT_EQ(Show(record), kDialogCancel);
    EXPECT_THAT(record.values, ElementsAreArray(kRecord.values));
}

TEST_F(PaperConfiguration, LeavingAFieldPutsItsNumberIntoRangeBeforeOkReadsIt) {
    // The text typed, the text after leaving the field, its slider and the record entry that OK
    // fills. Density is held to -50 to 50, so 80 gives 50, and an empty field counts as 0. Reading
    // stops at a minus after a digit, so 1-2 gives 1. A number too long for 32 bits still ends at
    // the upper limit, 15.
    const struct {
        int32_t field;
        std::string_view typed;
        std::string_view shown;
        int32_t slider;
        int32_t value;
    } cases[] = {
        {kDensityField, "80", "50", kDensitySlider, kPaperColorDensity},
        {kDensityField, "-80", "-50", kDensitySlider, kPaperColorDensity},
        {kDensityField, "", "0", kDensitySlider, kPaperColorDensity},
        {kDryingTimeField, "-3", "3", kDryingTimeSlider, kPaperPassDryingTime},  // no minus
        {kDryingTimeField, "51", "50", kDryingTimeSlider, kPaperPassDryingTime},
        {kFeedAdjustmentField, "-0069", "-69", kFeedAdjustmentSlider, kPaperFeedAdjustment},
        {kFeedAdjustmentField, "1-2", "1", kFeedAdjustmentSlider, kPaperFeedAdjustment},
        {kThicknessField, "99", "15", 0, kPaperThickness},
        {kThicknessField, "99999999999999999999", "15", 0, kPaperThickness},
    };
    for (const auto& c : cases) {
        const auto record = AfterOk([&c](Dialog& dialog) {
            user::TypeInto(dialog, c.field, c.typed);
            // Moving the focus triggers the correction. It comes before the OK click of AfterOk,
            // so that the corrected text can be seen while the dialog is open.
            user::Focus(dialog, kCutMethodList);
            EXPECT_EQ(dialog.Item(c.field).Text(), c.shown) << c.typed;
            const int32_t number = std::stoi(std::string(c.shown));
            // 0 marks a field without a slider, which here is the thickness.
            if (c.slider != 0) {
                EXPECT_EQ(dialog.Item(c.slider).Position(), number) << c.typed;
            }
        });
        EXPECT_EQ(record.values[c.value], std::stoi(std::string(c.shown))) << c.typed;
    }
}

TEST_F(PaperConfiguration, EnterPutsTheSliderFieldsIntoRangeAndNeverCloses) {
    user.Then([](Dialog& dialog) {
        user::TypeInto(dialog, kDensityField, "80");
        user::Press(dialog, Key::kEnter);
        EXPECT_EQ(dialog.Item(kDensityField).Text(), "50");
        EXPECT_EQ(dialog.Item(kDensitySlider).Position(), 50);
        // Thickness has no slider, so Enter leaves its 99 alone until the focus moves on, unlike
        // the density above.
        user::TypeInto(dialog, kThicknessField, "99");
        user::Press(dialog, Key::kEnter);
        EXPECT_EQ(dialog.Item(kThicknessField).Text(), "99");
        user::Focus(dialog, kIdOk);
        // Enter does not press OK even with the focus on it, so a number can be confirmed without
        // closing the dialog. Escape still cancels.
        user::Press(dialog, Key::kEnter);
        EXPECT_FALSE(dialog.HasEnded());
        EXPECT_EQ(dialog.Item(kThicknessField).Text(), "15");  // left when OK took the focus
        user::Press(dialog, Key::kEscape);
    });
    PaperConfigurationRecord record = kRecord;
    EXPECT_EQ(Show(record), kDialogCancel);
    EXPECT_THAT(user.Faults(), IsEmpty());
}

TEST_F(PaperConfiguration, NumberFieldsTakeDigitsAndTheSignedOnesAMinus) {
    // UserKey answers true when the dialog refuses a key. The flags are the answers expected in
    // signed fields (density, feed adjustment) and in unsigned ones (drying time, thickness), and
    // they differ only for the minus. Keys without text, such as Backspace, pass; Control with v
    // is refused although it is no plain letter.
    const struct {
        KeyPress key;
        bool refusedInSigned;
        bool refusedInUnsigned;
    } cases[] = {
        {{.text = "7"}, false, false},
        {{.text = "7", .shift = true}, false, false},  // where a layout shifts its digits
        {{.text = "-"}, false, true},
        {{.text = "_", .shift = true}, true, true},
        {{.text = "+"}, true, true},
        {{.text = "."}, true, true},
        {{.text = " "}, true, true},
        {{.text = "e"}, true, true},
        {{.text = "\u0665"}, true, true},  // a digit of another script
        {{.text = "v", .control = true}, true, true},
        {{.key = Key::kBackspace}, false, false},
        {{.key = Key::kLeft}, false, false},
        {{.key = Key::kOther, .shift = true}, false, false},
    };
    user.Then([&cases](Dialog& dialog) {
        for (const auto& c : cases) {
            for (const int32_t field :
                 {kDensityField, kFeedAdjustmentField, kDryingTimeField, kThicknessField}) {
                const bool isSigned = field == kDensityField || field == kFeedAdjustmentField;
                // The field with the focus decides which rule applies, so the focus is set before
                // each key.
                user::Focus(dialog, field);
                EXPECT_EQ(dialog.UserKey(c.key), isSigned ? c.refusedInSigned : c.refusedInUnsigned)
                    << "'" << c.key.text << "' in " << field;
            }
        }
        user::Focus(dialog, kCutMethodList);
        EXPECT_FALSE(dialog.UserKey({.text = "e"}));  // other controls take every key
        user::Click(dialog, kIdCancel);
    });
    PaperConfigurationRecord record = kRecord;
    EXPECT_EQ(Show(record), kDialogCancel);
}

TEST_F(PaperConfiguration, TheSuctionSliderStandsForFiveCodes) {
    // Pairs of stored code and slider position. 51, 26, 16, 6 and 4 are the codes for positions 0
    // to 4; 0, 52 and -26 match none of them and show position 0.
    const std::pair<int16_t, int32_t> cases[] = {{51, 0}, {26, 1}, {16, 2}, {6, 3},
                                                 {4, 4},  {0, 0},  {52, 0}, {-26, 0}};
    for (const auto& [code, position] : cases) {
        user.Then([position = position](Dialog& dialog) {
            EXPECT_EQ(dialog.Item(kSuctionSlider).Position(), position);
            user::Click(dialog, kIdOk);
        });
        PaperConfigurationRecord record = kRecord;
        record.values[kPaperSuction] = code;
        EXPECT_EQ(Show(record), kDialogOk);
        // A code without a position is replaced on OK: 52 opens at position 0 and comes back as
        // 51, while 26 opens at 1 and stays 26.
        EXPECT_EQ(record.values[kPaperSuction], position == 0 ? 51 : code);
    }
}

TEST_F(PaperConfiguration, MovingASliderWritesItsFieldAtOnce) {
    const auto record = AfterOk([](Dialog& dialog) {
        user::Slide(dialog, kDensitySlider, 33);
        EXPECT_EQ(dialog.Item(kDensityField).Text(), "33");
        user::Slide(dialog, kDryingTimeSlider, 99);  // kept in range
        EXPECT_EQ(dialog.Item(kDryingTimeField).Text(), "50");
        // The record's 35 plus 20 makes 55, and Page Up takes 10 off again, which leaves 45. The
        // line step is larger than the page step here.
        user::Focus(dialog, kFeedAdjustmentSlider);
        user::Press(dialog, Key::kRight);   // a line is 20
        user::Press(dialog, Key::kPageUp);  // a page is 10
        EXPECT_EQ(dialog.Item(kFeedAdjustmentField).Text(), "45");
        user::Focus(dialog, kSuctionSlider);
        // End goes to the last position, 4, whose code is 4 as well.
        user::Press(dialog, Key::kEnd);
        user::Choose(dialog, kCutMethodList, 2);
    });
    EXPECT_EQ(record.values[kPaperColorDensity], 33);
    EXPECT_EQ(record.values[kPaperPassDryingTime], 50);
    EXPECT_EQ(record.values[kPaperFeedAdjustment], 45);
    EXPECT_EQ(record.values[kPaperSuction], 4);
    EXPECT_EQ(record.values[kPaperCutMethod], 2);
    EXPECT_EQ(record.values[kPaperCutMethodCopy], 2);
}

TEST_F(PaperConfiguration, DefaultShowsTheFactoryValuesThatExist) {
    // The key is the paper number and the entry. The drying time of 40 belongs to paper 1, so the
    // dialog for paper 2 finds no default and keeps 12.
    factoryValues = {{{2, kPaperColorDensity}, 5}, {{2, kPaperFeedAdjustment}, -7},
                     {{2, kPaperThickness}, 3},    {{2, kPaperSuction}, 6},
                     {{2, kPaperCutMethod}, 0},    {{1, kPaperPassDryingTime}, 40}};
    const auto record = AfterOk([](Dialog& dialog) {
        user::Click(dialog, kDefaultValuesButton);
        EXPECT_EQ(dialog.Item(kDensityField).Text(), "5");
        EXPECT_EQ(dialog.Item(kDensitySlider).Position(), 5);
        EXPECT_EQ(dialog.Item(kDryingTimeField).Text(), "12");  // none for this paper
        EXPECT_EQ(dialog.Item(kFeedAdjustmentSlider).Position(), -7);
        // Suction defaults are codes like the stored ones, so 6 puts the slider at 3.
        EXPECT_EQ(dialog.Item(kSuctionSlider).Position(), 3);
        EXPECT_EQ(dialog.Item(kCutMethodList).Selection(), 0);
    });
    // Density, feed, suction, thickness and both cut entries differ from kRecord; the default cut
    // method 0 reaches the copy too.
    const int16_t expected[] = {5,   101, 102, 103, -7, 105, 6,   107,
                                108, 12,  3,   111, 0,  0,   114, -115};
    EXPECT_THAT(record.values, ElementsAreArray(expected));
}

TEST_F(PaperConfiguration, WithoutAWindowTheRecordIsUntouched) {
    user.Refuse();
    PaperConfigurationRecord record = kRecord;
    EXPECT_EQ(Show(record), kDialogUnavailable);
    EXPECT_THAT(record.values, ElementsAreArray(kRecord.values));
}

}  // namespace
}  // namespace quilset
