// A sandbox with the sample printer, ready for calibration runs: ink combination 0, the path
// prefix set and a working media table in place.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "printer_data/calibration_files.h"
#include "printer_data/printer_folder.h"
#include "services/ink_combination.h"
#include "services/paths.h"
#include "support/sandbox.h"

namespace quilset::test {

class CalibrationSandbox : public testing::Test {
protected:
    CalibrationSandbox() {
        sandbox.InstallSamplePrinter();
        sandbox.WriteRegistry(0);
        SetPathPrefix(sandbox.Printer().Prefix());
        RefreshInkCombination();
        std::filesystem::copy(sandbox.Printer().PathOf(printer_data::kFactoryMediaTableName),
                              sandbox.Printer().PathOf(printer_data::kWorkingMediaTableName));
    }

    // A measurement file of the standard inks, each printing `printed` of what it is asked.
    std::string WriteMeasurements(const printer_data::PrintedAmount& printed,
                                  std::string_view name = "measured.txt") const {
        const std::filesystem::path path = sandbox.Root() / name;
        WriteText(path,
                  printer_data::MeasurementFileText(printer_data::InkSet::kStandard, printed));
        return path.string();
    }
    std::filesystem::path CalibrationFile(int mediaNumber) const {
        return sandbox.Printer().PathOf(printer_data::CalibrationTableName(mediaNumber));
    }
    // The calibration file as the printer's template holds it, before any run.
    Bytes Template() const {
        return ReadFile(sandbox.Printer().PathOf(printer_data::DataBlockName(
            printer_data::InkSet::kStandard, printer_data::kOutputTemplateBlock)));
    }

    Sandbox sandbox;
};

}  // namespace quilset::test
