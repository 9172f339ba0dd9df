/*
 * Checks the exact bytes that the job, page and reset senders pass to an output callback. A
 * Printer supplies that callback and keeps each call as one line of hexadecimal text, so the tests
 * see how the bytes are split into writes as well as the bytes themselves. The fixture loads the
 * sample printer's tables and gives media 0 known paper values, which the job start turns into
 * commands. The page start takes the job and option records instead and needs no tables.
 */
#include "job/command_sequences.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "services/paths.h"
#include "support/sandbox.h"

namespace quilset {
namespace {

// Every write, as hexadecimal bytes with a space between them.
class Printer {
public:
    // The callback holds a pointer to this Printer, which must outlive it and stay where it is.
    OutputCallback Writer() {
        return [this](ByteSpan bytes) {
            std::ostringstream text;
            text << std::hex << std::uppercase;
            // A uint8_t would print as a character, so it is widened to int; the added zero keeps
            // two digits, as in 0B for 11.
            for (const uint8_t byte : bytes) text << (byte < 0x10 ? " 0" : " ") << int{byte};
            // Drops the leading space. An empty write has none, and substr would then throw and
            // fail the test.
            writes.push_back(text.str().substr(1));
        };
    }

    // The writes from `first` on, each on a line of its own.
    std::string From(size_t first) const {
        std::string text;
        for (size_t i = first; i < writes.size(); ++i) text.append(writes[i]).append("\n");
        return text;
    }

    std::vector<std::string> writes;
};

class CommandSequences : public testing::Test {
protected:
    CommandSequences() {
        sandbox.InstallSamplePrinter();
        // LoadPrinterTables takes no path, so the prefix has to be set before it.
        SetPathPrefix(sandbox.Printer().Prefix());
        EXPECT_EQ(tables.LoadPrinterTables(), Status::kOk);
        // The values can be recognised in the job start: suction 51 comes out as 33 and thickness
        // 7 as 07. The feed adjustment is sent with 71 added, so -70 gives 01 and the 70 of the
        // borderless test gives 8D. A pass drying time of 50 becomes 5000, sent low byte first as
        // 88 13.
        const std::pair<int, int16_t> fields[] = {
            {kPaperSetting1, 0x11},      {kPaperSetting2, 0x12},     {kPaperSetting3, 0x13},
            {kPaperFeedAdjustment, -70}, {kPaperSetting5, 0x15},     {kPaperSuction, 51},
            {kPaperPageDryingTime, -1},  {kPaperPassDryingTime, 50}, {kPaperThickness, 7},
            {kPaperSetting11, 0x1B},     {kPaperCutMethod, 2},       {kPaperCutMethodCopy, 0x102},
        };
        for (const auto& [field, value] : fields) {
            EXPECT_EQ(tables.SetPaperValue(0, field, value), Status::kOk);
        }
        job.mediaIndex = 0;
    }

    test::Sandbox sandbox;
    PrinterTables tables;
    JobParameters job;
    Printer printer;
};

constexpr size_t kWakeUpCount = 16384;

TEST_F(CommandSequences, JobStartWakesThePrinterAndSendsTheMediaSettings) {
    tables.options.paperSource = 1;
    tables.options.drawCutLine = 1;
    ASSERT_EQ(SendJobStart(job, {tables, 1}, printer.Writer()), Status::kOk);

    // Keeps the loop below from indexing past the end when too little was sent.
    ASSERT_GT(printer.writes.size(), kWakeUpCount);
    for (size_t i = 0; i < kWakeUpCount; ++i) ASSERT_EQ(printer.writes[i], "11") << i;
    EXPECT_EQ(printer.From(kWakeUpCount),
              "1B 40\n"
              "1B 28 52 08 00 00 52 45 4D 4F 54 45 31\n"
              "4A 53 0B 00 00 00 00 56 61 7A 65 52 49 5A 00\n"
              "4A 55 06 00 00 00 00 52 49 50\n"
              "53 4E 03 00 00 01 11\n"
              "53 4E 03 00 00 08 12\n"
              "53 4E 03 00 00 02 13\n"
              "53 4E 03 00 00 03 1B\n"
              "53 4E 03 00 00 0A 00\n"
              "53 4E 03 00 00 04 15\n"
              "53 4E 03 00 00 82 01\n"
              "53 4E 03 00 00 05 33\n"
              "53 4E 03 00 00 80 02\n"
              "53 4E 03 00 00 81 02\n"
              "46 50 03 00 00 00 00\n"
              "50 50 03 00 00 02 00\n"
              "41 43 02 00 00 02\n"
              "41 43 02 00 00 40\n"
              "44 52 04 00 00 40 88 13\n"
              "44 52 04 00 00 01 9C 00\n"
              "49 4B 02 00 00 51\n"
              "45 58 06 00 00 00 00 00 05 00\n"
              "45 58 06 00 00 00 00 00 14 01\n"
              "50 48 02 00 00 07\n"
              "49 52 02 00 00 03\n"
              "1B 00 00 00\n");
}

TEST_F(CommandSequences, BorderlessSheetsAreCutWithoutAMargin) {
    ASSERT_EQ(tables.SetPaperValue(0, kPaperFeedAdjustment, 70), Status::kOk);
    tables.options.borderless = 1;
    tables.options.autoSheetCut = 1;
    tables.options.paperSource = 2;
    ASSERT_EQ(SendJobStart(job, {tables, 2}, printer.Writer()), Status::kOk);

    const std::string sent = printer.From(kWakeUpCount);
    // Each text spans neighbouring writes where it can, which also proves their order and that
    // nothing comes between them. The 09 02 line, for one, now stands before 46 50, where the test
    // above has none.
    for (const char* expected :
         {"53 4E 03 00 00 82 8D\n",
          "53 4E 03 00 00 81 02\n53 4E 03 00 00 09 02\n"
          "46 50 03 00 00 D5 FF\n50 50 03 00 00 03 00\n"
          "41 43 02 00 00 01\n53 4E 03 00 00 84 03\n"
          "41 43 02 00 00 40\n",
          "49 4B 02 00 00 41\n45 58 06 00 00 00 00 00 05 01\n45 58 06 00 00 00 00 00 14 00\n"}) {
        EXPECT_NE(sent.find(expected), std::string::npos) << expected << "in\n" << sent;
    }
}

TEST_F(CommandSequences, TheInkSetIsNamedByItsLetter) {
    for (const auto& [combination, letter] :
         {std::pair{0, "31"}, {1, "51"}, {2, "41"}, {10, "31"}, {11, "31"}}) {
        Printer ink;
        ASSERT_EQ(SendJobStart(job, {tables, combination}, ink.Writer()), Status::kOk);
        EXPECT_NE(ink.From(kWakeUpCount).find("49 4B 02 00 00 " + std::string(letter)),
                  std::string::npos)
            << combination;
    }
}

TEST_F(CommandSequences, AMediaWithoutPaperRowSendsNothing) {
    job.mediaIndex = 0;
    while (tables.GetPaperRow(job.mediaIndex) != nullptr) ++job.mediaIndex;
    EXPECT_EQ(SendJobStart(job, {tables, 0}, printer.Writer()), Status::kFailed);
    // Not even the wake-up bytes are out, so the missing row is noticed before the first write.
    EXPECT_TRUE(printer.writes.empty());
}

// 360 times the factor 2 gives 720 lines an inch, so 792 points become 792 / 72 * 720 = 7920 lines
// and 3000 raster lines become 6000. In the 1B 28 55 command 40 0B is 2880: 2880 / 720 = 4 is the
// vertical step and 2880 / (360 * 4) = 2 the horizontal one. The last command holds the paper size
// in 720ths of an inch, 6120 (E8 17) by 7920 (F0 1E).
TEST_F(CommandSequences, PageStartGivesTheResolutionAndThePageInLines) {
    job.horizontalResolution = 360;
    job.verticalResolution = 360;
    job.horizontalFactor = 4;
    job.verticalFactor = 2;
    job.paperWidth = 612;
    job.paperLength = 792;
    job.rasterHeight = 3000;
    PrintOptionRecord options;
    options.bidirectional = 1;
    options.dotSize = 16;

    struct Case {
        int8_t paperSource, borderless;
        const char* pageFormat;
    };
    // Sources 0 and 2 end the page by the paper length, source 1 by the raster height. Borderless
    // takes away the 90 lines at the top.
    for (const auto& [paperSource, borderless, pageFormat] : {
             Case{0, 0, "1B 28 63 08 00 5A 00 00 00 96 1E 00 00"},  // 90 to 7920 - 90
             Case{2, 0, "1B 28 63 08 00 5A 00 00 00 96 1E 00 00"},
             Case{1, 0, "1B 28 63 08 00 5A 00 00 00 CA 17 00 00"},  // 90 to 90 + 6000
             Case{1, 1, "1B 28 63 08 00 00 00 00 00 70 17 00 00"},  // 0 to 6000
         }) {
        options.paperSource = paperSource;
        options.borderless = borderless;
        // From(0) returns everything a Printer has kept, so each case needs a new one.
        Printer page;
        EXPECT_EQ(SendPageStart(job, options, page.Writer()), Status::kOk);
        EXPECT_EQ(page.From(0), std::string("1B 40\n"
                                            "1B 28 47 01 00 01\n"
                                            "1B 28 55 05 00 04 04 02 40 0B\n"
                                            "1B 55 30\n"
                                            "1B 28 65 02 00 00 10\n") +
                                    pageFormat +
                                    "\n"
                                    "1B 28 53 08 00 E8 17 00 00 F0 1E 00 00\n");
    }
}

TEST_F(CommandSequences, PageStartStopsAtAnUnknownDotSize) {
    job.horizontalResolution = 720;
    job.verticalResolution = 720;
    job.horizontalFactor = 1;
    job.verticalFactor = 1;
    PrintOptionRecord options;
    options.dotSize = -1;
    // The refusal comes after four commands are already out, so a failed page start does not mean
    // that nothing was sent.
    EXPECT_EQ(SendPageStart(job, options, printer.Writer()), Status::kFailed);
    EXPECT_EQ(printer.From(0),
              "1B 40\n1B 28 47 01 00 01\n1B 28 55 05 00 04 04 04 40 0B\n1B 55 31\n");
}

TEST(CommandSequencesOfTheJobEnd, AreFixed) {
    // One Printer collects all three calls, so their order is part of the expected text, though
    // not where one call ends and the next begins.
    Printer printer;
    SendReset(printer.Writer());
    SendPageEject(printer.Writer());
    SendJobEnd(printer.Writer());
    EXPECT_EQ(printer.From(0),
              "1B 40\n"
              "1B 28 52 08 00 00 52 45 4D 4F 54 45 31\n41 43 02 00 00 41\n1B 00 00 00\n0C\n"
              "1B 28 52 08 00 00 52 45 4D 4F 54 45 31\n49 52 02 00 00 02\n4A 45 01 00 00\n"
              "4C 44 00 00\n1B 00 00 00\n1B 40\n");
}

}  // namespace
}  // namespace quilset
