// The media of the sample printer. Between them they reach every halftone engine and every
// resolution that the back end can select.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "printer_data/printer_folder.h"

namespace quilset::printer_data {

// The host renders at this resolution; each media multiplies it.
constexpr int kHostResolution = 360;

// All of the sample media share these.
constexpr int kPlaneType = 2;
constexpr int kPrintMode = 'p';

// The kinds of paper. Rows of one kind share a media key, so that a MediaType name finds the row
// of the kind in use from its own row on.
enum class PaperKind {
    kPlain = 1,
    kMatte,
    kGlossy,
    kFineArt,
    kCanvas,
    kVinyl,
    kFilm,
    kProofing,
};

struct SampleMedia {
    std::string_view name;  // what the media selects: the paper, the resolution, the dot sizes
    int separationKey;      // rises by one from row to row, from 101
    PaperKind kind;         // the media key
    int hRes;               // dpi, as printed
    int vRes;
    int bitsPerDot;  // 2: three dot sizes; 1: one
    int thickness;   // 0.1 mm
    int dryingTime;  // 0.1 s a pass
    int suction;     // one of the printer's codes: 51, 26, 16, 6, 4
};

// The row that a job takes when neither the host nor an option names one.
constexpr int kDefaultMediaRow = 18;

// In the order of the media table. Both sets have a row kDefaultMediaRow.
std::span<const SampleMedia> MediaOf(InkSet inkSet);

// The MediaType name of a row, as a PostScript job gives it: "B03 Matte Paper 720x720".
std::string MediaTypeName(InkSet inkSet, size_t row);

}  // namespace quilset::printer_data
