/*
 * Checks the lists of the printer setting dialog against the record behind them. A stored value is
 * one more than the index of the selected item, and 0 stands for no selection; OK converts back by
 * the same rule and leaves the values that the dialog does not show alone. The tests change list
 * contents through numbered string files in the sandboxed printer folder, while the media list
 * follows the ink combination in the registry. Files, registry and queued scripts must therefore
 * be ready before Show is called.
 */
#include "dialogs/printer_setting_dialog.h"

#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "dialogs/dialog_fixture.h"
#include "printer_data/sample_media.h"

namespace quilset {
namespace {

using platform::Dialog;
using platform::kIdCancel;
using platform::kIdOk;
using testing::ElementsAre;
using testing::IsEmpty;
namespace user = test::user;

// The values that the dialog does not show are odd, so that a write to them would be seen.
constexpr PrinterSettingRecord kRecord{
    {2, 3, 1, 4, 2, 3, 2, 77, 88, 99, -5, 111, 4, 2, 1, 2, 9, -17, 18, 19}};

std::vector<std::string> MediaNames(printer_data::InkSet inkSet) {
    std::vector<std::string> names;
    for (const auto& media : printer_data::MediaOf(inkSet)) names.emplace_back(media.name);
    return names;
}

class PrinterSetting : public test::DialogTest {
protected:
    int32_t Show(PrinterSettingRecord& record) { return ShowPrinterSetting(record, services); }
};

TEST_F(PrinterSetting, OpensOnTheRecordAndOkWritesBackWhatItShows) {
    user.Then([](Dialog& dialog) {
        EXPECT_EQ(dialog.Title(), "Printer Setting");
        EXPECT_EQ(dialog.Item(kPaperSettingGroup).Text(), "Paper Setting");
        EXPECT_EQ(dialog.Item(kColorIntentLabel).Text(), "Color intent:");
        EXPECT_EQ(dialog.Item(kAutoTurnLabel).Text(), "Auto turn:");
        EXPECT_EQ(dialog.Item(kIdOk).Text(), "OK");
        EXPECT_EQ(dialog.Item(kMediaTypeList).Items(), MediaNames(printer_data::InkSet::kStandard));
        EXPECT_EQ(dialog.Item(kAutoTurnList).Items().size(), 15U);
        // Each list with its expected index, one below the stored value: media type 4 selects item
        // 3 and auto turn 9 selects item 8.
        const std::pair<int32_t, int32_t> selections[] = {
            {kPaperSizeList, 1},     {kPaperSourceList, 2}, {kColorModeList, 0},
            {kMediaTypeList, 3},     {kPureBlackList, 1},   {kCmykSimulationList, 2},
            {kRgbSimulationList, 1}, {kColorIntentList, 3}, {kBidirectionalList, 1},
            {kAutoSheetCutList, 0},  {kDrawCutLineList, 1}, {kAutoTurnList, 8},
        };
        for (const auto& [list, selection] : selections) {
            EXPECT_EQ(dialog.Item(list).Selection(), selection) << list;
        }
        user::Click(dialog, kIdOk);
    });
    PrinterSettingRecord record = kRecord;
    EXPECT_EQ(Show(record), kDialogOk);
    // Comparing the whole array also covers values such as 77 and -5, which no list shows.
    EXPECT_THAT(record.values, testing::ElementsAreArray(kRecord.values));
    EXPECT_THAT(user.Faults(), IsEmpty());
}

TEST_F(PrinterSetting, OkStoresTheChoicesAndCancelNothing) {
    for (const int32_t button : {kIdOk, kIdCancel}) {
        user.Then([button](Dialog& dialog) {
            user::Choose(dialog, kMediaTypeList, 6);
            user::Choose(dialog, kAutoTurnList, 0);
            user::Choose(dialog, kCmykSimulationList, -1);  // a list can lose its selection
            user::Click(dialog, button);
        });
        PrinterSettingRecord record = kRecord;
        PrinterSettingRecord expected = kRecord;
        if (button == kIdOk) {
            // Indexes 6 and 0 are stored as 7 and 1, and the lost selection, -1, as 0.
            expected.values[kSettingMediaType] = 7;
            expected.values[kSettingAutoTurn] = 1;
            expected.values[kSettingCmykSimulation] = 0;
        }
        // Without an ink change the result equals the identifier of the button that was clicked.
        EXPECT_EQ(Show(record), button);
        EXPECT_THAT(record.values, testing::ElementsAreArray(expected.values)) << button;
    }
}

TEST_F(PrinterSetting, EscapeAndTheCloseBoxCancel) {
    // Three scripts are queued at once, and the three calls of Show in the loop below use them up
    // in this order.
    user.Then([](Dialog& dialog) { user::Press(dialog, platform::Key::kEscape); });
    user.Then([](Dialog& dialog) { dialog.UserClosed(); });
    user.Then([](Dialog& dialog) {
        user::Focus(dialog, kPaperSizeList);
        user::Press(dialog, platform::Key::kDown);  // the next item, without opening the list
        user::Press(dialog, platform::Key::kEnter);
    });
    for (const int32_t expected : {kDialogCancel, kDialogCancel, kDialogOk}) {
        PrinterSettingRecord record = kRecord;
        EXPECT_EQ(Show(record), expected);
        // Down takes the stored 2 to 3, and Enter acts as OK while a list has the focus.
        EXPECT_EQ(record.values[kSettingPaperSize], expected == kDialogOk ? 3 : 2);
    }
}

TEST_F(PrinterSetting, AValueOfZeroAndAnUnreadableListSelectNothingAndStoreZero) {
    // The colour mode list is filled from string file 2107. Without it the list stays empty, but
    // the dialog still opens.
    std::filesystem::remove(sandbox.Printer().PathOf(printer_data::StringFileName(2107)));
    user.Then([](Dialog& dialog) {
        EXPECT_EQ(dialog.Item(kPaperSourceList).Selection(), -1);
        EXPECT_THAT(dialog.Item(kColorModeList).Items(), IsEmpty());
        user::Click(dialog, kIdOk);
    });
    PrinterSettingRecord record = kRecord;
    record.values[kSettingPaperSource] = 0;
    record.values[kSettingColorMode] = 1;
    EXPECT_EQ(Show(record), kDialogOk);
    EXPECT_EQ(record.values[kSettingPaperSource], 0);
    // The record held 1, but a list without items has nothing to select, so OK overwrites it with
    // 0.
    EXPECT_EQ(record.values[kSettingColorMode], 0);
}

TEST_F(PrinterSetting, AListShowsTheItemsThatExistAndDropsWideEnoughForTheLongest) {
    // Twelve items, the longest twenty characters; "×" is one of them.
    std::vector<std::string> sizes = {"12", "Roll, 10 × 20 metres", "A4"};
    // The first string is the number of items. It says twelve here while two follow, so the list
    // shows two; the paper source file says five and also has two.
    sandbox.Printer().WriteStrings(2101, sizes);
    sandbox.Printer().WriteStrings(2102, {"5", "Roll", "Sheet"});
    // Ten more names bring the items up to the declared twelve. This must come after 2101 is
    // written, which needs the short list.
    for (int item = 3; item <= 12; ++item) sizes.push_back("Size " + std::to_string(item));
    sandbox.Printer().WriteStrings(2106, sizes);
    user.Then([](Dialog& dialog) {
        EXPECT_EQ(dialog.Item(kPaperSizeList).Items().size(), 2U);
        EXPECT_THAT(dialog.Item(kPaperSourceList).Items(), ElementsAre("Roll", "Sheet"));
        EXPECT_EQ(dialog.Item(kPureBlackList).Items().size(), 12U);
        // Twenty characters at 7 units each make 140. Counting bytes would give 147, because "×"
        // takes two in UTF-8.
        EXPECT_EQ(dialog.Item(kPureBlackList).DroppedWidth(), 140);
        EXPECT_EQ(dialog.Item(kPaperSourceList).DroppedWidth(), 35);
        user::Click(dialog, kIdCancel);
    });
    PrinterSettingRecord record = kRecord;
    EXPECT_EQ(Show(record), kDialogCancel);
}

TEST_F(PrinterSetting, TheMediaListFollowsTheInkCombinationInTheRegistry) {
    // Ten added to a combination does not change the media list: 0 and 10 show the standard media,
    // 1 and 11 the alternate ones.
    const std::pair<int32_t, printer_data::InkSet> cases[] = {
        {0, printer_data::InkSet::kStandard},
        {10, printer_data::InkSet::kStandard},
        {1, printer_data::InkSet::kAlternate},
        {11, printer_data::InkSet::kAlternate},
    };
    for (const auto& [inkCombination, inkSet] : cases) {
        sandbox.WriteRegistry(inkCombination);  // the dialog reads it there, not from the cache
        user.Then([inkSet = inkSet](Dialog& dialog) {
            EXPECT_EQ(dialog.Item(kMediaTypeList).Items(), MediaNames(inkSet));
            user::Click(dialog, kIdCancel);
        });
        PrinterSettingRecord record = kRecord;
        EXPECT_EQ(Show(record), kDialogCancel) << inkCombination;
    }
}

TEST_F(PrinterSetting, WithoutAWindowOrATemplateNothingIsShownOrWritten) {
    PrinterSettingRecord record = kRecord;
    // A refused window and a withdrawn dialog template give the same result. No script is queued,
    // since neither call gets as far as a dialog.
    user.Refuse();
    EXPECT_EQ(Show(record), kDialogUnavailable);
    WithdrawDialogResources();
    EXPECT_EQ(Show(record), kDialogUnavailable);
    EXPECT_THAT(record.values, testing::ElementsAreArray(kRecord.values));
    EXPECT_THAT(user.Seen(), IsEmpty());
}

TEST_F(PrinterSetting, TheInkButtonHasItsFourImages) {
    for (const char* name : {"IIU", "IID", "IIF", "IIX"}) {
        const platform::Bitmap* bitmap = platform::FindBitmap(name);
        // Ends the test on a missing bitmap before it is dereferenced, here and in the comparison
        // after the loop.
        ASSERT_NE(bitmap, nullptr) << name;
        EXPECT_EQ(bitmap->width, 23);
        // Three bytes for each pixel and no padding: 1587 bytes at a width of 23 mean 23 rows.
        EXPECT_EQ(bitmap->rgb.size(), 23U * 23U * 3U);
    }
    EXPECT_NE(platform::FindBitmap("IIU")->rgb, platform::FindBitmap("IID")->rgb);
}

}  // namespace
}  // namespace quilset
