// Where the slot area of a media's calibration file begins: the one place that the calibration
// run, which writes the file, and the separation engine, which reads it, must find alike.
//
//     ... //200 ...              first mark: the version of the slot rows
//     (slot rows)
//     //...                      second mark: the end of the rows
//     (name list)
//     //...                      third mark: its line, with its own line break, ends the header
//     slot 0, slot 1, ...        binary tables, whose first byte may well be a CR or LF
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace quilset {

// Counts three "//" from the start of `file`, with no regard for comments; nothing when there
// are fewer.
std::optional<size_t> CalibrationSlotAreaStart(std::string_view file);

}  // namespace quilset
