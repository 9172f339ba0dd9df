/*
 * Works out the raster tables of a printer from its head and turns them into files of 16-bit
 * values. SampleRasterTables puts in an unwoven row and then calls AddWeave for each resolution
 * and dot depth, which fills the weaves, the shared feed and mask patterns and the print-mode rows
 * of one RasterTables. These refer to each other by map key and row index, so the order of the
 * calls settles the numbers. WriteRasterTables flattens the result and hands it to the folder,
 * while the two packing tables depend on the dot depth alone.
 */
#include "printer_data/raster_tables.h"

#include <numeric>

#include "printer_data/byte_writer.h"

namespace quilset::printer_data {
namespace {

// Row 0 takes this count whatever head is passed in; the woven rows divide head.nozzles instead.
constexpr int kUnwovenRows = 24;

// The resolutions of the sample media.
constexpr std::pair<int, int> kResolutions[] = {{360, 360}, {720, 360},  {720, 720},
                                                {360, 720}, {1440, 720}, {2880, 720}};

// Rows of length-prefixed tables, and entries {key, n, values} of keyed ones.
std::vector<int> RowTable(const std::vector<std::vector<int>>& rows) {
    // The leading value is the width of a row, not the number of rows, and is taken from the first
    // row, so all rows must be equally long. No rows at all give the single value 0.
    std::vector<int> values{rows.empty() ? 0 : static_cast<int>(rows.front().size())};
    for (const auto& row : rows) values.insert(values.end(), row.begin(), row.end());
    return values;
}

std::vector<int> CountedTable(const std::vector<std::vector<int>>& rows) {
    // Here the leading value is the number of rows; a reader has to know their width.
    std::vector<int> values{static_cast<int>(rows.size())};
    for (const auto& row : rows) values.insert(values.end(), row.begin(), row.end());
    return values;
}

// The map is ordered, so entries come out by rising key: one pattern {179, 181} under key 1
// becomes 1, 1, 2, 179, 181.
std::vector<int> KeyedTable(const std::map<int, std::vector<int>>& patterns) {
    std::vector<int> values{static_cast<int>(patterns.size())};
    for (const auto& [key, pattern] : patterns) {
        values.push_back(key);
        values.push_back(static_cast<int>(pattern.size()));
        values.insert(values.end(), pattern.begin(), pattern.end());
    }
    return values;
}

// Returns the key of an equal pattern if there is one, so weaves share patterns. New keys go one
// above the highest and begin at 1, which keeps them apart from the negative feed and mask values
// that are not keys.
int AddPattern(std::map<int, std::vector<int>>& patterns, const std::vector<int>& pattern) {
    for (const auto& [key, existing] : patterns) {
        if (existing == pattern) return key;
    }
    const int key = patterns.empty() ? 1 : patterns.rbegin()->first + 1;
    patterns[key] = pattern;
    return key;
}

// The dots of a byte whose index modulo `columns` is `kept`, gathered into part `part` of the
// output byte, the first part highest.
uint8_t Gather(int value, int bitsPerDot, int columns, int kept, int part) {
    // Dot 0 is in the highest bits. With one bit per dot and two columns, the value 0x55 has dots
    // 1, 3, 5 and 7 set; keeping column 1 gives 0xF0 as part 0 and 0x0F as part 1. Parts never
    // overlap, so the results for neighbouring bytes can be joined with OR.
    const int dots = 8 / bitsPerDot;
    const int perPart = dots / columns;
    const int dotMask = (1 << bitsPerDot) - 1;
    int out = 0;
    int placed = 0;
    for (int dot = 0; dot < dots; ++dot) {
        if (dot % columns != kept) continue;
        const int code = (value >> ((dots - 1 - dot) * bitsPerDot)) & dotMask;
        const int target = part * perPart + placed++;
        out |= code << ((dots - 1 - target) * bitsPerDot);
    }
    return static_cast<uint8_t>(out);
}

}  // namespace

// The order is the column order of table 1, and AddWeave also compares weaves by this list. A
// field left out here would be missing from the file and would let different weaves count as one.
std::vector<int> WeaveRow::Values() const {
    return {rowsA,       rowsB,       idleRows,       fillerRows, topFeed, topMask,
            bodyFeed,    bodyMask,    bottomFeed,     bottomMask, pageEnd, columnPasses,
            overlapRows, columnCount, transitionFeed, topLimit};
}

std::vector<int> PrintModeRow::Values() const {
    return {printMode,  hRes,    vRes,    passForm,      modeKey, weaveRow, dotPositionByte,
            bitsPerDot, divisor, edgeRow, pageStartByte, headKey, monoByte};
}

void RasterTables::AddWeave(const PrintHead& head, int hRes, int vRes, int bitsPerDot,
                            int printMode) {
    // The head's rows lie `interleave` lines apart; `columnPasses` passes share each line.
    const int interleave = vRes / head.dpi;
    // The nozzles are split among the passes that share a line: with 180 nozzles, one pass uses
    // 180 rows, two use 90 and four use 45. rowsB takes the remainder, so rowsA and rowsB add up
    // to the whole head when the division is exact.
    const int columnPasses = hRes >= 2880 ? 4 : hRes >= 720 ? 2 : 1;
    const int rows = head.nozzles / columnPasses;

    WeaveRow weave{.rowsA = rows,
                   .rowsB = rows * (columnPasses - 1),
                   .topFeed = columnPasses > 1 ? -6 : -1,
                   .columnPasses = columnPasses,
                   .columnCount = columnPasses};
    // A feed of the row count visits every residue when it shares no factor with the
    // interleave; otherwise `interleave` feeds that add up to as much do, one line short each
    // but the last.
    if (std::gcd(rows, interleave) != 1) {
        std::vector<int> feeds(static_cast<size_t>(interleave), rows - 1);
        feeds.back() = rows - 1 + interleave;
        weave.bodyFeed = AddPattern(feedPatterns, feeds);
    }
    if (columnPasses == 4) {
        // Each mask keeps one dot in four, and the four together cover the byte. A dot is two bits
        // wide in the first set and one bit in the second, so 0x88 keeps dots 0 and 4.
        const std::vector<int> masks = bitsPerDot == 2 ? std::vector<int>{0xC0, 0x30, 0x0C, 0x03}
                                                       : std::vector<int>{0x88, 0x44, 0x22, 0x11};
        std::vector<int> repeated;
        // Each mask is held for `interleave` entries before the next, so an interleave of 4 turns
        // the 4 masks into 16 entries for the body and bottom, while the top changes mask at every
        // entry.
        for (const int mask : masks) repeated.insert(repeated.end(), interleave, mask);
        weave.topMask = AddPattern(maskPatterns, masks);
        weave.bodyMask = weave.bottomMask = AddPattern(maskPatterns, repeated);
    }
    // An equal weave is reused: 1440x720 gets the row of 720x720, as both use two passes and the
    // same feeds. Index 0 means not woven to a print-mode row, so that row must be in the list
    // before the first call.
    int row = 0;
    for (; row < static_cast<int>(weaves.size()); ++row) {
        if (weaves[row].Values() == weave.Values()) break;
    }
    if (row == static_cast<int>(weaves.size())) weaves.push_back(weave);
    for (const int passForm : {0, 1, 2}) {
        printModes.push_back({.printMode = printMode,
                              .hRes = hRes,
                              .vRes = vRes,
                              .passForm = passForm,
                              .weaveRow = row,
                              .bitsPerDot = bitsPerDot,
                              .divisor = head.dpi});
    }
}

RasterTables SampleRasterTables(const PrintHead& head) {
    RasterTables tables;
    // Row 0 prints without weaving, a band of lines a pass.
    tables.weaves.push_back({.rowsA = kUnwovenRows, .topFeed = -9, .bottomFeed = -9});
    // The 12 calls leave 36 print-mode rows but only 7 weaves with the default head, counting row
    // 0. Only 2880x720 needs a weave for each dot depth, because its masks differ.
    for (const auto& [hRes, vRes] : kResolutions) {
        for (const int bits : {1, 2}) tables.AddWeave(head, hRes, vRes, bits);
    }
    // Repeats from 3 bytes; no top offset; no nozzle-row offsets.
    tables.modeParameters = {-3, 0, 0, 0, 1, 0, 0, 0, -1};
    // ESC r colours; a return after each colour; ESC ( D and ESC i; absolute moves; 4-byte
    // feeds; positions in dots; ESC ( i at page start; ESC i colour codes of the second table.
    tables.jobOptions = {0, 1, 0, 1, 1, 1, 1, 0, 1, 0, 0, 1};
    return tables;
}

// No count or header is added here, so any leading length must already be among the values, and
// each value has to fit in 16 bits.
Bytes TableFile(std::span<const int> values) {
    ByteWriter file;
    for (const int value : values) file.Le16(value);
    return file.Take();
}

Bytes PackingTableFile(int bitsPerDot) {
    // After the leading 0 come blocks of 256 values, one for each input byte: 4 blocks for two
    // columns, then 16 for four. The four-column entry for a pass, part and byte x is therefore at
    // 1025 + (pass * 4 + part) * 256 + x.
    std::vector<int> values{0};
    for (const int columns : {2, 4}) {
        for (int pass = 0; pass < columns; ++pass) {
            for (int part = 0; part < columns; ++part) {
                for (int x = 0; x < 256; ++x) {
                    // Pass 0 gathers the last column and the final pass column 0.
                    values.push_back(Gather(x, bitsPerDot, columns, columns - 1 - pass, part));
                }
            }
        }
    }
    // These six blocks, from value 5121 on, leave the kept dots in place instead of closing them
    // up. They follow the same order as the gathered blocks, two columns before four and the last
    // column first.
    const std::vector<int> masks = bitsPerDot == 2
                                       ? std::vector<int>{0x33, 0xCC, 0x03, 0x0C, 0x30, 0xC0}
                                       : std::vector<int>{0x55, 0xAA, 0x11, 0x22, 0x44, 0x88};
    for (const int mask : masks) {
        for (int x = 0; x < 256; ++x) values.push_back(x & mask);
    }
    return TableFile(values);
}

void WriteRasterTables(const PrinterFolder& folder, const RasterTables& tables) {
    std::vector<std::vector<int>> weaves;
    for (const WeaveRow& weave : tables.weaves) weaves.push_back(weave.Values());
    std::vector<std::vector<int>> modes;
    for (const PrintModeRow& mode : tables.printModes) modes.push_back(mode.Values());

    // The other tables go in first and try_emplace leaves an existing number alone, so a table
    // given there under a number such as 1 or 1014 replaces the one worked out below.
    std::map<int, std::vector<int>> files = tables.otherTables;
    files.try_emplace(1, RowTable(weaves));
    files.try_emplace(101, KeyedTable(tables.feedPatterns));
    files.try_emplace(102, KeyedTable(tables.maskPatterns));
    std::vector<int> parameters{static_cast<int>(tables.modeParameters.size())};
    parameters.insert(parameters.end(), tables.modeParameters.begin(), tables.modeParameters.end());
    files.try_emplace(1001, parameters);
    std::vector<int> options{static_cast<int>(tables.jobOptions.size())};
    options.insert(options.end(), tables.jobOptions.begin(), tables.jobOptions.end());
    files.try_emplace(1014, options);
    // The three numbers receive identical contents.
    for (const int number : {1101, 1102, 1103}) files.try_emplace(number, CountedTable(modes));
    for (const auto& [number, values] : files) folder.WriteRasterTable(number, TableFile(values));
    folder.WriteRasterTable(103, PackingTableFile(1));
    folder.WriteRasterTable(104, PackingTableFile(2));
}

}  // namespace quilset::printer_data
