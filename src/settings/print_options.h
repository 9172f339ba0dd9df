// The user's print choices. <quilset/options.h> says what the values mean.
#pragma once

#include <quilset/options.h>

#include <cstdint>

#include "services/string_files.h"

namespace quilset {

// One signed byte a choice. Where "1: on" is said, any other value is off.
struct PrintOptionRecord {
    int8_t bidirectional = 0;
    int8_t rasterFlags = 0;
    int8_t unused = 0;
    int8_t borderless = 0;    // 1: on
    int8_t mirrorRaster = 0;  // no option sets it
    int8_t dotSize = 0;       // the media's code; -1: the printer is not told
    int8_t paperSource = 0;
    int8_t mediaIndex = 0;
    int8_t spare8 = 0;
    int8_t spare9 = 0;
    int8_t rgbSimulation = 0;
    int8_t spare11 = 0;
    int8_t autoSheetCut = 0;  // 1: on
    int8_t duplex = 0;
    int8_t tumble = 0;
    int8_t pureBlack = 0;
    int8_t drawCutLine = 0;  // 1: on
    int8_t autoTurn = 0;
    int8_t colorIntent = 0;
    int8_t mediaKey = 0;
};
static_assert(sizeof(PrintOptionRecord) == 20);

// The choices that come back into force after every job.
using SavedPrintOptionRecord = PrintOptionRecord;

// Leaves the record's last three values, which are the host's, as they are.
void DefaultOptionValues(PrinterSettingRecord& record);

// The AutoTurn option list, which the Printer Setting dialog shows: its length tells the printer's
// width, and each choice stands for a roll width.
constexpr StringFile kAutoTurnItems{2112};

// The roll width that choice `index` (from 0) of the AutoTurn list stands for. 0 when the list is
// of no known printer or has no such choice; -1 when it cannot be read.
int16_t RollWidthPoints(int32_t index);

}  // namespace quilset
