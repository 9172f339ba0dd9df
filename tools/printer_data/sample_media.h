// The media of the sample printer. Between them they reach every halftone engine and every
// resolution that the back end can select.
#pragma once

#include <span>
#include <string_view>

#include "printer_data/printer_folder.h"

namespace quilset::printer_data {

// The host renders at this resolution; each media multiplies it.
constexpr int kHostResolution = 360;

// All of the sample media share these.
constexpr int kPlaneType = 2;
constexpr int kPrintMode = 'p';

struct SampleMedia {
    std::string_view name;
    int separationKey;  // rises by one from row to row; also the media key
    int hRes;           // dpi, as printed
    int vRes;
    int bitsPerDot;
    int thickness;   // 0.1 mm
    int dryingTime;  // 0.1 s a pass
};

// In the order of the media table.
std::span<const SampleMedia> MediaOf(InkSet inkSet);

}  // namespace quilset::printer_data
