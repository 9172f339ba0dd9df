// The text header of a media's calibration file, as both the calibration run, which writes the
// file from a template, and the separation engine, which reads it, must find it:
//
//     ... //200 ...              first mark: the version; 200 gives the rows a bits column
//     one more line
//     slot name hRes vRes plane [bits]        one row a line
//     //...                      second mark: the end of the rows
//     [base] name name ...       a row's name stands for the base plus the name's place
//     //...                      third mark: its line, with its own line break, ends the header
//     slot 0, slot 1, ...        binary tables, whose first byte may well be a CR or LF
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "common/text_table_cursor.h"

namespace quilset {

// A row of the header: which slot's tables a job of these properties takes.
struct CalibrationSlotRow {
    int32_t slot = 0;
    std::string_view name;
    int32_t separationKey = 0;  // the name list's base number plus the name's place in it
    int32_t hRes = 0;
    int32_t vRes = 0;
    int32_t planeType = 0;
    int32_t bitsPerPixel = 1;
};

struct SlotHeaderLimits {
    size_t names = 0;       // in the name list
    size_t nameLength = 0;  // characters a name
};

struct SlotHeader {
    size_t rowCount = 0;
    size_t length = 0;  // up to the third mark's line and its own break
};

// Reads the rows into `rows`, at most as many as it holds, and gives each its separation key (0
// for a name that the list lacks; the last equal entry counts). Nothing when a mark is missing,
// or the rows or names go beyond the limits. The names view `header`.
std::optional<SlotHeader> ReadCalibrationSlotRows(std::string_view header,
                                                  TextTableCursor::Flavor flavor,
                                                  const SlotHeaderLimits& limits,
                                                  std::span<CalibrationSlotRow> rows);

// Counts three "//" from the start of `file`, with no regard for comments; nothing when there
// are fewer.
std::optional<size_t> CalibrationSlotAreaStart(std::string_view file);

}  // namespace quilset
