// The printer's raster tables: numbered files of signed 16-bit little-endian values, read while
// a job opens. They decide everything that differs from one print mode to another.
//
//     1          stage rows, by mode number        101, 102   feed and mask patterns
//     103, 104   column packing tables             105        edge-stage rows
//     106        six-stage records                 107        nozzle-row offsets of the planes
//     1001       mode parameters                   1014       job options
//     1015, 1016 variants of mode numbers          1101-1107  print-mode rows and their data
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "rasterout/raster_context.h"
#include "services/memory.h"

namespace quilset {

enum RasterTableNumber : int32_t {
    kStageRowTable = 1,
    kFeedPatternTable = 101,
    kMaskPatternTable = 102,
    kOneBitPackingTable = 103,
    kTwoBitPackingTable = 104,
    kEdgeRowTable = 105,
    kSixStageTable = 106,
    kRowOffsetTable = 107,
    kModeParameterTable = 1001,
    kJobOptionTable = 1014,
    kModeVariantTable = 1015,
    kEdgeVariantTable = 1016,
    kGrayModeTable = 1101,
    kFourColorModeTable = 1102,
    kSevenColorModeTable = 1103,
    kColorModeRowTable = 1104,
    kGrayModeRowTable = 1105,
    kModeRowTable = 1106,
    kModeDataTable = 1107,
};

// A table's values; reading past its end gives nothing, never other memory.
class RasterTableFile {
public:
    // Nothing when the file cannot be read.
    static std::optional<RasterTableFile> Load(int32_t number);

    size_t Size() const { return values_.size(); }
    std::optional<int32_t> At(size_t index) const {
        if (index >= values_.size()) return std::nullopt;
        return values_[index];
    }
    int32_t Or(size_t index, int32_t fallback) const { return At(index).value_or(fallback); }
    std::span<const int16_t> Values() const { return {values_.data(), values_.size()}; }

    // Rows of a table that starts with their length: row r at 1 + length x r. Nothing when the
    // row is not whole.
    std::optional<std::span<const int16_t>> Row(int32_t row, int32_t minimumLength) const;

private:
    HeapBuffer<int16_t> values_;
};

// Table 1001, kept until the print mode is known.
struct ModeParameters {
    int8_t minimumRepeat = -3;
    int32_t topOffset = 0;
    int32_t variantStyle = 1;
    std::optional<int32_t> sixStageTopOffset;
    int32_t blankAboveLine = 0;
    int32_t reader = 0;
    int32_t offsetRow = -1;
    std::optional<int32_t> headOffsetMode;
    std::optional<int32_t> offsetBaseResolution;
    int32_t maxPlaneOffset = 0;
};

[[nodiscard]] std::optional<ModeParameters> ReadModeParameters(const RasterJobContext& job);
[[nodiscard]] bool ReadJobOptions(RasterJobContext& job);

// Chooses the print mode and fills the stages' rows, rules and patterns.
[[nodiscard]] bool SelectPrintMode(RasterJobContext& job, const ModeParameters& parameters);

[[nodiscard]] bool ReadRowOffsets(RasterJobContext& job);

// The packing tables of every stage that packs columns.
[[nodiscard]] bool BuildStagePacking(RasterJobContext& job);

}  // namespace quilset
