// The printer's binary data files, whose names are listed in string files.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "services/files.h"
#include "services/paths.h"

namespace quilset {

// Places in the list of data files.
enum class DataFile : int32_t {
    kEngineDescription = 0,
    kRasterTableTemplate = 2,
    kStringFileBase = 3,  // not listed: it depends on the language
    kSecondProfileFolder = 7,
    kFirstProfileFolder = 8,
    kFactoryMediaTable = 10,
    kWorkingMediaTable = 11,
    kFactoryPaperTable = 13,
    kWorkingPaperTable = 14,
    kCalibrationTemplate = 15,
};

// Nothing when the list does not name the file.
std::optional<std::string> BuildDataPath(DataFile file, std::string_view root = GetPathPrefix());

// The path of the calibration file of a media, numbered from 1.
std::optional<std::string> CalibrationTablePath(int32_t mediaNumber);

// Each gives no block when the file is not listed or cannot be read.
FileContents LoadDataFile(DataFile file);
// A table of the raster output engine.
FileContents LoadTableFile(int32_t number);
// A block of the colour or calibration data of the ink set in use.
FileContents LoadDataBlock(int32_t number);

}  // namespace quilset
