// A calibration as the printer lives it: weak inks are measured, the run writes the media's
// calibration file, and the separation engine of the next job puts more of each ink.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "calibration/calibration.h"
#include "calibration/calibration_fixture.h"
#include "printer_data/sample_blocks.h"
#include "printer_data/sample_media.h"
#include "separation/chain_fixture.h"
#include "services/data_files.h"

namespace quilset {
namespace {

using printer_data::InkSet;

using ClosedLoop = test::CalibrationSandbox;

TEST_F(ClosedLoop, TheSeparationEngineUndoesInksTenPercentWeak) {
    const std::string measurements =
        WriteMeasurements([](int, double amount) { return 0.9 * amount; }, "weak.txt");

    std::map<int32_t, test::Bytes> blocks;
    for (const int32_t number : {printer_data::kColorBlockIndex, printer_data::kColorTableBlock}) {
        const FileContents block = LoadDataBlock(number);
        blocks[number] = test::Bytes(block.begin(), block.end());
    }
    const auto media = printer_data::MediaOf(InkSet::kStandard);
    // A media of the straight-line set and one of the spline set, both at 720 x 720 dpi.
    for (const size_t row : {size_t{2}, size_t{13}}) {
        ASSERT_EQ(media[row].hRes, 720);
        ASSERT_EQ(media[row].vRes, 720);
        const auto mediaNumber = static_cast<int32_t>(row + 1);
        ASSERT_EQ(StartCalibration(measurements, mediaNumber), CalibrationResult::kWritten);
        const FileContents calibration = LoadCalibrationTable(mediaNumber);
        ASSERT_TRUE(calibration);

        const Property properties[] = {{PropertyKey::kCalibrationTable, calibration}};
        SeparationJobBlock job = test::JobBlock();
        job.separationKey = media[row].separationKey;
        const test::ChainRun plain = test::RunChain(job, test::ColorParams(), blocks);
        job.properties = properties;
        const test::ChainRun calibrated = test::RunChain(job, test::ColorParams(), blocks);
        ASSERT_EQ(plain.status, EngineStatus::kOk);
        ASSERT_EQ(calibrated.status, EngineStatus::kOk);

        const SeparationState& before = GetSeparationState(*plain.engine);
        const SeparationState& after = GetSeparationState(*calibrated.engine);
        ASSERT_EQ(before.lutData.size(), after.lutData.size());
        const auto inks = static_cast<size_t>(before.inkCount);
        size_t checked = 0;
        for (size_t i = 0; i < before.lutData.size(); ++i) {
            // Seven inks, and amounts that a weak ink can still reach.
            if (i % inks >= 7 || before.lutData[i] > 195) continue;
            EXPECT_NEAR(0.9 * after.lutData[i], before.lutData[i], 2.0)
                << media[row].name << ", node " << i / inks << ", ink " << i % inks;
            ++checked;
        }
        EXPECT_GT(checked, before.lutData.size() / 2);
    }
}

}  // namespace
}  // namespace quilset
