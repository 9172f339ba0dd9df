/*
 * Writes the calibration data of a sample printer folder: for each ink set the output template,
 * the index files, the patch layout and the reference ramps, then one sample measurement and the
 * printer command files. SamplePatchSets is the common source for the layout, the ramp index and
 * the measurement text, which must agree on the order of sets, inks and levels. InkAlone supplies
 * the colours for both the ramps and the measurement, so the two differ only by the printed
 * amounts and their rounding. Inks are numbered by their place in kCalibrationOrder throughout.
 */
#include "printer_data/calibration_files.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "printer_data/ink_model.h"
#include "printer_data/sample_media.h"
#include "printer_data/sample_profiles.h"

namespace quilset::printer_data {
namespace {

constexpr int kPreparatoryCommandList = 6251;
constexpr int kCommandList = 6250;

// The calibration's ink order, as the separation engine takes its tables.
constexpr Ink kCalibrationOrder[kCalibrationInkCount] = {
    Ink::kCyan,      Ink::kMagenta,      Ink::kYellow,     Ink::kBlack,
    Ink::kLightCyan, Ink::kLightMagenta, Ink::kLightBlack,
};

// Hundredths, as the reference files and the measuring tool give them.
std::array<int, 3> Hundredths(const Xyz& xyz) {
    // Rounds to the nearest hundredth: 95.047 becomes 9505.
    return {static_cast<int>(std::lround(xyz.x * 100)), static_cast<int>(std::lround(xyz.y * 100)),
            static_cast<int>(std::lround(xyz.z * 100))};
}

// Puts single spaces between the words and ends the line; an empty list gives a line break alone.
std::string Joined(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) line.append(line.empty() ? "" : " ").append(word);
    return line + "\n";
}

std::string SlotName(const SampleMedia& media) {
    std::string name = std::to_string(media.separationKey);
    return name.insert(0, 1, 'S');
}

// The media's separation keys rise by one from the first.
std::string MediaNameList(std::span<const SampleMedia> media) {
    // Gives the first key as a bare number and then the name of each slot, as in "12 S12 S13" for
    // the keys 12 and 13. The list must not be empty, because front() is read unchecked.
    std::vector<std::string> words = {std::to_string(media.front().separationKey)};
    for (const SampleMedia& row : media) words.push_back(SlotName(row));
    return Joined(words);
}

// Builds a text part that lists the slots and, right behind it, the binary tables of those slots.
// Both parts run in the order of MediaOf, so the slot number in the text is also the position of
// its tables.
Bytes OutputTemplate(InkSet inkSet) {
    const auto media = MediaOf(inkSet);
    std::string text =
        "@ The calibration file of one media: which slot a job takes, then the slots\n";
    text += "//200 calibration slots\n";
    text += "@ slot  name  hRes  vRes  plane  bits\n";
    for (size_t row = 0; row < media.size(); ++row) {
        text += Joined({std::to_string(row), SlotName(media[row]), std::to_string(media[row].hRes),
                        std::to_string(media[row].vRes), std::to_string(kPlaneType),
                        std::to_string(media[row].bitsPerDot)});
    }
    text += "//end of slots\n" + MediaNameList(media) + "//\n";

    // Until a calibration replaces them, every table leaves its amounts as they are.
    ByteWriter file;
    file.Text(text);
    for (size_t slot = 0; slot < media.size(); ++slot) {
        // A slot is filled with whole tables of 256 bytes, so kSlotSize has to be a multiple of
        // 256 for the slots to come out at full size.
        for (int table = 0; table < kSlotSize / 256; ++table) {
            for (int amount = 0; amount < 256; ++amount) file.U8(amount);
        }
    }
    return file.Take();
}

Bytes FileIndex(InkSet inkSet) {
    const auto media = MediaOf(inkSet);
    std::string text = "//file index\n@ layout  media  measurement  value\n";
    for (const SampleMedia& row : media) {
        // All media share one patch layout block; the slot name tells the rows apart.
        text += Joined({std::to_string(kPatchLayoutBlock), SlotName(row), "XYZ", "0"});
    }
    text += "/end\n" + MediaNameList(media) + "Density Gray XYZ\n";
    return ToBytes(text);
}

std::string SetName(size_t set) { return set == 0 ? "Linear" : "Curve"; }

// Writes a table of the sets and then a body for each set in the same order: a line of slots, a
// line with one multiplier for each slot, and the levels repeated once for each ink.
Bytes PatchLayout(InkSet inkSet) {
    const auto sets = SamplePatchSets(inkSet);
    std::string text = "//patch sets\n10 Linear Curve\n//200\n";
    text += "@ id  name  key1  key2  key3  mode  patches  before  after  slots\n";
    for (size_t set = 0; set < sets.size(); ++set) {
        // Sets are numbered from 1 in the files but from 0 in the code.
        text += Joined({std::to_string(set + 1), sets[set].name, std::to_string(set + 1), "0", "0",
                        std::to_string(sets[set].mode), std::to_string(sets[set].levels.size()),
                        "1", "0", std::to_string(sets[set].slots.size())});
    }
    text += "/end\n";
    for (const PatchSetLayout& set : sets) {
        std::vector<std::string> slots;
        std::vector<std::string> multipliers;
        for (const int slot : set.slots) {
            slots.push_back(std::to_string(slot));
            multipliers.emplace_back("1.00");
        }
        text += Joined(slots) + Joined(multipliers);
        std::vector<std::string> levels;
        for (const int level : set.levels) levels.push_back(std::to_string(level));
        for (int ink = 0; ink < kCalibrationInkCount; ++ink) text += Joined(levels);
        text += "@ end of set\n";
    }
    return ToBytes(text);
}

Bytes RampIndex(InkSet inkSet) {
    const auto sets = SamplePatchSets(inkSet);
    std::string text = "//200 ramp files\n@ file  set  key1  key2  key3  mode  measurement\n";
    for (size_t set = 0; set < sets.size(); ++set) {
        // The block number must be the one under which WriteCalibrationFiles stores the ramp of
        // this set.
        text += Joined({std::to_string(kFirstRampBlock + static_cast<int>(set)), sets[set].name,
                        std::to_string(set + 1), "0", "0", std::to_string(sets[set].mode), "XYZ"});
    }
    text += "/end\n10 Linear Curve\nGray XYZ\n";
    return ToBytes(text);
}

// Holds X, Y and Z as 16-bit big-endian numbers for each amount of each ink. An amount takes 6
// bytes and an ink 1536, so ink 1 at amount 2 starts at byte 1548.
Bytes ReferenceRamps(InkSet inkSet) {
    ByteWriter file;
    for (int ink = 0; ink < kCalibrationInkCount; ++ink) {
        for (int amount = 0; amount < 256; ++amount) {
            for (const int value : Hundredths(InkAlone(inkSet, ink, amount))) file.Be16(value);
        }
    }
    return file.Take();
}

void WriteCommandFiles(const PrinterFolder& folder) {
    constexpr char kEscape = 0x1b;
    // The commands are joined as strings with plain literals, which end at their first zero byte;
    // a command that contains a zero would need its length given.
    const std::string reset = std::string(1, kEscape) + "@";
    folder.Write(R"(_data\Commands\Wake.prn)", ToBytes(reset));
    folder.Write(R"(_data\Commands\NozzleCheck.prn)", ToBytes(reset + kEscape + "(n\x01" + "\f"));
    folder.Write(R"(_data\Commands\Cleaning.prn)", ToBytes(reset + kEscape + "(c\x02"));
    // The first entry wakes the printer before its check; the cleaning needs no such start.
    folder.WriteStrings(kPreparatoryCommandList, {R"(_data\Commands\Wake.prn)"});
    // The order matters: the nozzle check comes first, to match the first entry of the preparatory
    // list.
    folder.WriteStrings(kCommandList,
                        {R"(_data\Commands\NozzleCheck.prn)", R"(_data\Commands\Cleaning.prn)"});
}

}  // namespace

// Slots are positions in MediaOf, not separation keys. The first half, rounded down, goes to the
// first set and the rest to the second: five media give slots 0 and 1, then 2, 3 and 4. With a
// single media the first set has no slots.
std::vector<PatchSetLayout> SamplePatchSets(InkSet inkSet) {
    const auto media = static_cast<int>(MediaOf(inkSet).size());
    std::vector<PatchSetLayout> sets = {{SetName(0), 1, {51, 102, 153, 204}, {}},
                                        {SetName(1), 2, {28, 56, 84, 112, 140, 168, 196, 224}, {}}};
    for (int slot = 0; slot < media; ++slot) sets[slot < media / 2 ? 0 : 1].slots.push_back(slot);
    return sets;
}

// Scales the ink's large-dot density by its coverage and takes the colour of that: an amount of
// 102 is a coverage of 0.4. Amounts outside 0 to 255 are clamped, but ink is used as an index
// unchecked and must be below kCalibrationInkCount.
Xyz InkAlone(InkSet inkSet, int ink, double amount) {
    const double coverage = std::clamp(amount, 0.0, 255.0) / 255;
    const Density full = DotDensity(inkSet, kCalibrationOrder[ink], DotSize::kLarge);
    return PrintedColor({full.red * coverage, full.green * coverage, full.blue * coverage});
}

// Calls printed with the ink and the level asked for, and gives the colour of the amount it
// returns. Patches follow by set, then ink, then level, the order in which PatchLayout lists them;
// the lines carry no ink or level, so their position alone identifies them.
std::string MeasurementFileText(InkSet inkSet, const PrintedAmount& printed) {
    std::string text = "# NORVA VantrelOsmindaret 2.1, XYZ in hundredths\n";
    const auto sets = SamplePatchSets(inkSet);
    for (size_t set = 0; set < sets.size(); ++set) {
        text += "# patch set " + std::to_string(set + 1) + "\n";
        for (int ink = 0; ink < kCalibrationInkCount; ++ink) {
            for (const int level : sets[set].levels) {
                const Xyz xyz = InkAlone(inkSet, ink, printed(ink, level));
                std::array<char, 80> line{};
                std::snprintf(line.data(), line.size(), "X %.2f Y %.2f Z %.2f\n", xyz.x, xyz.y,
                              xyz.z);
                text += line.data();
            }
        }
    }
    return text;
}

void WriteCalibrationFiles(const PrinterFolder& folder) {
    for (const InkSet inkSet : kInkSets) {
        folder.WriteDataBlock(inkSet, kOutputTemplateBlock, OutputTemplate(inkSet));
        folder.WriteDataBlock(inkSet, kFileIndexBlock, FileIndex(inkSet));
        folder.WriteDataBlock(inkSet, kRampIndexBlock, RampIndex(inkSet));
        folder.WriteDataBlock(inkSet, kPatchLayoutBlock, PatchLayout(inkSet));
        // The ramps depend on the ink set only, so they are built once and stored under the block
        // number of each patch set.
        const Bytes ramps = ReferenceRamps(inkSet);
        for (size_t set = 0; set < SamplePatchSets(inkSet).size(); ++set) {
            folder.WriteDataBlock(inkSet, kFirstRampBlock + static_cast<int>(set), ramps);
        }
    }
    // A printer whose cyan has grown weak.
    const std::string measurements = MeasurementFileText(
        InkSet::kStandard,
        [](int ink, double amount) { return ink == 0 ? 0.93 * amount : amount; });
    folder.Write(kSampleMeasurementName, ToBytes(measurements));
    WriteCommandFiles(folder);
}

}  // namespace quilset::printer_data
