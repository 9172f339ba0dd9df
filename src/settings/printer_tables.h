// The two tables with a row for each media, and the option records that go with them.
//
// Each table has a factory file and a working file: a row count and then the rows, all int16.
// The working file is read at BeNew and written at BeDelete.
#pragma once

#include <quilset/options.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "common/status.h"
#include "services/memory.h"
#include "settings/job_parameters.h"
#include "settings/print_options.h"

namespace quilset {

struct MediaRow {
    int16_t separationKey;  // finds the colour data and the calibration
    int16_t printMode;      // a character code; finds the weave
    int16_t mediaKey;       // the type of media; several rows may share it
    int16_t unused;
    int16_t horizontalFactor;
    int16_t verticalFactor;
    int16_t bitsPerPixel;
    int16_t dotSize;
    int16_t planeType;
    std::array<int16_t, 4> spare;
};

// Indexed by kPaper... of <quilset/options.h>.
using PaperRow = std::array<int16_t, kPaperFieldCount>;

using MediaTable = HeapBuffer<MediaRow>;
using PaperConfigurationTable = HeapBuffer<PaperRow>;

// What the factory tables of the alternate ink set have appended to their paths.
constexpr std::string_view kAlternateTableSuffix = "PPI";

class PrinterTables {
public:
    // Reads the working files, or the factory's where one cannot be used.
    Status LoadPrinterTables();
    // Writes the working files. One that cannot be written stays as it was.
    void SavePrinterTables() const;
    // Reads the working files again; a table whose file cannot be used stays as it is.
    void ReloadWorkingTables();

    // Null when there is no such row.
    const MediaRow* GetMediaRow(int32_t row) const;
    const PaperRow* GetPaperRow(int32_t row) const;

    // kFailed when there is no such row or field.
    Status GetPaperValue(int32_t row, int32_t field, int16_t& value) const;
    Status SetPaperValue(int32_t row, int32_t field, int16_t value);

    // Completes the job from the row of its media, and takes that row's dot size as an option.
    Status ApplyMediaRow(JobParameters& job);

    // The row that a MediaType name stands for: the first of the current media key, from the
    // name's own row on.
    std::optional<int32_t> FindMediaByName(std::string_view name) const;

    PrintOptionRecord options;
    SavedPrintOptionRecord savedOptions;

private:
    MediaTable media_;
    PaperConfigurationTable paper_;
};

// From the factory file of the ink set in the registry. kUnavailable when that cannot be read,
// kFailed when it has no such row or field.
Status FactoryPaperValue(int32_t row, int32_t field, int16_t& value);

struct MediaRowKeys {
    int32_t separationKey;
    int32_t printMode;
};

// From the working file on disk, not from the table in memory.
std::optional<MediaRowKeys> ReadMediaRowKeys(int32_t row);

}  // namespace quilset
