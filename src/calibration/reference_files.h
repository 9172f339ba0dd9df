// The files that a calibration reads: the printer's reference tables, which say what was printed
// and how it measured when the printer was right, and the measurement file of the patches as they
// print now.
//
//     801  file index       media and measurement type -> patch layout
//     ...  patch layout     the patch sets: levels printed, slots written, how to fit
//     802  ramp index       patch set -> reference ramp file
//     ...  reference ramp   each ink's measurement at every input amount, big-endian
//     800  output template  the calibration file's text header and slot area
//
// The text tables are cut into sections by "//"; '@' starts a comment.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/bytes.h"
#include "common/calibration_file.h"
#include "common/status.h"
#include "services/memory.h"

namespace quilset {

// Limits of the formats. Tables beyond them are refused.
constexpr size_t kMaxPatchSets = 10;
constexpr size_t kMaxSetSlots = 30;
constexpr size_t kMaxPatchLevels = 10752;  // of one set, all inks together
constexpr size_t kMaxTemplateRows = 256;
constexpr int32_t kRampLength = 256;  // input amounts 0 to 255

struct PatchSet {
    int32_t id = 0;
    int32_t key1 = 0;
    int32_t key2 = 0;
    int32_t nameKey = 0;  // the name's base number plus its place in the name list
    int32_t key3 = 0;
    int32_t mode = 1;  // below 2: proportional least squares; 2 and above: cubic spline
    int32_t patchCount = 0;
    int32_t skipBefore = 0;  // lines of the measurement file before this set's, and after
    int32_t skipAfter = 0;
    std::vector<int32_t> patchLevels;      // by ink, then patch: the input amounts printed
    std::vector<int32_t> slotIds;          // the calibration file's slots that get the tables
    std::vector<int32_t> slotMultipliers;  // in hundredths
    EngineBuffer<int32_t> ramp;            // by ink, amount, component: the reference
    EngineBuffer<int32_t> measured;        // by ink, patch, component: hundredths
};

// The measurement that a job's type stands for.
struct MeasurementKind {
    int32_t typeCode = 0;    // as the ramp index names it
    int32_t components = 0;  // numbers a measurement
};
std::optional<MeasurementKind> MeasurementOfType(int32_t type);

// The number of the patch layout for this media, measurement type and value; nothing when the
// index has no such row or is malformed. The first matching row counts.
std::optional<int32_t> LookupFileIndex(std::string_view index, int32_t mediaKey, int32_t type,
                                       int32_t value);

// The patch sets, with their ramp and measurement buffers allocated for `inkCount` inks and
// `components` numbers a measurement. kBadBlock for a malformed or cut layout, kOutOfMemory.
EngineStatus ParsePatchLayout(std::string_view layout, int32_t inkCount, int32_t components,
                              std::vector<PatchSet>& sets);

// The number of the reference ramp file of a set.
std::optional<int32_t> LookupRampFile(std::string_view index, const PatchSet& set,
                                      int32_t typeCode);

// kBadBlock when the file is shorter than the set's ramps.
EngineStatus LoadReferenceRamps(ByteSpan file, int32_t inkCount, int32_t components, PatchSet& set);

// Every set's measurements, after the file's first line. kBadBlock for a line short of numbers.
EngineStatus ParseMeasurements(std::string_view text, int32_t inkCount, int32_t components,
                               std::vector<PatchSet>& sets);

struct OutputTemplate {
    std::vector<CalibrationSlotRow> rows;  // their names view the template
    size_t headerLength = 0;               // bytes of text before the slot area
};

// Nothing when a section mark is missing, there are too many rows, or a reader of the finished
// file would find the slot area elsewhere.
std::optional<OutputTemplate> ParseOutputTemplate(std::string_view text);

// The next number of a line from `position` on: a run of '*' to '?' characters (and 'e' or 'E'
// within it) that holds a digit. Empty at the line's end.
std::string_view ScanNumberToken(std::string_view line, size_t& position);

// The number in units of 10^-decimals, rounded half up: "12.345" with 2 decimals is 1235.
int32_t ParseFixedPoint(std::string_view text, int32_t decimals);

}  // namespace quilset
