/*
 * Drives an ink change end to end: the ink dialog, its confirming question, the stored
 * combination, and the media and paper tables that follow it. Scripts are queued before a dialog
 * is shown and each dialog that opens takes the next one, so the Then calls must stand in the
 * order of opening. A click that opens a dialog returns when that dialog has ended, which lets an
 * outer script check what the inner one left behind. The outcome is read from the return code, the
 * registry, the working tables and the reload count.
 */
#include "dialogs/ink_information_dialog.h"

#include <gmock/gmock.h>

#include "dialogs/dialog_fixture.h"
#include "dialogs/printer_setting_dialog.h"
#include "printer_data/printer_tables.h"
#include "printer_data/sample_media.h"
#include "services/registry.h"

namespace quilset {
namespace {

using platform::Dialog;
using platform::kIdCancel;
using platform::kIdOk;
using testing::ElementsAre;
using testing::IsEmpty;
namespace user = test::user;

// Values not given here are zero. The media type is not 1, so a record that ends with 1 shows that
// the selection was reset.
constexpr PrinterSettingRecord kRecord{{1, 1, 1, 3, 2, 2, 2, 1, 2, 1, 1, 0, 2, 2, 1, 1, 1}};

const std::string kQuestion =
    "Changing the inks replaces the media and paper settings with those that come with the new "
    "inks. Change the inks?";

class InkInformation : public test::DialogTest {
protected:
    InkInformation() {
        // Working tables that differ from every factory table.
        sandbox.Printer().Write(printer_data::kWorkingMediaTableName,
                                printer_data::ToBytes("old media"));
        sandbox.Printer().Write(printer_data::kWorkingPaperTableName,
                                printer_data::ToBytes("old paper"));
    }

    int32_t Show(PrinterSettingRecord& record) { return ShowPrinterSetting(record, services); }

    std::string Working(std::string_view name) const {
        return test::ReadText(sandbox.Printer().PathOf(name));
    }
    // The suffix picks the factory set: an empty one names the tables for combination 0, "PPI"
    // those for combination 1.
    std::string Factory(std::string_view name, std::string_view suffix) const {
        return test::ReadText(sandbox.Printer().PathOf(std::string(name).append(suffix)));
    }
    void ExpectWorkingTablesFromFactory(std::string_view suffix) const {
        EXPECT_EQ(Working(printer_data::kWorkingMediaTableName),
                  Factory(printer_data::kFactoryMediaTableName, suffix));
        EXPECT_EQ(Working(printer_data::kWorkingPaperTableName),
                  Factory(printer_data::kFactoryPaperTableName, suffix));
    }
    void ExpectWorkingTablesUntouched() const {
        EXPECT_EQ(Working(printer_data::kWorkingMediaTableName), "old media");
        EXPECT_EQ(Working(printer_data::kWorkingPaperTableName), "old paper");
    }

    // -1 stands for a missing value; no test stores it, so it cannot pass for an expected
    // combination.
    static int32_t RegistryValue() {
        return ReadRegistryDword({ModuleKeyPath("Printer")}, "InkCombination").value_or(-1);
    }

    // Opens Ink Information from Printer Setting, chooses `item` and confirms with OK. The
    // Printer Setting dialog then ends with `button`.
    void ChangeInks(int32_t item, int32_t button) {
        // This script is still running while the next two are used up: the click on the ink button
        // opens Ink Information, whose OK opens the question. The media selection is therefore
        // read after the change has gone through.
        user.Then([button](Dialog& dialog) {
                user::Click(dialog, kInkInformationButton);
                EXPECT_EQ(dialog.Item(kMediaTypeList).Selection(), 0);
                user::Click(dialog, button);
            })
            .Then([item](Dialog& dialog) {
                user::Choose(dialog, kInkCombinationList, item);
                user::Click(dialog, kIdOk);
            })
            .Then([](Dialog& question) {
                EXPECT_EQ(question.Item(platform::kQuestionText).Text(), kQuestion);
                user::Click(question, kIdOk);
            });
    }
};

TEST_F(InkInformation, ShowsTheThreeCombinationsOnTheStoredOne) {
    // Pairs of stored value and selected item. Ten more than an item selects the same one, as 10
    // gives 0 and 12 gives 2; 7 matches none and gives -1.
    const std::pair<int32_t, int32_t> cases[] = {{0, 0}, {1, 1}, {2, 2}, {10, 0}, {12, 2}, {7, -1}};
    for (const auto& [stored, item] : cases) {
        UseInkCombination(stored);
        user.Then([item = item](Dialog& dialog) {
            EXPECT_EQ(dialog.Title(), "Ink Information");
            EXPECT_EQ(dialog.Item(kInkCombinationLabel).Text(), "Ink combination:");
            EXPECT_EQ(dialog.Item(kIdCancel).Text(), "Cancel");
            EXPECT_THAT(
                dialog.Item(kInkCombinationList).Items(),
                ElementsAre("Standard inks", "Archival inks", "Archival inks, matte black"));
            // The longest item, "Archival inks, matte black", has 26 characters at 7 units each,
            // which makes 182.
            EXPECT_EQ(dialog.Item(kInkCombinationList).DroppedWidth(), 26 * 7);
            EXPECT_EQ(dialog.Item(kInkCombinationList).Selection(), item);
            user::Click(dialog, kIdCancel);
        });
        InkInformationDialog dialog;
        EXPECT_EQ(dialog.DoModal(), kIdCancel) << stored;
    }
}

TEST_F(InkInformation, AChangeFromZeroToOneSwapsInTheAlternateTables) {
    ChangeInks(1, kIdOk);
    PrinterSettingRecord record = kRecord;
    // The result is a sum of the button that closed Printer Setting and the flag for changed inks,
    // so a caller learns of both.
    EXPECT_EQ(Show(record), kDialogOk + kDialogInkChanged);

    EXPECT_EQ(GetInkCombination(), 1);
    EXPECT_EQ(RegistryValue(), 1);
    ExpectWorkingTablesFromFactory("PPI");
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(record.values[kSettingMediaType], 1);  // the new list opened on its first item
    // The question carries the same title as the dialog that asks it, so Ink Information appears
    // twice.
    EXPECT_THAT(user.Seen(), ElementsAre("Printer Setting", "Ink Information", "Ink Information"));
    EXPECT_THAT(user.Faults(), IsEmpty());
}

TEST_F(InkInformation, AStoredTenAlwaysAsksAndBecomesThePlainValue) {
    UseInkCombination(10);
    // Item 0 is already selected for a stored 10, yet OK on it still asks, and a plain 0 replaces
    // the 10. Cancelling Printer Setting afterwards does not take the ink change back; it only
    // keeps the record as it was.
    ChangeInks(0, kIdCancel);
    PrinterSettingRecord record = kRecord;
    EXPECT_EQ(Show(record), kDialogCancel + kDialogInkChanged);

    EXPECT_EQ(RegistryValue(), 0);
    ExpectWorkingTablesFromFactory("");
    EXPECT_EQ(reloads, 1);
    EXPECT_THAT(record.values, testing::ElementsAreArray(kRecord.values));  // cancelled
}

TEST_F(InkInformation, TheMediaListIsRefilledForTheNewInks) {
    user.Then([](Dialog& dialog) {
            // Item 5 is chosen first, so the selection 0 found later must come from the refill.
            user::Choose(dialog, kMediaTypeList, 5);
            user::Click(dialog, kInkInformationButton);
            const auto alternate = printer_data::MediaOf(printer_data::InkSet::kAlternate);
            ASSERT_EQ(dialog.Item(kMediaTypeList).Items().size(), alternate.size());
            EXPECT_EQ(dialog.Item(kMediaTypeList).Items().back(), alternate.back().name);
            EXPECT_EQ(dialog.Item(kMediaTypeList).Selection(), 0);
            user::Click(dialog, kIdCancel);
        })
        .Then([](Dialog& dialog) {
            user::Choose(dialog, kInkCombinationList, 2);
            // Enter takes the place of OK here and on the question, which covers the default
            // button of both.
            user::Press(dialog, platform::Key::kEnter);
        })
        .Then([](Dialog& question) { user::Press(question, platform::Key::kEnter); });
    PrinterSettingRecord record = kRecord;
    EXPECT_EQ(Show(record), kDialogCancel + kDialogInkChanged);
    EXPECT_EQ(RegistryValue(), 2);
}

TEST_F(InkInformation, NothingChangesWithoutAConfirmedDifferentChoice) {
    UseInkCombination(1);
    user.Then([](Dialog& dialog) {
            user::Click(dialog, kInkInformationButton);  // OK on the same combination
            user::Click(dialog, kInkInformationButton);  // a choice, then Cancel
            user::Click(dialog, kInkInformationButton);  // a choice whose question is cancelled
            user::Click(dialog, kIdOk);
        })
        .Then([](Dialog& dialog) { user::Click(dialog, kIdOk); })
        .Then([](Dialog& dialog) {
            user::Choose(dialog, kInkCombinationList, 0);
            user::Click(dialog, kIdCancel);
        })
        .Then([](Dialog& dialog) {
            user::Choose(dialog, kInkCombinationList, 0);
            // The question opens inside this click and is answered by the last script in the
            // queue. Its Cancel brings control back to a dialog that is still open.
            user::Click(dialog, kIdOk);
            // Still open, on the choice that was not confirmed.
            EXPECT_FALSE(dialog.HasEnded());
            EXPECT_EQ(dialog.Item(kInkCombinationList).Selection(), 0);
            user::Click(dialog, kIdCancel);
        })
        .Then([](Dialog& question) { user::Click(question, kIdCancel); });
    PrinterSettingRecord record = kRecord;
    EXPECT_EQ(Show(record), kDialogOk);
    EXPECT_EQ(RegistryValue(), 1);
    EXPECT_EQ(GetInkCombination(), 1);
    ExpectWorkingTablesUntouched();
    EXPECT_EQ(reloads, 0);
    // Three visits to the dialog and one question make four titles after Printer Setting, so OK on
    // the unchanged combination asked nothing.
    EXPECT_THAT(user.Seen(), ElementsAre("Printer Setting", "Ink Information", "Ink Information",
                                         "Ink Information", "Ink Information"));
    EXPECT_THAT(user.Faults(), IsEmpty());
}

// Stored values outside the list select nothing; OK must not store that as a combination.
TEST_F(InkInformation, OkWithNothingChosenNeitherAsksNorStores) {
    UseInkCombination(7);
    user.Then([](Dialog& dialog) {
        EXPECT_EQ(dialog.Item(kInkCombinationList).Selection(), -1);
        user::Click(dialog, kIdOk);
    });
    InkInformationDialog dialog;
    // OK closes the dialog even with nothing to store, and the single title seen below shows that
    // no question came.
    EXPECT_EQ(dialog.DoModal(), kIdOk);
    EXPECT_EQ(GetInkCombination(), 7);
    EXPECT_EQ(RegistryValue(), 7);
    EXPECT_THAT(user.Seen(), ElementsAre("Ink Information"));
}

// The change is kept, but a dialog that could not run to its end must not read as OK.
TEST_F(InkInformation, AWindowLostAfterAChangeReportsTheFailure) {
    user.Then([](Dialog& dialog) {
            user::Click(dialog, kInkInformationButton);
            dialog.EndDialog(platform::kDialogFailed);
        })
        .Then([](Dialog& dialog) {
            user::Choose(dialog, kInkCombinationList, 1);
            user::Click(dialog, kIdOk);
        })
        .Then([](Dialog& question) { user::Click(question, kIdOk); });
    PrinterSettingRecord record = kRecord;
    // The failure code stands alone, without kDialogInkChanged added; the new combination shows in
    // the registry and the tables.
    EXPECT_EQ(Show(record), kDialogUnavailable);
    EXPECT_THAT(record.values, testing::ElementsAreArray(kRecord.values));
    EXPECT_EQ(RegistryValue(), 1);
    ExpectWorkingTablesFromFactory("PPI");
}

TEST_F(InkInformation, AFactoryTableThatCannotBeCopiedLeavesTheWorkingOneWhole) {
    std::filesystem::remove(
        sandbox.Printer().PathOf(std::string(printer_data::kFactoryPaperTableName) + "PPI"));
    ChangeInks(1, kIdOk);
    PrinterSettingRecord record = kRecord;
    // A failed copy does not undo the change: media comes from the new set, paper keeps its old
    // text, and the result and the single reload are the same as after a full change.
    EXPECT_EQ(Show(record), kDialogOk + kDialogInkChanged);
    EXPECT_EQ(Working(printer_data::kWorkingMediaTableName),
              Factory(printer_data::kFactoryMediaTableName, "PPI"));
    EXPECT_EQ(Working(printer_data::kWorkingPaperTableName), "old paper");
    EXPECT_EQ(reloads, 1);
}

}  // namespace
}  // namespace quilset
