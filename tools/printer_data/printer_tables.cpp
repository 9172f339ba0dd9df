/*
 * Lays out the engine description and the media and paper tables as bytes, then writes them
 * through a PrinterFolder. The functions that build a file only return its bytes;
 * WritePrinterTables alone chooses names and touches the disk. For each ink set, the media table,
 * the paper table and the list of media names all follow the rows of MediaOf, so the same row
 * number means the same medium in all three.
 */
#include "printer_data/printer_tables.h"

#include <quilset/options.h>

#include <array>
#include <iterator>
#include <string>
#include <vector>

namespace quilset::printer_data {
namespace {

constexpr int kDeviceResolution = 720;
constexpr int kPointsPerInch = 72;
constexpr int kUnitsPerPoint = kDeviceResolution / kPointsPerInch;

constexpr int kStandardMediaNames = 4000;
constexpr int kAlternateMediaNames = 4100;

// A media table row holds 13 signed 16-bit fields; those after the plane type stay 0.
constexpr int kMediaFieldCount = 13;
constexpr int kSingleDotSize = 1;
constexpr int kVariableDotSizes = 16;

// The AutoTurn choices of a 44-inch printer, in the order of the module's table of roll widths.
constexpr int kAutoTurnList = 2112;
constexpr const char* kRollWidths[] = {
    "Off",   "44 in",  "36 in", "24 in", "600 mm", "22 in", "20 in", "500 mm",
    "16 in", "400 mm", "14 in", "12 in", "300 mm", "10 in", "8 in",
};

std::vector<std::string> MediaTypeNames(InkSet inkSet) {
    std::vector<std::string> names;
    for (size_t row = 0; row < MediaOf(inkSet).size(); ++row) {
        names.push_back(MediaTypeName(inkSet, row));
    }
    return names;
}

}  // namespace

// The numbers given to PadTo are byte offsets from the start of the file. A field added or widened
// must fit in the gap before the next offset, or the fields after it move.
Bytes EngineDescriptionFile(const EngineDescription& engine) {
    ByteWriter file;
    file.Le32(kDeviceResolution).Le32(kDeviceResolution);
    file.Le32(engine.maxWidthPoints).Le32(engine.maxLengthPoints);
    // Multiplying before dividing keeps the fraction of an inch in widths that are not a multiple
    // of 72 points.
    file.Le32(engine.maxWidthPoints * kHostResolution / kPointsPerInch);  // the widest raster
    file.PadTo(40).Le32(engine.bandHeight).Le16(engine.trayCount);
    file.PadTo(48).Le16(engine.binCount);
    file.PadTo(64).U8(2).U8(engine.planeCount);  // two bits a dot
    file.PadTo(72).Le16(engine.deviceVariant);
    file.PadTo(80).Le32(engine.minWidthPoints).Le32(engine.minLengthPoints);
    // The printable size, with a margin taken off both sides: 3168 points make 31680 units, less 2
    // * 90, so 31500.
    file.Le32(engine.maxWidthPoints * kUnitsPerPoint - 2 * engine.margin);
    file.Le32(engine.maxLengthPoints * kUnitsPerPoint - 2 * engine.margin);
    file.Le32(engine.placement);
    file.Le16(engine.margin).Le16(engine.margin).Le16(engine.margin).Le16(engine.margin);
    return file.Take();
}

Bytes MediaTableFile(std::span<const SampleMedia> media) {
    ByteWriter file;
    file.Le16(std::ssize(media));
    for (const SampleMedia& row : media) {
        // Nine values are listed, and the language sets the other four to 0. The resolutions are
        // stored as multiples of the host resolution, by integer division, so a remainder would be
        // lost.
        const std::array<int, kMediaFieldCount> fields = {
            row.separationKey,
            kPrintMode,
            static_cast<int>(row.kind),  // the media key
            0,
            row.hRes / kHostResolution,
            row.vRes / kHostResolution,
            row.bitsPerDot,
            row.bitsPerDot == 1 ? kSingleDotSize : kVariableDotSizes,
            kPlaneType,
        };
        for (const int field : fields) file.Le16(field);
    }
    return file.Take();
}

Bytes PaperTableFile(std::span<const SampleMedia> media) {
    ByteWriter file;
    file.Le16(std::ssize(media));
    for (const SampleMedia& row : media) {
        // The braces zero the whole row, so fields without a value from the sample media are
        // written as 0 rather than garbage.
        std::array<int, kPaperFieldCount> fields{};
        fields[kPaperSuction] = row.suction;
        fields[kPaperPassDryingTime] = row.dryingTime;
        fields[kPaperThickness] = row.thickness;
        for (const int field : fields) file.Le16(field);
    }
    return file.Take();
}

void WritePrinterTables(const PrinterFolder& folder) {
    folder.Write(kEngineDescriptionName, EngineDescriptionFile({}));
    for (const InkSet inkSet : kInkSets) {
        const bool standard = inkSet == InkSet::kStandard;
        const std::string_view suffix = standard ? "" : "PPI";
        const auto media = MediaOf(inkSet);
        // The suffix goes on the factory tables alone; the name lists of the two ink sets differ
        // by number instead.
        folder.Write(std::string(kFactoryMediaTableName).append(suffix), MediaTableFile(media));
        folder.Write(std::string(kFactoryPaperTableName).append(suffix), PaperTableFile(media));
        folder.WriteStrings(standard ? kStandardMediaNames : kAlternateMediaNames,
                            MediaTypeNames(inkSet));
    }
    // WriteOptionList puts the count in front, so the file starts with "15" and "Off" comes
    // second.
    folder.WriteOptionList(kAutoTurnList, {std::begin(kRollWidths), std::end(kRollWidths)});
}

}  // namespace quilset::printer_data
