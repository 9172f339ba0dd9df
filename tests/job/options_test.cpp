/*
 * Drives the back end's numbered options through SetOption and GetOption and checks where each
 * value ends up. A set value can reach the current option record, the saved record, the selector,
 * the auto turn width or the paper table, and the tests compare these places with each other.
 * Settings either act at once or wait in the saved record until RestoreOptions copies them over.
 * The last tests feed in values from the ends of the int range, where narrowing and adding one
 * matter.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <limits>
#include <string>

#include "job/module_fixture.h"
#include "printer_data/calibration_files.h"
#include "printer_data/printer_tables.h"
#include "settings/print_options.h"

namespace quilset {
namespace {

using printer_data::InkSet;
using printer_data::MediaOf;

class OptionsTest : public test::ModuleTest {
protected:
    OptionsTest() { EXPECT_EQ(Start(), Status::kOk); }

    PrintOptionRecord& Options() { return Current().tables.options; }
    PrintOptionRecord& Saved() { return Current().tables.savedOptions; }
    // bit_cast compiles only while the record is exactly 20 bytes and trivially copyable, so a
    // change of its size shows up here.
    std::array<int8_t, 20> Bytes(const PrintOptionRecord& record) {
        return std::bit_cast<std::array<int8_t, 20>>(record);
    }
    int32_t Selector(SelectorPart part) { return Current().Host().GetSelector(part); }
    Status Set(int32_t option, int32_t value, int32_t value2 = 0, void* record = nullptr) {
        return Back().SetOption(option, value, value2, record);
    }
    Status Get(int32_t option, int32_t* value, int32_t* value2, void* record = nullptr) {
        return Back().GetOption(option, value, value2, record);
    }
};

// 0x1281 does not fit a byte, and its low byte 0x81 is negative as int8. Comparing all 20 bytes
// also proves that no other place was touched. Options 3 and 12 share place 12.
TEST_F(OptionsTest, EachByteOptionKeepsTheLowByteOfItsValueInItsOwnPlace) {
    const std::pair<int32_t, size_t> cases[] = {
        {1, 0},   {3, 12},  {6, 6},   {8, 8},   {9, 9},   {11, 11}, {12, 12}, {13, 13},
        {14, 14}, {17, 15}, {19, 16}, {20, 17}, {21, 19}, {22, 3},  {23, 1},  {26, 18},
    };
    for (const auto& [option, place] : cases) {
        // Clears the byte of the case before, which would otherwise count as a stray write.
        Options() = {};
        EXPECT_EQ(Set(option, 0x1281), Status::kOk) << option;
        std::array<int8_t, 20> expected{};
        expected[place] = static_cast<int8_t>(0x81);
        EXPECT_EQ(Bytes(Options()), expected) << option;
    }
    Options() = {};
    // These numbers are accepted with kOk and change nothing in the record, so kOk alone does not
    // tell a caller that an option had an effect.
    for (const int32_t ignored : {2, 4, 5, 16, 25, 27, 300}) {
        EXPECT_EQ(Set(ignored, 1, 1), Status::kOk) << ignored;
    }
    EXPECT_EQ(Bytes(Options()), (std::array<int8_t, 20>{}));
}

TEST_F(OptionsTest, MediaAndSimulationChoicesAlsoReachTheSelectorAndTheJob) {
    EXPECT_EQ(Set(kOptionMedia, 0x10005), Status::kOk);
    EXPECT_EQ(Back().GetMediaIndex(), 5);  // taken as int16
    EXPECT_EQ(Options().mediaIndex, 5);
    // The selector counts media from one and takes the whole int: 0x10005 + 1 = 0x10006, while the
    // index keeps only the low 16 bits, 5.
    EXPECT_EQ(Selector(SelectorPart::kPrinter), 0x10006);
    EXPECT_EQ(Set(kOptionMedia, -1), Status::kOk);
    EXPECT_EQ(Back().GetMediaIndex(), -1);

    EXPECT_EQ(Set(kOptionRgbSimulation, 3), Status::kOk);
    EXPECT_EQ(Set(kOptionCmykSimulation, 4), Status::kOk);
    EXPECT_EQ(Options().rgbSimulation, 3);
    EXPECT_EQ(Selector(SelectorPart::kRgbSource), 3);
    EXPECT_EQ(Selector(SelectorPart::kCmykSource), 4);
}

TEST_F(OptionsTest, ARollWidthTurnsAutoTurnOnButNoWidthLeavesItAlone) {
    // The width is the second value; the 99 in the first shows up nowhere.
    EXPECT_EQ(Set(kOptionRollWidth, 99, 1728), Status::kOk);
    EXPECT_EQ(Options().autoTurn, 1);
    EXPECT_EQ(Back().GetAutoTurnWidth(), 1728);
    EXPECT_TRUE(Back().GetAutoTurn());
    // Turned off by hand, so that a width of 0 would be caught if it set the flag again. The width
    // itself is still stored as 0.
    Options().autoTurn = 0;
    EXPECT_EQ(Set(kOptionRollWidth, 99, 0), Status::kOk);
    EXPECT_EQ(Options().autoTurn, 0);
    EXPECT_EQ(Back().GetAutoTurnWidth(), 0);
}

TEST_F(OptionsTest, DefaultSettingsAppliedAtOnceGiveTheFirstMediaAndTheFirstChoices) {
    PrinterSettingRecord settings{};
    // A mark in a place that the defaults do not fill, to show that they leave it as it was.
    settings.values[17] = 55;
    EXPECT_EQ(Get(kOptionSettings, nullptr, nullptr, nullptr), Status::kFailed);
    // The defaults need the record only: a host may give no values.
    EXPECT_EQ(Get(kOptionSettings, nullptr, nullptr, &settings), Status::kOk);
    EXPECT_EQ(settings.values[kSettingPureBlack], 2);
    EXPECT_EQ(settings.values[17], 55);  // the host's own

    // A first value of 0 applies the record at once; the next test passes 1 to have it wait.
    EXPECT_EQ(Set(kOptionSettings, 0, 0, &settings), Status::kOk);
    // The last byte of the option record holds the kind of the chosen media, taken from the media
    // table and not from the settings.
    const int8_t media0Key = static_cast<int8_t>(MediaOf(InkSet::kStandard)[0].kind);
    //                               0  1  2  3  4  5  6  7  8  9 10 11 12 13 14 15 16 17 18 19
    const std::array<int8_t, 20> expected = {1, 1, 0, 0, 0, 0, 0, 0, 1, 0,
                                             1, 1, 0, 0, 0, 1, 0, 0, 1, media0Key};
    EXPECT_EQ(Bytes(Options()), expected);
    EXPECT_EQ(Back().GetMediaIndex(), 0);
    EXPECT_EQ(Selector(SelectorPart::kCmykSource), 1);
    EXPECT_EQ(Selector(SelectorPart::kRgbSource), 1);
    // Media index 0 plus one.
    EXPECT_EQ(Selector(SelectorPart::kPrinter), 1);
    EXPECT_EQ(Back().GetAutoTurnWidth(), 1);
}

TEST_F(OptionsTest, SettingsToApplyLaterWaitForTheRestore) {
    PrinterSettingRecord settings{};
    DefaultOptionValues(settings);
    // Settings count their choices from one and the option record from zero: media type 6 becomes
    // index 5, auto turn 4 becomes 3 and bidirectional 1 becomes 0.
    settings.values[kSettingMediaType] = 6;
    settings.values[kSettingAutoTurn] = 4;
    settings.values[kSettingBidirectional] = 1;
    // No setting here leads to 5, so the 0 found after the restore must have been written by it.
    Options().bidirectional = 5;
    const PrintOptionRecord before = Options();

    EXPECT_EQ(Set(kOptionSettings, 1, 0, &settings), Status::kOk);
    // Waiting settings leave every byte of the current record alone.
    EXPECT_EQ(Bytes(Options()), Bytes(before));
    EXPECT_EQ(Saved().mediaIndex, 5);
    EXPECT_EQ(Saved().mediaKey, static_cast<int8_t>(MediaOf(InkSet::kStandard)[5].kind));
    // The auto turn width does not wait with the rest: choice 4 already gives 1728 before the
    // restore.
    EXPECT_EQ(Back().GetAutoTurnWidth(), 1728);  // at once

    // The restore also passes the media on, so the index and the selector (5 + 1 = 6) follow the
    // record.
    Back().RestoreOptions();
    EXPECT_EQ(Back().GetMediaIndex(), 5);
    EXPECT_EQ(Selector(SelectorPart::kPrinter), 6);
    EXPECT_EQ(Options().bidirectional, 0);
    EXPECT_EQ(Options().autoTurn, 3);
    EXPECT_EQ(Options().rasterFlags, 1);
}

TEST_F(OptionsTest, SavedChoicesComeBackExceptTheBidirectionalOneAndThePaperSource) {
    for (const auto& [option, value] : {std::pair{kOptionPaperSource, 2},
                                        {kOptionMedia, 3},
                                        {kOptionSpare9, 9},
                                        {kOptionPureBlack, 3},
                                        {kOptionBidirectional, 1},
                                        {kOptionColorIntent, 2}}) {
        ASSERT_EQ(Set(option, value), Status::kOk);
    }
    Back().SaveOptions();
    // Without this the old choices would still be in place, and a restore that did nothing would
    // pass.
    Options() = {};
    Back().RestoreOptions();
    EXPECT_EQ(Options().paperSource, 0);
    EXPECT_EQ(Options().mediaIndex, 3);
    EXPECT_EQ(Options().spare9, 9);
    EXPECT_EQ(Options().pureBlack, 3);
    EXPECT_EQ(Options().bidirectional, 0);  // deliberately not saved
    EXPECT_EQ(Options().colorIntent, 2);
    EXPECT_EQ(Back().GetMediaIndex(), 3);
}

TEST_F(OptionsTest, TheSavedMediaNamesItsFactorsAndKeysUnlessTheTableLacksIt) {
    // Both queries answer for the saved media, so the test sets the saved record and leaves the
    // current one alone.
    Saved().mediaIndex = 9;
    const auto& media = MediaOf(InkSet::kStandard)[9];
    int32_t value = 0;
    int32_t value2 = 0;
    EXPECT_EQ(Get(kOptionMediaFactors, &value, &value2), Status::kOk);
    // The factors are the media's resolutions in units of 360, so a resolution of 720 would give
    // 2.
    EXPECT_EQ(std::pair(value, value2), std::pair(media.hRes / 360, media.vRes / 360));
    EXPECT_EQ(Get(kOptionMediaKeys, &value, &value2), Status::kOk);
    EXPECT_EQ(std::pair(value, value2), std::pair(media.separationKey, int32_t{'p'}));

    for (const int8_t outside : {int8_t{-1}, int8_t{20}}) {
        Saved().mediaIndex = outside;
        // 77 is a mark: a refused query must leave both of the caller's values as they were.
        value = value2 = 77;
        EXPECT_EQ(Get(kOptionMediaFactors, &value, &value2), Status::kFailed);
        EXPECT_EQ(Get(kOptionMediaKeys, &value, &value2), Status::kFailed);
        EXPECT_EQ(std::pair(value, value2), std::pair(77, 77));
    }

    // A settings record that names such a media keeps the saved media key.
    PrinterSettingRecord settings{};
    DefaultOptionValues(settings);
    // Media type 0 becomes index -1, which has no row to take a key from. The index is stored all
    // the same, so afterwards the saved index and key no longer belong together.
    settings.values[kSettingMediaType] = 0;
    Saved().mediaKey = 42;
    EXPECT_EQ(Set(kOptionSettings, 1, 0, &settings), Status::kOk);
    EXPECT_EQ(Saved().mediaIndex, -1);
    EXPECT_EQ(Saved().mediaKey, 42);
}

TEST_F(OptionsTest, PaperValuesGoThroughTheRecordsInt16) {
    int16_t paper = 33;
    // The first value is the table row, the second the field, and the record points to a single
    // int16. A query reads row and field through its two pointers, so there they are input.
    EXPECT_EQ(Set(kOptionPaperValue, 4, kPaperFeedAdjustment, &paper), Status::kOk);
    int32_t row = 4;
    int32_t field = kPaperFeedAdjustment;
    int16_t readBack = 0;
    EXPECT_EQ(Get(kOptionPaperValue, &row, &field, &readBack), Status::kOk);
    EXPECT_EQ(readBack, 33);
    EXPECT_EQ(Get(kOptionFactoryPaperValue, &row, &field, &readBack), Status::kOk);
    // The factory value is kept apart and is still 0 after 33 was set for the same row and field.
    EXPECT_EQ(readBack, 0);

    field = 15;  // the record's last value is no field of the table
    EXPECT_EQ(Get(kOptionPaperValue, &row, &field, &readBack), Status::kFailed);
    EXPECT_EQ(Get(kOptionFactoryPaperValue, &row, &field, &readBack), Status::kFailed);
    // Row 20 is refused although field 0 and the record are good; the next call has a good row but
    // no record.
    EXPECT_EQ(Set(kOptionPaperValue, 20, 0, &paper), Status::kFailed);
    EXPECT_EQ(Set(kOptionPaperValue, 4, 0, nullptr), Status::kFailed);
}

TEST_F(OptionsTest, QueriesAnswerOnlyWhatTheyKnow) {
    Options().bidirectional = -2;
    Options().mediaIndex = 7;
    Options().mediaKey = -3;
    int32_t value = 77;
    int32_t value2 = 77;
    // A number with nothing to report still gives kOk and leaves both values alone, so the caller
    // has to set them beforehand.
    EXPECT_EQ(Get(2, &value, &value2), Status::kOk);
    EXPECT_EQ(std::pair(value, value2), std::pair(77, 77));
    EXPECT_EQ(Get(kOptionBidirectional, &value, &value2), Status::kOk);
    // The byte is sign-extended, so -2 stays -2, and this query also sets the second value to 0.
    EXPECT_EQ(std::pair(value, value2), std::pair(-2, 0));
    // The query before wrote 0 here, so the mark is set again to show that the media query leaves
    // the second value alone.
    value2 = 77;
    EXPECT_EQ(Get(kOptionMedia, &value, &value2), Status::kOk);
    EXPECT_EQ(std::pair(value, value2), std::pair(7, 77));
    EXPECT_EQ(Get(kOptionMediaKey, &value, &value2), Status::kOk);
    EXPECT_EQ(value, -3);
    // The first pointer is required; a null one is refused.
    EXPECT_EQ(Get(kOptionMedia, nullptr, &value2), Status::kFailed);
    // Those that answer in one value need no second.
    value = 77;
    EXPECT_EQ(Get(kOptionMedia, &value, nullptr), Status::kOk);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(Get(kOptionMediaKey, &value, nullptr), Status::kOk);
    EXPECT_EQ(value, -3);
}

TEST_F(OptionsTest, AMediaTypeNameSelectsAMediaThroughTheMediaOption) {
    Options().mediaKey = static_cast<int8_t>(MediaOf(InkSet::kStandard)[8].kind);  // glossy
    // The name leads to index 8 and goes through the media option, so the selector moves too, to 8
    // + 1 = 9. A name that is not found returns false and leaves the index at 8.
    EXPECT_TRUE(Back().SelectMediaByName(printer_data::MediaTypeName(InkSet::kStandard, 8)));
    EXPECT_EQ(Back().GetMediaIndex(), 8);
    EXPECT_EQ(Selector(SelectorPart::kPrinter), 9);
    EXPECT_FALSE(Back().SelectMediaByName("Glossy"));
    EXPECT_EQ(Back().GetMediaIndex(), 8);
}

// Values at the ends of the host's int range, and where its narrower fields wrap.
constexpr int32_t kExtremes[] = {std::numeric_limits<int32_t>::min(),
                                 std::numeric_limits<int32_t>::min() + 1,
                                 -65536,
                                 -32769,
                                 -1,
                                 0,
                                 1,
                                 255,
                                 32768,
                                 std::numeric_limits<int32_t>::max() - 1,
                                 std::numeric_limits<int32_t>::max()};

// Tries the option numbers in and around the known ranges with every pair of extremes. Only the
// returned status is checked, not the effect, and the state is not reset between calls, so each
// call also meets whatever the earlier ones left behind.
TEST_F(OptionsTest, EveryValueOfEveryOptionHasADefinedResult) {
    // A measurement file that is accepted, and then has nothing to calibrate.
    std::string measurements = (sandbox.Root() / "measurements.txt").string();
    test::WriteText(measurements, "# NORVA VantrelOsmindaret\n");
    std::vector<int32_t> options;
    for (int32_t option = 0; option <= 30; ++option) options.push_back(option);
    for (int32_t option = 255; option <= 263; ++option) options.push_back(option);
    options.insert(options.end(), {511, 512, 513, std::numeric_limits<int32_t>::min(),
                                   std::numeric_limits<int32_t>::max()});
    for (const int32_t option : options) {
        // The value of option 15 is a file descriptor: only those that cannot be open are tried.
        for (const int32_t value : kExtremes) {
            // Of the extremes this leaves out 0, 1, 255 and 32768, for the set and the query
            // alike; the negative values and the two largest remain.
            if (option == kOptionSendFile && value >= 0 && value < 65536) continue;
            for (const int32_t value2 : kExtremes) {
                SCOPED_TRACE(testing::Message() << option << " " << value << " " << value2);
                PrinterSettingRecord settings{};
                // The cast wraps, so the settings too meet the ends of their range: 32768 becomes
                // -32768, -32769 becomes 32767 and -65536 becomes 0.
                for (int16_t& place : settings.values) place = static_cast<int16_t>(value2);
                int16_t paper = static_cast<int16_t>(value);
                // SetOption gets a bare void* and cannot check its type, so each option must be
                // given the kind of record it reads: the settings, a path, or for the others one
                // int16.
                void* record = option == kOptionSettings ? static_cast<void*>(&settings)
                               : option == kOptionCalibrate
                                   ? static_cast<void*>(measurements.data())
                                   : &paper;
                const Status set = Set(option, value, value2, record);
                // Status 1 is allowed because the calibration option returns it for input it does
                // not accept.
                EXPECT_TRUE(set == Status::kOk || set == Status::kFailed ||
                            set == static_cast<Status>(1))
                    << static_cast<int32_t>(set);
                // A query may write through its pointers, so it gets copies and the loop values
                // stay as they are.
                int32_t asked = value;
                int32_t asked2 = value2;
                const Status got = Get(option, &asked, &asked2, record);
                // The printer status query may return any status, so for that option only getting
                // through the call counts.
                EXPECT_TRUE(got == Status::kOk || got == Status::kFailed ||
                            option == kOptionPrinterStatus)
                    << static_cast<int32_t>(got);
            }
        }
    }
}

TEST_F(OptionsTest, AValueWhoseNextMediaNumberDoesNotFitAnIntIsRefused) {
    ASSERT_EQ(Set(kOptionMedia, 3), Status::kOk);
    // The selector needs the value plus one, which would overflow here. The refusal comes before
    // anything is stored, so index, record and selector all still hold media 3.
    EXPECT_EQ(Set(kOptionMedia, std::numeric_limits<int32_t>::max()), Status::kFailed);
    EXPECT_EQ(Back().GetMediaIndex(), 3);
    EXPECT_EQ(Options().mediaIndex, 3);
    EXPECT_EQ(Selector(SelectorPart::kPrinter), 4);
    // The largest value that passes: adding one gives exactly the int maximum.
    EXPECT_EQ(Set(kOptionMedia, std::numeric_limits<int32_t>::max() - 1), Status::kOk);
    EXPECT_EQ(Selector(SelectorPart::kPrinter), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(Set(kOptionMedia, std::numeric_limits<int32_t>::min()), Status::kOk);
    EXPECT_EQ(Back().GetMediaIndex(), 0);  // its low 16 bits
    // The selector gets the whole value plus one, although the index made from the same value is
    // 0.
    EXPECT_EQ(Selector(SelectorPart::kPrinter), std::numeric_limits<int32_t>::min() + 1);
}

TEST_F(OptionsTest, MediaNumbersAndListPlacesBeyondTheIntRangeNameNothing) {
    const std::string sample =
        sandbox.Printer().PathOf(printer_data::kSampleMeasurementName).string();
    // Media numbers start at one, so 0 is refused like the negative ones. The lowest int matters
    // because taking one from it to get an index would overflow.
    for (const int32_t mediaNumber :
         {std::numeric_limits<int32_t>::min(), -1, 0, std::numeric_limits<int32_t>::max()}) {
        EXPECT_EQ(Set(kOptionCalibrate, mediaNumber, 0, const_cast<char*>(sample.c_str())),
                  Status::kFailed)
            << mediaNumber;
    }
    // List places start at zero, so -1 is the nearest one outside.
    for (const int32_t index :
         {std::numeric_limits<int32_t>::min(), -1, std::numeric_limits<int32_t>::max()}) {
        EXPECT_EQ(Set(kOptionSendCommandFiles, index), Status::kFailed) << index;
    }
}

}  // namespace
}  // namespace quilset
