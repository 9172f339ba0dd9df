/*
 * Follows a calibration from its arithmetic up to the file it writes. The first tests feed number
 * parsing, integer fits, the spline and the correction tables with small inputs whose results can
 * be worked out by hand; the next ones give short texts to the parsers of the reference files. The
 * fixture tests then run whole calibrations in a sandbox with a sample printer and compare the
 * calibration file with the template it is made from. The last test covers the command files,
 * which are handed to a sender one after the other.
 */
#include "calibration/calibration.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include <unistd.h>

#include "calibration/calibration_fixture.h"
#include "calibration/correction.h"
#include "calibration/reference_files.h"
#include "common/calibration_file.h"
#include "printer_data/calibration_files.h"
#include "printer_data/sample_media.h"
#include "support/sandbox.h"

namespace quilset {
namespace {

namespace fs = std::filesystem;
using printer_data::InkSet;

// With two places the result is in hundredths, rounded to the nearest with halves going away from
// zero: 12.345 becomes 1235, 12.344 becomes 1234 and 0.005 becomes 1. The exponent is applied
// before the rounding, so 1234e-3 is 1.234 and gives 123.
TEST(CalibrationNumbers, FixedPointReadsAsTheMeasuringToolWrites) {
    const std::pair<std::string_view, int32_t> cases[] = {
        {"12.345", 1235}, {"12.344", 1234}, {"-0.5", -50},      {"7", 700},    {"1.2e1", 1200},
        {"1234e-3", 123}, {"12.3", 1230},   {"5.21e+01", 5210}, {"+3.5", 350}, {"0.005", 1},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ParseFixedPoint(text, 2), expected) << text;
}

// The value wraps at 64 bits, and an exponent of any size is done with at once, however many
// places it asks for.
TEST(CalibrationNumbers, AHugeExponentEndsAtOnceWithTheWrappedValue) {
    // Two places turn 1e17 into 10^19, which no longer fits a signed 64-bit number; its low 32
    // bits, read as signed, are -1981284352. 1e62 becomes 10^64, which is a multiple of 2^64 and
    // so leaves 0.
    const std::pair<std::string_view, int32_t> cases[] = {
        {"1e2147483647", 0},  {"1.5e2000000000", 0}, {"1e-2147483648", 0},
        {"7e-2000000000", 0}, {"1e17", -1981284352}, {"1e62", 0},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ParseFixedPoint(text, 2), expected) << text;
}

// The scanner moves the position past each token it returns and gives an empty token at the end of
// the line, which is what ends the loop. Letters, the star and the semicolon are skipped, but the
// sign of -3.25 belongs to its number.
TEST(CalibrationNumbers, AMeasurementLineGivesItsNumbersOnly) {
    const std::string_view line = "L* 52.10 a -3.25 b 7 ; 9";
    size_t position = 0;
    std::vector<int32_t> numbers;
    for (auto token = ScanNumberToken(line, position); !token.empty();
         token = ScanNumberToken(line, position)) {
        numbers.push_back(ParseFixedPoint(token, 2));
    }
    EXPECT_EQ(numbers, (std::vector<int32_t>{5210, -325, 700, 900}));
}

// The fit of rows x columns given row by row, right-hand side last; its rank and solution.
std::pair<int32_t, std::vector<int64_t>> Solve(const std::vector<std::vector<int64_t>>& system) {
    // The width of the first row sets the number of unknowns, so the system must have a row and
    // its rows must be equally long.
    const auto columns = static_cast<int32_t>(system.front().size()) - 1;
    LeastSquaresFit fit;
    EXPECT_EQ(CreateLeastSquaresFit(fit, columns, static_cast<int32_t>(system.size())),
              EngineStatus::kOk);
    // The fit stores its numbers by column, so the rows are turned here. The loop runs up to and
    // including the column count, because the right-hand side lies behind the last unknown.
    for (int32_t column = 0; column <= columns; ++column) {
        for (size_t row = 0; row < system.size(); ++row) {
            fit.Column(column)[row] = system[row][column];
        }
    }
    const int32_t rank = SolveLeastSquares(fit);
    return {rank, std::vector<int64_t>(fit.solution.begin(), fit.solution.end())};
}

TEST(CalibrationNumbers, TheIntegerFitsStayExactInSixtyFourBits) {
    for (const auto& [value, root] :
         std::vector<std::pair<int64_t, int64_t>>{{0, 0},
                                                  {1, 1},
                                                  {15, 3},
                                                  {16, 4},
                                                  {1'000'000, 1000},
                                                  {int64_t{1} << 62, int64_t{1} << 31}}) {
        // The root is rounded down, so 15 gives 3. The last pair would not fit 32 bits, neither as
        // value nor as root.
        EXPECT_EQ(IntSqrt(value), root) << value;
    }
    EXPECT_EQ(IntPower(10, 0), 1);
    EXPECT_EQ(IntPower(10, 3), 1000);
    // A negative exponent gives 1, the same as exponent 0, and not a fraction rounded to 0.
    EXPECT_EQ(IntPower(10, -2), 1);
    // The product ends with the shorter vector: 1 * 4 + 2 * 5 = 14, and the 3 has no partner.
    EXPECT_EQ(DotProduct(std::vector<int64_t>{1, 2, 3}, std::vector<int64_t>{4, 5}), 14);

    // Fifteen perfect patches: levels in thousandths, matched amounts in tenths.
    std::vector<std::vector<int64_t>> patches;
    // Levels 13, 26 and so on to 195 make fifteen rows. Level 13 gives 130 against 13000, and the
    // quotient is 100 in each row, so the fit must return exactly that.
    for (int level = 13; level <= 195; level += 13) patches.push_back({level * 10, level * 1000});
    EXPECT_EQ(Solve(patches), std::pair(1, std::vector<int64_t>{100}));
    // A column of zeros has no pivot: the rank is 0 and the unknown stays 0, with no division
    // tried.
    EXPECT_EQ(Solve({{0, 5}, {0, 5}}), std::pair(0, std::vector<int64_t>{0}));
}

// A small system whose solution is known: the reflections come out exact, the column of zeros
// moves behind the others and stays unsolved, and the residual row is left over.
TEST(CalibrationNumbers, LeastSquaresSolvesASmallKnownSystem) {
    // Row by row, 5000 / 1000 is 5 and -6000 / 2000 is -3. The 9 in the last row belongs to no
    // unknown and must not disturb either.
    EXPECT_EQ(Solve({{1000, 0, 5000}, {0, 2000, -6000}, {0, 0, 9}}),
              std::pair(2, std::vector<int64_t>{5, -3}));
    // The solution comes back in the caller's order: the middle unknown, whose column was moved to
    // the back, is 0 at its old place, between the two threes.
    EXPECT_EQ(Solve({{1000, 0, 0, 3000}, {0, 0, 500, 1500}, {0, 0, 0, 7}, {0, 0, 0, 0}}),
              std::pair(2, std::vector<int64_t>{3, 0, 3}));
    // The same system with negative pivots, so that a sign lost in a reflection would show.
    EXPECT_EQ(Solve({{-1000, 0, 0, 3000}, {0, 0, -500, 1500}, {0, 0, 0, 7}, {0, 0, 0, 0}}),
              std::pair(2, std::vector<int64_t>{-3, 0, -3}));
}

// The knots are unevenly spaced on purpose, with 0 and 1 side by side and 125 between the last
// two. Two knots are refused, and so are the 33 of the last line.
TEST(CalibrationNumbers, TheSplinePassesThroughItsKnots) {
    CubicSpline spline;
    const std::vector<float> xs = {0, 1, 60, 130, 255};
    const std::vector<float> ys = {0, 1, 80, 150, 255};
    ASSERT_TRUE(PrepareCubicSpline(spline, xs, ys));
    for (size_t i = 0; i < xs.size(); ++i)
        EXPECT_NEAR(EvaluateCubicSpline(spline, xs[i]), ys[i], 1e-3);
    EXPECT_FALSE(PrepareCubicSpline(spline, std::vector<float>{0, 1}, std::vector<float>{0, 1}));
    EXPECT_FALSE(PrepareCubicSpline(spline, std::vector<float>(33, 0), std::vector<float>(33, 0)));
}

// A set of one ink whose reference measures ten hundredths an amount.
PatchSet OneInkSet(int32_t mode, std::vector<int32_t> levels, std::vector<int32_t> measured) {
    // The ramp makes measured values easy to read: a measurement of 800 is what amount 80 gives on
    // the reference. The ramp must be allocated before the loop fills it.
    PatchSet set{.mode = mode, .patchCount = static_cast<int32_t>(levels.size())};
    set.patchLevels = std::move(levels);
    set.slotIds = {0};
    set.slotMultipliers = {100};
    EXPECT_TRUE(set.ramp.Allocate(kRampLength) && set.measured.Assign(measured));
    for (int32_t amount = 0; amount < kRampLength; ++amount) set.ramp[amount] = amount * 10;
    return set;
}

// Runs the computation for one set and takes a copy of the first table in the callback. The result
// is empty when the status is not kOk, and also when no table was handed over, so a test that
// expects a table notices both.
std::optional<CorrectionTable> TableOf(PatchSet set) {
    std::vector<PatchSet> sets;
    sets.push_back(std::move(set));
    std::optional<CorrectionTable> written;
    const EngineStatus status = ComputeCorrectionTables(
        sets, 1, 1, [&](int32_t, std::span<const CorrectionTable> tables) { written = tables[0]; });
    if (status != EngineStatus::kOk) return std::nullopt;
    return written;
}

// Mode 1 fits a straight line through zero, mode 2 a spline through the patches. For the line, 100
// / 80 gives a factor of 1.25, so 80 becomes 100, while 255 would become about 319 and is held at
// 255.
TEST(CorrectionTables, FitsAndTheirLimits) {
    // Printed at 100, measured as 80 prints: 80 must become 100.
    const auto line = TableOf(OneInkSet(1, {100}, {800}));
    ASSERT_TRUE(line);
    EXPECT_EQ((*line)[80], 100);
    EXPECT_EQ((*line)[255], 255);
    EXPECT_EQ((*line)[0], 0);

    // A match beyond 20% of its level counts as 20% off.
    EXPECT_EQ(TableOf(OneInkSet(1, {100}, {1300}))->at(120), 100);
    // A measurement of 1300 matches amount 130, which is 30% above level 100 and is taken as 120;
    // one of 100 matches amount 10 and is taken as 80. In both cases the limited amount must lead
    // back to 100.
    EXPECT_EQ(TableOf(OneInkSet(1, {100}, {100}))->at(80), 100);

    // The measurements match amounts 50, 100 and 150, and the curve must turn these back into the
    // printed levels. It may not fall anywhere, or more ink asked for would print as less.
    const auto curve = TableOf(OneInkSet(2, {60, 120, 180}, {500, 1000, 1500}));
    ASSERT_TRUE(curve);
    EXPECT_EQ((*curve)[50], 60);
    EXPECT_EQ((*curve)[100], 120);
    EXPECT_EQ((*curve)[150], 180);
    EXPECT_TRUE(std::ranges::is_sorted(*curve));

    // Measurements that no reference comes near, a fit without a divisor, too many knots.
    EXPECT_FALSE(TableOf(OneInkSet(1, {100}, {20000})));
    EXPECT_FALSE(TableOf(OneInkSet(1, {0}, {0})));
    // The levels run from 8 to 240 in steps of 8 and the measurements agree with them exactly, so
    // the number of patches alone decides: 30 are refused and 29 are taken.
    std::vector<int32_t> levels(30);
    std::vector<int32_t> measured(30);
    for (int i = 0; i < 30; ++i) {
        levels[i] = 8 * i + 8;
        measured[i] = levels[i] * 10;
    }
    EXPECT_FALSE(TableOf(OneInkSet(2, levels, measured)));
    levels.pop_back();
    measured.pop_back();
    EXPECT_TRUE(TableOf(OneInkSet(2, levels, measured)));
}

TEST(PatchLayouts, CountsBeyondTheFormatAreRefused) {
    const auto parse = [](std::string_view row) {
        // The rest of the layout stays the same from call to call, so a refusal comes from the row
        // under test. The first row is the one that passes, and each later one changes a single
        // number of it.
        const std::string layout = std::string("//\n10 Linear\n//200\nheads\n") + std::string(row) +
                                   "\n/end\n0\n1.00\n5\n6\n\n";
        std::vector<PatchSet> sets;
        return ParsePatchLayout(layout, 2, 1, sets);
    };
    EXPECT_EQ(parse("1 Linear 1 0 0 1 1 0 0 1"), EngineStatus::kOk);
    EXPECT_EQ(parse("1 Linear 1 0 0 1 1 0 0 2000000000"), EngineStatus::kBadBlock);
    EXPECT_EQ(parse("1 Linear 1 0 0 1 1 0 0 -1"), EngineStatus::kBadBlock);
    EXPECT_EQ(parse("1 Linear 1 0 0 1 6000 0 0 1"), EngineStatus::kBadBlock);
    // The fifth number behind the name says how many levels follow. With 2 in place of 1 the text
    // holds fewer than announced, which must be refused and not read past.
    EXPECT_EQ(parse("1 Linear 1 0 0 1 2 0 0 1"), EngineStatus::kBadBlock);  // a short level line
}

// A comment ends its line, and only that line; a line of nothing but a comment is no record.
TEST(ReferenceTables, ACommentEndsItsLineOnly) {
    const std::string_view index =
        "//file index\nlayout media measurement value\n"
        "810 S101 XYZ 0@first\n811 S102 XYZ 0\n  @ a line of its own\n812 S103 XYZ 0\n/end\n"
        "101 S101 S102 S103@media\nDensity Gray XYZ\n";
    for (const int32_t media : {101, 102, 103}) {
        // Media 101, 102 and 103 must find 810, 811 and 812. If the comment behind 810 took in the
        // next line, 811 would be lost; if the line of its own counted as a record, 812 would
        // move.
        EXPECT_EQ(LookupFileIndex(index, media, 2, 0), 709 + media) << media;
    }
}

// The calibration file's reader finds its slots where the run put them, whatever byte begins
// the slot area.
TEST(OutputTemplates, TheSlotAreaBeginsRightBehindTheHeadersLastLine) {
    const std::string header = "//200\nheads\n0 S101 720 720 2 2\n//\n101 S101\n//\r\n";
    // The header ends in a carriage return and a line feed. A parser that went on skipping line
    // ends would take slot bytes that happen to be such characters for part of the header, and its
    // length would come out too large.
    for (const char first : {'x', '\n', '\r'}) {
        const std::string text = header + std::string(2048, first);
        const auto parsed = ParseOutputTemplate(text);
        ASSERT_TRUE(parsed) << int{first};
        EXPECT_EQ(parsed->headerLength, header.size()) << int{first};
        EXPECT_EQ(CalibrationSlotAreaStart(text), header.size()) << int{first};
    }
}

using Calibration = test::CalibrationSandbox;

// Each ink prints 0.9 of its amount, so a table has to ask for amount / 0.9: for 90 it holds about
// 100, and 0.9 * 100 is 90 again. The header must come through byte for byte, since readers find
// the slots by it.
TEST_F(Calibration, InksTenPercentWeakGetCurvesThatUndoIt) {
    const std::string path = WriteMeasurements([](int, double amount) { return 0.9 * amount; });
    ASSERT_EQ(StartCalibration(path, 3), CalibrationResult::kWritten);
    const test::Bytes file = test::ReadFile(CalibrationFile(3));
    const test::Bytes blank = Template();
    ASSERT_EQ(file.size(), blank.size());
    const size_t header = ParseOutputTemplate(AsText(blank))->headerLength;
    EXPECT_TRUE(std::equal(file.begin(), file.begin() + header, blank.begin()));

    const auto sets = printer_data::SamplePatchSets(InkSet::kStandard);
    // The limit of 229 is 0.9 * 255 rounded down, the most that a weak ink can reach. Above it the
    // table is held at 255 and cannot make up for the loss.
    for (const auto& set : sets) {
        // A line holds up to full ink; a spline, which must end at full ink, up to its last patch.
        const int corrected = set.mode == 1 ? 229 : static_cast<int>(0.9 * set.levels.back());
        for (const int slot : set.slots) {
            for (int ink = 0; ink < printer_data::kCalibrationInkCount; ++ink) {
                // A slot is 2048 bytes, eight tables of 256. Slot 2 and ink 3 therefore begin 2 *
                // 2048 + 3 * 256 = 4864 bytes behind the header.
                const uint8_t* table = &file[header + slot * 2048 + ink * 256];
                for (int amount = 0; amount <= corrected; ++amount) {
                    // What lands of the corrected amount is what was asked for.
                    EXPECT_NEAR(0.9 * table[amount], amount, set.mode == 1 ? 1.0 : 2.0)
                        << set.name << ", slot " << slot << ", ink " << ink << ", amount "
                        << amount;
                }
                EXPECT_EQ(table[255], 255);
            }
            // The eighth table of a slot keeps the template's bytes.
            EXPECT_TRUE(std::equal(file.begin() + header + slot * 2048 + 7 * 256,
                                   file.begin() + header + (slot + 1) * 2048,
                                   blank.begin() + header + slot * 2048 + 7 * 256));
        }
    }
}

// Without a deviation the fitted tables must equal those already in the template. The whole file
// is compared, which also covers slots that no patch set fills.
TEST_F(Calibration, APrinterAsTheReferenceKeepsItsAmounts) {
    const std::string path = WriteMeasurements([](int, double amount) { return amount; });
    ASSERT_EQ(StartCalibration(path, 1), CalibrationResult::kWritten);
    const test::Bytes file = test::ReadFile(CalibrationFile(1));
    const test::Bytes blank = Template();
    EXPECT_EQ(file, blank);
}

// Each refused pair has one wrong value beside a good one: measurement type 6 or -1 with ink set
// 4, and type 2 with ink set 5 or 1. The same text and media succeed with 2 and 4 at the end, so
// nothing else caused the refusals.
TEST_F(Calibration, OnlyKnownMeasurementTypesAndInkSetsRun) {
    const std::string text =
        test::ReadText(WriteMeasurements([](int, double amount) { return amount; }));
    const int32_t mediaKey = printer_data::MediaOf(InkSet::kStandard)[3].separationKey;
    for (const auto& [type, kind] : {std::pair{6, 4}, {-1, 4}, {2, 5}, {2, 1}}) {
        EXPECT_EQ(RunCalibration(type, mediaKey, kind, text, 4, 0), CalibrationResult::kFailed)
            << type << ", " << kind;
    }
    // Has to be looked at before the last run, which creates this very file.
    EXPECT_FALSE(fs::exists(CalibrationFile(4)));
    EXPECT_EQ(RunCalibration(2, mediaKey, 4, text, 4, 0), CalibrationResult::kWritten);
}

// The file of media 2 is written once by a good run and then stands as the witness: the failing
// runs that follow aim at it, apart from the two for media 99 and 5, and its bytes are compared at
// the very end.
TEST_F(Calibration, AFailedRunWritesNothingAndKeepsTheFileBefore) {
    const std::string good = WriteMeasurements([](int, double amount) { return 0.95 * amount; });
    ASSERT_EQ(StartCalibration(good, 2), CalibrationResult::kWritten);
    const test::Bytes before = test::ReadFile(CalibrationFile(2));

    std::string text = test::ReadText(good);
    const auto written = [&](std::string_view name, std::string_view content) {
        test::WriteText(sandbox.Root() / name, content);
        return (sandbox.Root() / name).string();
    };
    EXPECT_EQ(StartCalibration(written("lower.txt", "# norva VantrelOsmindaret\n"), 2),
              CalibrationResult::kNotAMeasurementFile);
    EXPECT_EQ(StartCalibration((sandbox.Root() / "missing.txt").string(), 2),
              CalibrationResult::kNotAMeasurementFile);
    // Half of a good file is still recognised as a measurement file, so the failure comes later
    // and has the other result code.
    EXPECT_EQ(StartCalibration(written("cut.txt", text.substr(0, text.size() / 2)), 2),
              CalibrationResult::kFailed);
    EXPECT_EQ(StartCalibration(good, 99), CalibrationResult::kFailed);  // no such media
    fs::create_directory(CalibrationFile(5));  // a file that cannot be written
    EXPECT_EQ(StartCalibration(good, 5), CalibrationResult::kFailed);

    // Reference files that are cut short or lack their marks.
    const auto& printer = sandbox.Printer();
    // Gives the path of a reference file of the standard ink set, which the cases below replace
    // one at a time.
    const auto block = [&](int number) {
        return printer.PathOf(printer_data::DataBlockName(InkSet::kStandard, number));
    };
    const test::Bytes blank = Template();
    const struct {
        std::string_view what;
        int number;
        test::Bytes replacement;
    } cases[] = {
        {"a cut template", printer_data::kOutputTemplateBlock,
         test::Bytes(blank.begin(), blank.end() - 1)},
        {"a mark in a comment", printer_data::kOutputTemplateBlock,
         [&] {
             // The five characters overwrite the start of the template, so its size stays right
             // and the mark inside the comment is the single thing wrong.
             test::Bytes marked = blank;
             const std::string_view comment = "@ // ";
             std::copy(comment.begin(), comment.end(), marked.begin());
             return marked;
         }()},
        {"a cut ramp file", printer_data::kFirstRampBlock, test::Bytes(7 * 256 * 6 - 2, 0)},
        {"no layout", printer_data::kPatchLayoutBlock, test::Bytes()},
        {"an index without marks", printer_data::kFileIndexBlock,
         printer_data::ToBytes("810 S102 XYZ 0\n")},
    };
    for (const auto& [what, number, replacement] : cases) {
        // The original goes back after each case, so that a failure has one cause. The check in
        // between is an EXPECT because an ASSERT would leave the test with the damaged file still
        // in place.
        const test::Bytes original = test::ReadFile(block(number));
        printer_data::WriteFile(block(number), replacement);
        EXPECT_EQ(StartCalibration(good, 2), CalibrationResult::kFailed) << what;
        printer_data::WriteFile(block(number), original);
    }
    EXPECT_EQ(test::ReadFile(CalibrationFile(2)), before);
}

// Command 0 sends two files, command 1 sends one, and 2 is not a command. The sender stands in for
// the printer's port and notes what it could read from each handle, so both content and order can
// be compared.
TEST_F(Calibration, CommandFilesGoOutInTheirOrder) {
    std::vector<std::string> sent;
    const FileSender send = [&](FileHandle file) {
        // A sample command file has to fit in these 64 bytes, or the comparison with its whole
        // text fails.
        std::string bytes(64, '\0');
        bytes.resize(static_cast<size_t>(read(file, bytes.data(), bytes.size())));
        sent.push_back(bytes);
        return Status::kOk;
    };
    const auto& printer = sandbox.Printer();
    const auto content = [&](std::string_view name) {
        return test::ReadText(
            printer.PathOf(std::string(R"(_data\Commands\)") + std::string(name)));
    };
    EXPECT_EQ(SendCommandFiles(0, send), Status::kOk);
    EXPECT_EQ(sent, (std::vector<std::string>{content("Wake.prn"), content("NozzleCheck.prn")}));
    sent.clear();
    EXPECT_EQ(SendCommandFiles(1, send), Status::kOk);
    EXPECT_EQ(sent, (std::vector<std::string>{content("Cleaning.prn")}));
    sent.clear();
    EXPECT_EQ(SendCommandFiles(2, send), Status::kFailed);

    // A first file that is missing, or that fails, keeps the second from going.
    printer.WriteStrings(6251, {R"(_data\Commands\Missing.prn)"});
    EXPECT_EQ(SendCommandFiles(0, send), Status::kFailed);
    EXPECT_TRUE(sent.empty());
    printer.WriteStrings(6251, {R"(_data\Commands\Wake.prn)"});
    // Notes the file as usual but reports status 5. That value must come back unchanged, and the
    // count of 1 shows that the second file was not tried.
    const FileSender failing = [&](FileHandle file) {
        static_cast<void>(send(file));
        return static_cast<Status>(5);
    };
    EXPECT_EQ(SendCommandFiles(0, failing), static_cast<Status>(5));
    EXPECT_EQ(sent.size(), 1U);
}

}  // namespace
}  // namespace quilset
