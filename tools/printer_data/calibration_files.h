// The sample printer's calibration: its reference tables, a measurement file as the measuring
// tool writes it, and the command files that can be sent to the printer.
//
// Every media calibrates with two patch sets: the first fits a straight line through its few
// patches and writes the slots of the first half of the media table, the second fits a spline
// through more patches and writes the other half.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "printer_data/printer_folder.h"
#include "printer_data/subtractive_inks.h"

namespace quilset::printer_data {

constexpr int kCalibrationInkCount = 7;
constexpr int kOutputTemplateBlock = 800;
constexpr int kFileIndexBlock = 801;
constexpr int kRampIndexBlock = 802;
constexpr int kPatchLayoutBlock = 810;
constexpr int kFirstRampBlock = 820;  // one for each patch set

constexpr int kSlotSize = 2048;

struct PatchSetLayout {
    std::string name;
    int mode;                 // 1: a line through the origin; 2: a spline
    std::vector<int> levels;  // the amounts printed, the same for every ink
    std::vector<int> slots;
};

std::vector<PatchSetLayout> SamplePatchSets(InkSet inkSet);

// What ink `ink` alone measures at `amount` (0 to 255, not only whole), in XYZ.
Xyz InkAlone(InkSet inkSet, int ink, double amount);

// How a printer prints: the amount of an ink that lands when `amount` is asked for.
using PrintedAmount = std::function<double(int ink, double amount)>;

// The measurement file of the sample patches printed so.
std::string MeasurementFileText(InkSet inkSet, const PrintedAmount& printed);

// The reference tables of both ink sets, a sample measurement file, and the command files.
void WriteCalibrationFiles(const PrinterFolder& folder);

// Where the sample measurement file lies.
constexpr std::string_view kSampleMeasurementName = R"(_data\Calibration\Measurements.txt)";

}  // namespace quilset::printer_data
