// A printer calibration: from a file of measured test patches to the calibration file of one
// media, which every later job on that media hands to the separation engine.
//
// The calibration file is the reference template's text header, then a slot area of 2048 bytes a
// slot for the seven inks: each slot holds a 256-byte table for each ink, mapping an amount to
// the amount that prints as the reference did, and 256 bytes kept from the template. Slots that
// no patch set names keep the template's bytes.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "common/bytes.h"
#include "common/status.h"
#include "services/files.h"

namespace quilset {

enum class [[nodiscard]] CalibrationResult : int32_t{
    kWritten = 0,
    kNotAMeasurementFile = 1,  // missing, or without the measuring tool's first line
    kFailed = -1,              // nothing was written; an earlier file stays as it was
};

// The first line of a measurement file, as the measuring tool writes it.
constexpr std::string_view kMeasurementFileMark = "# NORVA VantrelOsmindaret";

// Calibrates media number `mediaNumber` (from 1) from the measurement file at `path`.
CalibrationResult StartCalibration(std::string_view path, int32_t mediaNumber);

// The run itself, for a media of this separation key. `type` chooses the measurement, `kind` the
// inks (2: four, 3: six, 4: seven); `value` is the third key of the file index.
CalibrationResult RunCalibration(int32_t type, int32_t mediaKey, int32_t kind,
                                 std::string_view measurements, int32_t mediaNumber, int32_t value);

// The calibration file of media number `mediaNumber`; no block when there is none.
FileContents LoadCalibrationTable(int32_t mediaNumber);

// Sends the printer's two command files of entry `index` (from 0), the optional one first; each
// goes through `send`. The second's send result, or kFailed when a listed file cannot be opened,
// the second list lacks the entry, or the first send fails.
using FileSender = std::function<Status(FileHandle)>;
Status SendCommandFiles(int32_t index, const FileSender& send);

}  // namespace quilset
