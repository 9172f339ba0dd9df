/*
 * Runs the media and paper tables and the engine description through loading, lookup, editing and
 * saving against a sample printer in a sandbox. The fixture installs that printer and selects
 * combination 0, then each test adds, damages or removes files under the printer's folder and
 * looks at what the code under test answers. Expected row counts and paper values are taken from
 * the printer_data rows, so they follow the sample data when it changes.
 */
#include "settings/printer_tables.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "printer_data/printer_tables.h"
#include "services/data_files.h"
#include "services/ink_combination.h"
#include "services/paths.h"
#include "settings/engine_description.h"
#include "support/sandbox.h"

namespace quilset {
namespace {

namespace fs = std::filesystem;
using printer_data::InkSet;
using printer_data::MediaOf;

class PrinterTablesTest : public testing::Test {
protected:
    // The path prefix and the stored ink combination are set through free functions and do not
    // belong to the fixture, so both are set again for each test. Otherwise a test would start
    // with what the one before it left behind.
    PrinterTablesTest() {
        sandbox.InstallSamplePrinter();
        sandbox.WriteRegistry(0);
        SetPathPrefix(sandbox.Printer().Prefix());
        StoreInkCombination(0);
    }

    fs::path PathOf(std::string_view name) const { return sandbox.Printer().PathOf(name); }
    void Write(std::string_view name, const test::Bytes& bytes) const {
        sandbox.Printer().Write(name, bytes);
    }

    test::Sandbox sandbox;
    PrinterTables tables;
};

// A media table whose count claims one row more than it holds, or a negative count.
test::Bytes Damaged(test::Bytes table, int16_t rowCount) {
    // The row count is the first two bytes of the table, low byte first, read as a signed number:
    // -1 is stored as FF FF. The rows after it stay as they are, and since the table is taken by
    // value the caller's copy does too.
    table[0] = static_cast<uint8_t>(rowCount);
    table[1] = static_cast<uint8_t>(rowCount >> 8);
    return table;
}

TEST_F(PrinterTablesTest, TheWorkingTablesComeFirstAndTheFactorysServeInPlaceOfUnusableOnes) {
    const auto standard = MediaOf(InkSet::kStandard);
    const auto alternate = MediaOf(InkSet::kAlternate);
    const test::Bytes working = printer_data::MediaTableFile(alternate);
    const auto rows = static_cast<int16_t>(alternate.size());
    const struct {
        const char* what;
        std::optional<test::Bytes> workingFile;
        size_t expectedRows;
    } cases[] = {
        {"no working file", std::nullopt, standard.size()},
        {"a working file", working, alternate.size()},
        {"one row short", Damaged(working, static_cast<int16_t>(rows + 1)), standard.size()},
        {"a negative count", Damaged(working, -1), standard.size()},
        {"an empty file", test::Bytes{}, standard.size()},
    };
    for (const auto& [what, workingFile, expectedRows] : cases) {
        // Each case starts without a working file and with a fresh PrinterTables, so neither a
        // file nor rows from the case before can answer for this one.
        fs::remove(PathOf(printer_data::kWorkingMediaTableName));
        if (workingFile) Write(printer_data::kWorkingMediaTableName, *workingFile);
        PrinterTables loaded;
        ASSERT_EQ(loaded.LoadPrinterTables(), Status::kOk) << what;
        // The last expected row exists and the one after it does not, which pins the row count
        // exactly. The count is also what tells the two tables apart here, so the standard and
        // alternate sets must differ in size for this check to mean anything.
        EXPECT_NE(loaded.GetMediaRow(static_cast<int32_t>(expectedRows) - 1), nullptr) << what;
        EXPECT_EQ(loaded.GetMediaRow(static_cast<int32_t>(expectedRows)), nullptr) << what;
    }

    // Only the media table was given a working file in this test, so without the factory's paper
    // table there is nothing to load paper values from.
    fs::remove(PathOf(printer_data::kFactoryPaperTableName));
    EXPECT_EQ(tables.LoadPrinterTables(), Status::kUnavailable);
}

TEST_F(PrinterTablesTest, SavingWritesTheTablesAsTheWorkingFiles) {
    ASSERT_EQ(tables.LoadPrinterTables(), Status::kOk);
    EXPECT_EQ(tables.SetPaperValue(2, kPaperThickness, 12), Status::kOk);
    tables.SavePrinterTables();

    // Only a paper value was changed, so the saved media table must equal the factory's byte for
    // byte.
    EXPECT_EQ(test::ReadFile(PathOf(printer_data::kWorkingMediaTableName)),
              test::ReadFile(PathOf(printer_data::kFactoryMediaTableName)));
    // A second object has no memory of the edit, so the 12 can only have come through the saved
    // file.
    PrinterTables reloaded;
    ASSERT_EQ(reloaded.LoadPrinterTables(), Status::kOk);
    int16_t value = 0;
    EXPECT_EQ(reloaded.GetPaperValue(2, kPaperThickness, value), Status::kOk);
    EXPECT_EQ(value, 12);
}

TEST_F(PrinterTablesTest, PaperValuesExistForEachRowAndFifteenFields) {
    ASSERT_EQ(tables.LoadPrinterTables(), Status::kOk);
    const auto rows = static_cast<int32_t>(MediaOf(InkSet::kStandard).size());
    int16_t value = 77;
    // Each pair has one index just outside its range and the other one valid, so each check has to
    // refuse on its own: field 15, the row equal to the row count, and -1 for either.
    for (const auto& [row, field] : {std::pair{0, 15}, {rows, 0}, {-1, 0}, {0, -1}}) {
        EXPECT_EQ(tables.GetPaperValue(row, field, value), Status::kFailed) << row << "," << field;
        EXPECT_EQ(tables.SetPaperValue(row, field, 1), Status::kFailed) << row << "," << field;
        EXPECT_EQ(FactoryPaperValue(row, field, value), Status::kFailed) << row << "," << field;
    }
    // The failed reads must leave the output argument alone, so it still holds the value it
    // started with.
    EXPECT_EQ(value, 77);
    EXPECT_EQ(tables.GetPaperValue(rows - 1, kPaperSuction, value), Status::kOk);
    EXPECT_EQ(value, MediaOf(InkSet::kStandard).back().suction);
}

TEST_F(PrinterTablesTest, TheFactoryValueComesFromTheFileOfTheInkCombinationInTheRegistry) {
    const int32_t lastAlternateRow = static_cast<int32_t>(MediaOf(InkSet::kAlternate).size()) - 1;
    const int16_t alternateThickness =
        static_cast<int16_t>(MediaOf(InkSet::kAlternate).back().thickness);
    int16_t value = 0;
    for (const int32_t combination : {10, 1}) {  // deliberately, 10 reads the alternate file too
        // Only the registry changes here. The combination stored by the fixture stays 0, so the
        // alternate thickness shows that the registry is read anew at each call.
        sandbox.WriteRegistry(combination);
        EXPECT_EQ(FactoryPaperValue(lastAlternateRow, kPaperThickness, value), Status::kOk);
        EXPECT_EQ(value, alternateThickness) << combination;
    }
    sandbox.WriteRegistry(0);
    EXPECT_EQ(FactoryPaperValue(0, kPaperThickness, value), Status::kOk);
    EXPECT_EQ(value, MediaOf(InkSet::kStandard).front().thickness);

    // A missing file is reported as kUnavailable, apart from the kFailed that a bad row or field
    // gives.
    fs::remove(PathOf(printer_data::kFactoryPaperTableName));
    EXPECT_EQ(FactoryPaperValue(0, kPaperThickness, value), Status::kUnavailable);
}

TEST_F(PrinterTablesTest, AMediaTypeNameFindsTheFirstRowOfTheCurrentKindFromItsOwnRow) {
    ASSERT_EQ(tables.LoadPrinterTables(), Status::kOk);
    // The row is dereferenced unchecked, so it must be one that the loaded table holds.
    const auto kindOf = [&](int32_t row) { return tables.GetMediaRow(row)->mediaKey; };
    const auto name = [](size_t row) {
        return printer_data::MediaTypeName(InkSet::kStandard, row);
    };

    // The search starts at the row that bears the name and takes the first row whose key equals
    // this option. Row 5 matches at once, while a start at row 0 passes over rows 0 to 3 and stops
    // at 4.
    tables.options.mediaKey = static_cast<int8_t>(kindOf(5));  // matte
    EXPECT_EQ(tables.FindMediaByName(name(5)), 5);
    EXPECT_EQ(tables.FindMediaByName(name(0)), 4);  // the first matte row from row 0 on
    // This name belongs to no row, yet the answer is the same as for a search from row 0.
    EXPECT_EQ(tables.FindMediaByName("B99 no such media"), 4);
    EXPECT_EQ(tables.FindMediaByName(name(7)), std::nullopt);  // no matte row from row 7 on
    EXPECT_EQ(tables.FindMediaByName("Matte"), std::nullopt);  // not a name of the printer's
}

TEST_F(PrinterTablesTest, MediaRowKeysComeFromTheWorkingFileOnDisk) {
    // The factory's table is installed at this point, but it does not stand in for the missing
    // working file as it does in LoadPrinterTables().
    EXPECT_EQ(ReadMediaRowKeys(0), std::nullopt);
    Write(printer_data::kWorkingMediaTableName,
          printer_data::MediaTableFile(MediaOf(InkSet::kAlternate)));
    const auto keys = ReadMediaRowKeys(2);
    ASSERT_TRUE(keys);
    EXPECT_EQ(keys->separationKey, MediaOf(InkSet::kAlternate)[2].separationKey);
    EXPECT_EQ(keys->printMode, printer_data::kPrintMode);
    EXPECT_EQ(ReadMediaRowKeys(static_cast<int32_t>(MediaOf(InkSet::kAlternate).size())),
              std::nullopt);
}

TEST_F(PrinterTablesTest, RollWidthsFollowTheLengthOfTheAutoTurnList) {
    // Widths are in points of 1/72 inch, so 1728 is 24 inches and the 1584 below is 22 inches. An
    // index outside the list gives 0.
    EXPECT_EQ(RollWidthPoints(3), 1728);
    EXPECT_EQ(RollWidthPoints(0), 1);
    EXPECT_EQ(RollWidthPoints(15), 0);
    EXPECT_EQ(RollWidthPoints(-1), 0);

    // All entries have the same text, so only their number can change the answer: index 3 gives
    // 1584 with 13 entries and 0 with 12. A list that cannot be read gives -1 instead.
    sandbox.Printer().WriteOptionList(2112, std::vector<std::string>(13, "width"));
    EXPECT_EQ(RollWidthPoints(3), 1584);
    sandbox.Printer().WriteOptionList(2112, std::vector<std::string>(12, "width"));
    EXPECT_EQ(RollWidthPoints(3), 0);
    fs::remove_all(PathOf("_res"));
    EXPECT_EQ(RollWidthPoints(3), -1);
}

TEST_F(PrinterTablesTest, TheEngineDescriptionIsReadWholeOrNotAtAll) {
    const FileContents file = LoadDataFile(DataFile::kEngineDescription);
    const auto engine = ParseEngineDescription(file);
    ASSERT_TRUE(engine);
    const printer_data::EngineDescription sample;
    // Both widths describe the same 44 inches, first in points (44 * 72 = 3168) and then in dots
    // at the host's resolution.
    EXPECT_EQ(engine->maxMediaWidth, 44 * 72);
    EXPECT_EQ(engine->rasterWidth, 44 * printer_data::kHostResolution);
    EXPECT_EQ(engine->bandHeight, sample.bandHeight);
    EXPECT_EQ(engine->trayCount, sample.trayCount);
    EXPECT_EQ(engine->planeCount, sample.planeCount);
    EXPECT_EQ(engine->deviceVariant, sample.deviceVariant);
    EXPECT_EQ(engine->overWidePlacement, sample.placement);
    EXPECT_EQ(engine->bottomMargin, sample.margin);

    // One byte less than the full size must give no description at all, not one with its last
    // fields unset. The successful parse above ensures that the file is long enough for this cut.
    EXPECT_FALSE(ParseEngineDescription(ByteSpan(file).first(EngineDescription::kFileSize - 1)));
}

}  // namespace
}  // namespace quilset
