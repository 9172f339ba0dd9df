/*
 * Checks when the reset at program start is due and what it puts back. The fixture fills the spool
 * and preview folders, each test arranges the registry and the working paper table, and then
 * either the whole reset is run or only IsResetDue() is asked. Whether a reset took place is read
 * from the spool folder, where the planted job file disappears.
 */
#include "settings/start_up_reset.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "printer_data/printer_tables.h"
#include "services/paths.h"
#include "services/registry.h"
#include "support/sandbox.h"

namespace quilset {
namespace {

namespace fs = std::filesystem;
using printer_data::InkSet;
using printer_data::MediaOf;

class StartUpReset : public testing::Test {
protected:
    // No registry is written here. Each test has to write its own before it calls the code under
    // test, because a missing registry is itself a reason for a reset.
    StartUpReset() {
        sandbox.InstallSamplePrinter();
        SetPathPrefix(sandbox.Printer().Prefix());
        test::WriteText(Spool() / "job.spl", "job");
        test::WriteText(Spool() / "pages" / "1.spl", "page");
        test::WriteText(sandbox.HostFolder() / "PreviewDir" / "1" / "preview.tif", "preview");
        test::WriteText(sandbox.HostFolder() / "PreviewDir" / "2" / "preview.tif", "preview");
    }

    fs::path Spool() const { return sandbox.HostFolder() / "SpoolDir"; }
    fs::path PathOf(std::string_view name) const { return sandbox.Printer().PathOf(name); }
    fs::path SharedStrings(std::string_view file) const {
        return sandbox.HostFolder() / "startup/Common_res/STR/E" / file;
    }
    // Nothing puts the job file back once it is gone, so this can tell of one reset for each
    // fixture.
    bool WasReset() const { return !fs::exists(Spool() / "job.spl"); }

    void WriteWorkingPaperTable(InkSet inkSet) const {
        sandbox.Printer().Write(printer_data::kWorkingPaperTableName,
                                printer_data::PaperTableFile(MediaOf(inkSet)));
    }

    test::Sandbox sandbox;
};

TEST_F(StartUpReset, AFirstStartReturnsEverythingToTheFactorysState) {
    // Combination 0 without a working paper table makes the reset due. The keys hold values that
    // differ from the expected ones, so that each change can be seen.
    sandbox.WriteRegistry(0,
                          "DriverName=\"\"\n"
                          "[Software\\NORVA\\Quilset\\_Setting]\nMedia=9\n"
                          "[Software\\NORVA\\Quilset\\JobTable\\Job1]\nPages=3\n"
                          "[Software\\NORVA\\Quilset\\ColorManager]\nMediaCombo=4\n");
    sandbox.Printer().WriteStrings(6001, {"own profiles"});
    sandbox.Printer().WriteStrings(6201, {"own texts"});
    test::WriteText(SharedStrings("STR06001"), R"("shared profiles")");
    // Emptying the spool folder has to remove the link itself without following it, so the file it
    // leads to must survive.
    fs::create_directory_symlink(sandbox.Root() / "outside", Spool() / "link");
    test::WriteText(sandbox.Root() / "outside" / "precious", "keep");

    ResetSettingsAtStart();

    EXPECT_TRUE(fs::is_empty(Spool()));
    EXPECT_TRUE(fs::is_empty(sandbox.HostFolder() / "PreviewDir" / "1"));
    // Of the preview folders only 1 is emptied; the picture in 2 stays.
    EXPECT_TRUE(fs::exists(sandbox.HostFolder() / "PreviewDir" / "2" / "preview.tif"));
    EXPECT_TRUE(fs::exists(sandbox.Root() / "outside" / "precious"));
    EXPECT_FALSE(OpenRegistryKey(ModuleKeyPath("JobTable")));

    const RegistryKey settings{ModuleKeyPath("_Setting")};
    // Media goes from 9 back to 2. TonerSave and ColorIntent were not in the registry before, so
    // the reset also adds values to a settings key that exists.
    EXPECT_EQ(ReadRegistryDword(settings, "Media"), 2);
    EXPECT_EQ(ReadRegistryDword(settings, "TonerSave"), 0);
    EXPECT_EQ(ReadRegistryDword(settings, "ColorIntent"), 2);
    EXPECT_EQ(ReadRegistryDword({ModuleKeyPath("ColorManager")}, "MediaCombo"), 0);

    // The printer has both string files, but only 6001 had a shared copy before the reset, so only
    // that one is replaced with the printer's own.
    EXPECT_EQ(test::ReadText(SharedStrings("STR06001")),
              test::ReadText(PathOf("_res/STR/E/STR06001")));
    EXPECT_FALSE(fs::exists(SharedStrings("STR06201")));  // a shared copy is never created

    for (const auto& [factory, working] :
         {std::pair{printer_data::kFactoryMediaTableName, printer_data::kWorkingMediaTableName},
          {printer_data::kFactoryPaperTableName, printer_data::kWorkingPaperTableName}}) {
        // No working table was written by this test, so the reset has to create both as exact
        // copies of the factory's.
        EXPECT_EQ(test::ReadFile(PathOf(working)), test::ReadFile(PathOf(factory))) << working;
    }
}

TEST_F(StartUpReset, TouchesNothingThatIsAbsent) {
    sandbox.WriteRegistry(0, "DriverName=\"Office\"\n");
    ResetSettingsAtStart();
    // Without proof that the reset ran, the missing keys below would say nothing about it.
    ASSERT_TRUE(WasReset());
    EXPECT_FALSE(OpenRegistryKey(ModuleKeyPath("Office_Setting")));
    EXPECT_FALSE(OpenRegistryKey(ModuleKeyPath("ColorManager")));
}

TEST_F(StartUpReset, IsDueOnlyForAnUnreadableCombinationOrZeroWithAnotherRowCount) {
    // With combination 0 the row count of the working table decides: none or the alternate's is
    // due, the standard's is not. Combination 1 is not due even without a table. The quoted 0 is a
    // string and not a number, so it counts as unreadable and is due although the table matches.
    const struct {
        const char* registry;
        std::optional<InkSet> workingTable;
        bool due;
    } cases[] = {
        {"", std::nullopt, true},  // no registry at all
        {"[Software\\NORVA\\Quilset\\Printer]\nInkCombination=0\n", std::nullopt, true},
        {"[Software\\NORVA\\Quilset\\Printer]\nInkCombination=0\n", InkSet::kAlternate, true},
        {"[Software\\NORVA\\Quilset\\Printer]\nInkCombination=0\n", InkSet::kStandard, false},
        {"[Software\\NORVA\\Quilset\\Printer]\nInkCombination=1\n", std::nullopt, false},
        {"[Software\\NORVA\\Quilset\\Printer]\nInkCombination=\"0\"\n", InkSet::kStandard, true},
    };
    for (const auto& [registry, workingTable, due] : cases) {
        test::WriteText(sandbox.RegistryFile(), registry);
        // The table of the case before must go, or a case without one would be judged by it.
        fs::remove(PathOf(printer_data::kWorkingPaperTableName));
        if (workingTable) WriteWorkingPaperTable(*workingTable);
        EXPECT_EQ(IsResetDue(), due) << registry << (workingTable ? " with a table" : "");
    }
}

TEST_F(StartUpReset, SameRowCountsWithOtherContentsAreNoReason) {
    sandbox.WriteRegistry(0);
    test::Bytes changed = printer_data::PaperTableFile(MediaOf(InkSet::kStandard));
    // Flipping one bit of the last byte changes the contents but neither the file's length nor its
    // row count.
    changed.back() ^= 1;
    sandbox.Printer().Write(printer_data::kWorkingPaperTableName, changed);
    ResetSettingsAtStart();
    EXPECT_FALSE(WasReset());
    // The changed table must also survive as it is, not be replaced by the factory's.
    EXPECT_EQ(test::ReadFile(PathOf(printer_data::kWorkingPaperTableName)), changed);
}

}  // namespace
}  // namespace quilset
