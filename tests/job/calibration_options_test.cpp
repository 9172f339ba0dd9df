// Options 261 and 262: a calibration run, and the printer's command files.

#include <gtest/gtest.h>

#include "job/module_fixture.h"
#include "printer_data/calibration_files.h"

namespace quilset {
namespace {

using Strings = std::vector<std::string>;

class CalibrationOptions : public test::ModuleTest {
protected:
    // ASSERT macros cannot be used in a constructor, so a failed start is only recorded and the
    // test body still runs.
    CalibrationOptions() { EXPECT_EQ(Start(), Status::kOk); }

    Status Calibrate(int32_t mediaNumber, const std::string& path) {
        return Back().SetOption(kOptionCalibrate, mediaNumber, 0, const_cast<char*>(path.c_str()));
    }
};

TEST_F(CalibrationOptions, ARunWritesTheMediasCalibrationFile) {
    const std::string sample =
        sandbox.Printer().PathOf(printer_data::kSampleMeasurementName).string();
    const auto written = sandbox.Printer().PathOf(printer_data::CalibrationTableName(4));
    EXPECT_EQ(Calibrate(4, sample), Status::kOk);
    EXPECT_TRUE(std::filesystem::exists(written));

    // A text that is not accepted and a null path both give status 1, while media number 0 gives
    // kFailed although its sample was accepted for media 4.
    test::WriteText(sandbox.Root() / "other.txt", "# NORVA Vantrel\n");
    EXPECT_EQ(Calibrate(4, (sandbox.Root() / "other.txt").string()), static_cast<Status>(1));
    EXPECT_EQ(Back().SetOption(kOptionCalibrate, 4, 0, nullptr), static_cast<Status>(1));
    EXPECT_EQ(Calibrate(0, sample), Status::kFailed);
}

TEST_F(CalibrationOptions, CommandFilesReachThePrinterWhole) {
    // Drops what the start itself may have logged, so that the comparison below begins with the
    // option's own first Open.
    static_cast<void>(TakeTransportCalls());
    // The expected size is read from the installed file, so a file cut short or split over two
    // Writes would not match.
    const auto size = [&](std::string_view name) {
        return std::to_string(std::filesystem::file_size(
            sandbox.Printer().PathOf(std::string(R"(_data\Commands\)") + std::string(name))));
    };
    EXPECT_EQ(Back().SetOption(kOptionSendCommandFiles, 0, 0, nullptr), Status::kOk);
    EXPECT_EQ(TakeTransportCalls(),
              (Strings{"Open 0 0 3", "Write " + size("Wake.prn"), "Close 0", "Open 0 0 3",
                       "Write " + size("NozzleCheck.prn"), "Close 0"}));

    sandbox.SetEnvironment("QUILSET_TRANSPORT_WRITE", "9");
    EXPECT_EQ(Back().SetOption(kOptionSendCommandFiles, 1, 0, nullptr), static_cast<Status>(9));
    // The write status of 9 is still set, so kFailed shows that index 7 is refused before anything
    // is written.
    EXPECT_EQ(Back().SetOption(kOptionSendCommandFiles, 7, 0, nullptr), Status::kFailed);
}

}  // namespace
}  // namespace quilset
