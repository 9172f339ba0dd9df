/*
 * Holds the two fixed media lists, one for each ink set, and gives them out as spans. A medium is
 * known by its position: the row sets its separation key and the number in its MediaType name, and
 * the default row is an index into either list. The colour index and the printer profile lists are
 * sized from these spans, so a row added here reaches them too.
 */
#include "printer_data/sample_media.h"

namespace quilset::printer_data {
namespace {

using enum PaperKind;

// clang-format off
constexpr SampleMedia kStandardMedia[] = {
    // name                                   key  kind       hRes  vRes  bits  thick  dry  suction
    {"Plain Paper 360x360",                   101, kPlain,     360,  360,    2,     1,   0,  51},
    {"Plain Paper 720x360",                   102, kPlain,     720,  360,    2,     1,   0,  51},
    {"Plain Paper 720x720",                   103, kPlain,     720,  720,    2,     1,   5,  51},
    {"Plain Paper 360x360, one dot size",     104, kPlain,     360,  360,    1,     1,   0,  51},
    {"Matte Paper 720x720",                   105, kMatte,     720,  720,    2,     2,   0,  26},
    {"Matte Paper 1440x720",                  106, kMatte,    1440,  720,    2,     2,   5,  26},
    {"Matte Paper 720x720, one dot size",     107, kMatte,     720,  720,    1,     2,   0,  26},
    {"Glossy Photo 720x720",                  108, kGlossy,    720,  720,    2,     3,   5,  16},
    {"Glossy Photo 1440x720",                 109, kGlossy,   1440,  720,    2,     3,  10,  16},
    {"Glossy Photo 2880x720",                 110, kGlossy,   2880,  720,    2,     3,  15,  16},
    {"Fine Art 1440x720",                     111, kFineArt,  1440,  720,    2,     5,  10,  16},
    {"Fine Art 2880x720",                     112, kFineArt,  2880,  720,    2,     5,  15,  16},
    {"Canvas 360x720",                        113, kCanvas,    360,  720,    2,     6,  10,   6},
    {"Canvas 720x720",                        114, kCanvas,    720,  720,    2,     6,  15,   6},
    {"Banner Vinyl 720x360",                  115, kVinyl,     720,  360,    2,     4,  20,   4},
    {"Banner Vinyl 720x720",                  116, kVinyl,     720,  720,    2,     4,  25,   4},
    {"Backlit Film 720x720",                  117, kFilm,      720,  720,    2,     2,  15,  26},
    {"Backlit Film 1440x720, one dot size",   118, kFilm,     1440,  720,    1,     2,  15,  26},
    {"Proofing Paper 720x720",                119, kProofing,  720,  720,    2,     2,   5,  26},
    {"Proofing Paper 1440x720",               120, kProofing, 1440,  720,    2,     2,  10,  26},
};

// Rows here don't match the standard list row for row: key 103 is plain paper at 720x360 with one
// dot size here, but 720x720 with three there. A key therefore means something only together with
// its ink set. The key is 101 plus the row index, so a row put in the middle renumbers all those
// after it. The resolution and dot size in a name are plain text and must be kept equal to the
// columns beside it. Each resolution used is also one of those in kResolutions of
// raster_tables.cpp, which gives it a weave.
constexpr SampleMedia kAlternateMedia[] = {
    {"Plain Paper 360x360",                   101, kPlain,     360,  360,    2,     1,   0,  51},
    {"Plain Paper 720x720",                   102, kPlain,     720,  720,    2,     1,   5,  51},
    {"Plain Paper 720x360, one dot size",     103, kPlain,     720,  360,    1,     1,   0,  51},
    {"Archival Matte 720x720",                104, kMatte,     720,  720,    2,     3,   5,  26},
    {"Archival Matte 1440x720",               105, kMatte,    1440,  720,    2,     3,  10,  26},
    {"Archival Lustre 720x720",               106, kGlossy,    720,  720,    2,     3,  10,  16},
    {"Archival Lustre 1440x720",              107, kGlossy,   1440,  720,    2,     3,  10,  16},
    {"Archival Lustre 2880x720",              108, kGlossy,   2880,  720,    2,     3,  15,  16},
    {"Fine Art 1440x720",                     109, kFineArt,  1440,  720,    2,     5,  10,  16},
    {"Fine Art 2880x720",                     110, kFineArt,  2880,  720,    2,     5,  15,  16},
    {"Canvas 720x720",                        111, kCanvas,    720,  720,    2,     6,  15,   6},
    {"Outdoor Sign 720x360, one dot size",    112, kVinyl,     720,  360,    1,     4,  25,   4},
    {"Outdoor Sign 720x720",                  113, kVinyl,     720,  720,    2,     4,  25,   4},
    {"Backlit Film 720x720",                  114, kFilm,      720,  720,    2,     2,  15,  26},
    {"Backlit Film 1440x720",                 115, kFilm,     1440,  720,    2,     2,  20,  26},
    {"Canvas 360x720",                        116, kCanvas,    360,  720,    2,     6,  10,   6},
    {"Proofing Paper 360x360",                117, kProofing,  360,  360,    2,     2,   0,  26},
    {"Proofing Paper 720x720, one dot size",  118, kProofing,  720,  720,    1,     2,   5,  26},
    {"Proofing Paper 720x720",                119, kProofing,  720,  720,    2,     2,   5,  26},
};
// clang-format on

static_assert(std::size(kStandardMedia) > kDefaultMediaRow);
// The default is index 18, so a list needs at least 19 rows. This one has exactly 19 and can't
// lose a row without failing here. In both lists that row is the proofing paper at 720x720 with
// three dot sizes, but the check covers only the length, not which medium ends up there.
static_assert(std::size(kAlternateMedia) > kDefaultMediaRow);

}  // namespace

// The span points at a constant array that lives as long as the program, so callers may keep it.
// The lengths differ, 20 rows and 19, so a row number valid for one ink set may lie past the end
// of the other.
std::span<const SampleMedia> MediaOf(InkSet inkSet) {
    if (inkSet == InkSet::kStandard) return kStandardMedia;
    // Every value other than kStandard ends up here.
    return kAlternateMedia;
}

// The row counts from 0 and must be less than the size of the ink set's list, as the index below
// is not checked.
std::string MediaTypeName(InkSet inkSet, size_t row) {
    // Names count from 1 and have at least two digits: row 2 of the standard list gives "B03 Plain
    // Paper 720x720", and row 9 begins with "B10".
    const std::string number = std::to_string(row + 1);
    // The name is a string_view, which append accepts but the + of std::string does not before
    // C++26.
    return std::string(number.size() < 2 ? "B0" : "B")
        .append(number)
        .append(" ")
        .append(MediaOf(inkSet)[row].name);
}

}  // namespace quilset::printer_data
