#include "printer_data/sample_media.h"

namespace quilset::printer_data {
namespace {

// clang-format off
constexpr SampleMedia kStandardMedia[] = {
    // name                                 key  hRes  vRes  bits  thick  dry
    {"Matte Paper 720x720",                 101,  720,  720,    2,     2,   0},
    {"Glossy Photo 1440x720",               102, 1440,  720,    2,     3,   5},
    {"Fine Art 2880x720",                   103, 2880,  720,    2,     5,  10},
    {"Plain Paper 360x360",                 104,  360,  360,    2,     1,   0},
    {"Banner Vinyl 720x360",                105,  720,  360,    2,     4,  20},
    {"Canvas 360x720",                      106,  360,  720,    2,     6,  10},
    {"Draft 360x360, one dot size",         107,  360,  360,    1,     1,   0},
    {"Line Film 1440x720, one dot size",    108, 1440,  720,    1,     2,  15},
};

constexpr SampleMedia kAlternateMedia[] = {
    {"Archival Matte 720x720",              101,  720,  720,    2,     3,   5},
    {"Archival Lustre 1440x720",            102, 1440,  720,    2,     3,  10},
    {"Outdoor Sign 720x360, one dot size",  103,  720,  360,    1,     4,  25},
};
// clang-format on

}  // namespace

std::span<const SampleMedia> MediaOf(InkSet inkSet) {
    if (inkSet == InkSet::kStandard) return kStandardMedia;
    return kAlternateMedia;
}

}  // namespace quilset::printer_data
