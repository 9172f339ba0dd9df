/*
 * Checks the exact bytes that the command writer sends for feeds, color selection, raster headers
 * and horizontal moves. The fixture builds a color job at 720 by 720 whose output channel collects
 * what is written in a list, and the tests switch job options to move between the forms of a
 * command. Options stay set within a test, so later calls build on earlier ones.
 */
#include "rasterout/command_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quilset {
namespace {

using Bytes = std::vector<uint8_t>;

class CommandWriter : public testing::Test {
protected:
    CommandWriter() : job(std::make_unique<RasterJobContext>()) {
        // One write becomes one entry, so the tests can tell a split command from a single long
        // one.
        job->channel = CreateOutputChannel({.write = [this](ByteSpan bytes) {
            commands.emplace_back(bytes.begin(), bytes.end());
        }});
        job->mode = kColorMode;
        job->hRes = job->vRes = 720;
        job->interleave = 4;
        job->params[kBodyStage].rowsA = 90;
        job->params[kBodyStage].rowsB = 90;
        job->params[kBodyStage].columnCount = 2;
        job->currentStage = kBodyStage;
    }

    std::unique_ptr<RasterJobContext> job;
    std::vector<Bytes> commands;
};

TEST_F(CommandWriter, FeedsGoOutWholeInCommandsThatCarryThem) {
    // The short form carries at most 0x3FFF = 16383 lines, low byte first: 40000 goes out as 16383
    // + 16383 + 7234, and 7234 is 0x1C42, sent as 0x42, 0x1C. The long form has four bytes, so
    // 70000 = 0x11170 fits in one command.
    const struct {
        int32_t longFeeds;
        int64_t lines;
        std::vector<Bytes> sent;
    } cases[] = {
        {0,
         40000,
         {{0x1B, 0x28, 0x76, 0x02, 0x00, 0xFF, 0x3F},
          {0x1B, 0x28, 0x76, 0x02, 0x00, 0xFF, 0x3F},
          {0x1B, 0x28, 0x76, 0x02, 0x00, 0x42, 0x1C}}},
        {0,
         16384,
         {{0x1B, 0x28, 0x76, 0x02, 0x00, 0xFF, 0x3F}, {0x1B, 0x28, 0x76, 0x02, 0x00, 0x01, 0x00}}},
        // Once the low 16 bits of the distance went out alone, and a feed of 65536 was lost.
        {0,
         65536,
         {{0x1B, 0x28, 0x76, 0x02, 0x00, 0xFF, 0x3F},
          {0x1B, 0x28, 0x76, 0x02, 0x00, 0xFF, 0x3F},
          {0x1B, 0x28, 0x76, 0x02, 0x00, 0xFF, 0x3F},
          {0x1B, 0x28, 0x76, 0x02, 0x00, 0xFF, 0x3F},
          {0x1B, 0x28, 0x76, 0x02, 0x00, 0x04, 0x00}}},
        {1, 0, {}},
        {1, 70000, {{0x1B, 0x28, 0x76, 0x04, 0x00, 0x70, 0x11, 0x01, 0x00}}},
    };
    for (const auto& [longFeeds, lines, sent] : cases) {
        commands.clear();
        job->totalFeed = 0;
        job->jobOptions[kOptionLongFeeds] = longFeeds;
        ASSERT_EQ(SendFeed(*job, lines), StepResult::kDone);
        EXPECT_EQ(commands, sent) << lines;
        // The total counts the whole distance, however many commands carried it.
        EXPECT_EQ(job->totalFeed, lines);
    }
    job->jobOptions[kOptionLongFeeds] = 1;
    EXPECT_EQ(SendFeed(*job, -1), StepResult::kCommandFailed);
}

TEST_F(CommandWriter, ColorsAreSelectedInTheFormTheJobUses) {
    ASSERT_EQ(SendColorSelect(*job, 1), StepResult::kDone);
    // This value switches to the longer command with two color bytes, where color 1 becomes 0, 2
    // and color 6 becomes 1, 0.
    job->jobOptions[kOptionColorSelect] = 12;
    ASSERT_EQ(SendColorSelect(*job, 1), StepResult::kDone);
    ASSERT_EQ(SendColorSelect(*job, 6), StepResult::kDone);
    EXPECT_EQ(commands, (std::vector<Bytes>{{0x1B, 0x72, 0x02},
                                            {0x1B, 0x28, 0x72, 0x02, 0x00, 0x00, 0x02},
                                            {0x1B, 0x28, 0x72, 0x02, 0x00, 0x01, 0x00}}));
    job->jobOptions[kOptionRasterForm] = 1;
    EXPECT_EQ(SendColorSelect(*job, 1), StepResult::kCommandFailed);
}

TEST_F(CommandWriter, RasterHeadersCarryTheRowsAndRefuseWhatTheyCannotSay) {
    ASSERT_EQ(SendRasterHeader(*job, 40, 180, 3, true), StepResult::kDone);
    // A dot at 720 dpi is 5 units of 1/3600 inch: times the interleave of 4 that gives 20, times
    // the 2 columns 10. The 40 bytes shared by 2 columns leave 20, which are 160 dots at one bit
    // each.
    EXPECT_EQ(commands.back(), (Bytes{0x1B, 0x2E, 0x01, 20, 10, 180, 160, 0}));
    // More rows than ESC . can count: refused, and left for the caller to explain.
    EXPECT_EQ(SendRasterHeader(*job, 40, 256, 3, true), StepResult::kRefused);

    job->jobOptions[kOptionRasterForm] = 1;
    job->jobOptions[kOptionColorCodes] = 1;
    job->bitsPerDot = 2;
    ASSERT_EQ(SendRasterHeader(*job, 40, 180, 6, false), StepResult::kDone);
    EXPECT_EQ(commands.back(), (Bytes{0x1B, 0x69, 0x10, 0x00, 0x02, 20, 0, 180, 0}));
    job->jobOptions[kOptionColorCodes] = 2;
    EXPECT_EQ(SendRasterHeader(*job, 40, 180, 0, false), StepResult::kCommandFailed);
}

TEST_F(CommandWriter, MovesAddTheStartAndSplitWhatIsTooLong) {
    job->hStartUnits = 16;
    // The start is added first: 16 + 20000 = 20016. The relative form splits that into 16383 +
    // 3633 (0x0E31); the absolute form below sends it whole as 0x4E30.
    ASSERT_EQ(SendHorizontalMove(*job, 20000), StepResult::kDone);
    EXPECT_EQ(commands, (std::vector<Bytes>{{0x1B, 0x5C, 0xFF, 0x3F}, {0x1B, 0x5C, 0x31, 0x0E}}));
    commands.clear();
    job->jobOptions[kOptionAbsoluteMoves] = 1;
    ASSERT_EQ(SendHorizontalMove(*job, 20000), StepResult::kDone);
    EXPECT_EQ(commands, (std::vector<Bytes>{{0x1B, 0x28, 0x24, 0x04, 0x00, 0x30, 0x4E, 0, 0}}));
    job->hStartUnits = 0;
    commands.clear();
    ASSERT_EQ(SendHorizontalMove(*job, 0), StepResult::kDone);
    EXPECT_TRUE(commands.empty());
}

}  // namespace
}  // namespace quilset
