/*
 * Squeezes a line of dot bytes down to the columns that one pass prints, by table lookup.
 * BuildPackingTables has to run first for a stage: it turns the 16-bit entries of the table file
 * into byte tables and stores them with the stage's parameters. PackColumns then reads the tables
 * of the current stage, lets the mask pick a row, and ORs the looked-up bytes of several source
 * bytes into each output byte. ColumnPhase needs no tables; it shifts a position by an amount that
 * depends on the first mask of the pass.
 */
#include "rasterout/column_packer.h"

#include <array>

#include "rasterout/pass_schedule.h"

namespace quilset {
namespace {

// Where the sections of the table file start, in 16-bit entries.
constexpr size_t kTwoColumnTables = 1;
// Each section ends where the next begins. Two columns by two passes take 4 tables of 256 entries,
// so this one starts at 1 + 1024; four by four take 16 tables, and 1025 + 4096 gives 5121.
constexpr size_t kFourColumnTables = 1025;
constexpr size_t kTwoPassRows = 5121;   // also the one-column tables for K of 1 or 2
constexpr size_t kFourPassRows = 5633;  // also the one-column tables for K = 4
constexpr size_t kTableSize = 256;

// The plain tables serve whole masks. The even and odd ones hold the two halves of the same bytes
// for the sub-masks, and are built only for stages with overlapping rows.
enum class TableGroup { kPlain, kEven, kOdd };

struct MaskTables {
    uint16_t oneBit;
    uint16_t twoBits;
    TableGroup group;
    int32_t row;
};

// A sub-mask shares the row of the whole mask it belongs to: 0x4444 and 0x1111 together make
// 0x5555, and all three use row 0.
constexpr MaskTables kTwoPassMasks[] = {
    {0x5555, 0x3333, TableGroup::kPlain, 0}, {0xAAAA, 0xCCCC, TableGroup::kPlain, 1},
    {0x4444, 0x3030, TableGroup::kEven, 0},  {0x8888, 0xC0C0, TableGroup::kEven, 1},
    {0x1111, 0x0303, TableGroup::kOdd, 0},   {0x2222, 0x0C0C, TableGroup::kOdd, 1},
};

// Some of these masks stand in the list above with other tables, 0x1111 as an odd half for
// instance, so K has to choose the list before a mask is looked up.
constexpr MaskTables kFourPassMasks[] = {
    {0x1111, 0x0303, TableGroup::kPlain, 0}, {0x2222, 0x0C0C, TableGroup::kPlain, 1},
    {0x4444, 0x3030, TableGroup::kPlain, 2}, {0x8888, 0xC0C0, TableGroup::kPlain, 3},
    {0x1010, 0x0300, TableGroup::kEven, 0},  {0x2020, 0x0C00, TableGroup::kEven, 1},
    {0x4040, 0x3000, TableGroup::kEven, 2},  {0x8080, 0xC000, TableGroup::kEven, 3},
    {0x0101, 0x0003, TableGroup::kOdd, 0},   {0x0202, 0x000C, TableGroup::kOdd, 1},
    {0x0404, 0x0030, TableGroup::kOdd, 2},   {0x0808, 0x00C0, TableGroup::kOdd, 3},
};

// At 2 bits a dot only: one dot in eight, the low byte's masks taking the odd bytes.
constexpr MaskTables kEightPassMasks[] = {
    {0, 0x0003, TableGroup::kPlain, 0}, {0, 0x0300, TableGroup::kPlain, 0},
    {0, 0x000C, TableGroup::kPlain, 1}, {0, 0x0C00, TableGroup::kPlain, 1},
    {0, 0x0030, TableGroup::kPlain, 2}, {0, 0x3000, TableGroup::kPlain, 2},
    {0, 0x00C0, TableGroup::kPlain, 3}, {0, 0xC000, TableGroup::kPlain, 3},
};

// Either mask of an entry selects its tables, whatever the dot depth.
std::optional<MaskTables> FindTables(std::span<const MaskTables> masks, uint16_t mask) {
    for (const MaskTables& entry : masks) {
        // A one-bit mask of 0 marks an entry that has none. Without the test, a mask of 0 would
        // match the first entry for eight passes.
        if ((entry.oneBit != 0 && entry.oneBit == mask) || entry.twoBits == mask) return entry;
    }
    return std::nullopt;
}

uint8_t LowByte(int16_t value) { return static_cast<uint8_t>(value); }

}  // namespace

// Fills one table of 256 bytes for each pass and part, at (pass * s + part) * 256. The result is
// false when K and the column count have no section, when memory runs out, or when `values` ends
// too early.
bool BuildPackingTables(RasterJobContext& job, int32_t stage, std::span<const int16_t> values) {
    StageParams& params = job.params[stage];
    int32_t k = params.columnPasses;
    int32_t s = params.columnCount;
    if (k < 1 || s < 1 || s > k) return false;
    // Eight passes or columns use the tables for four, and a single pass those for two. `params`
    // keeps the unreduced numbers; the reduced ones go to tableColumns and tablePasses, which
    // PackColumns checks against.
    if (k == 8) k = 4;
    if (s == 8) s = 4;
    if (k == 1 && s == 1) k = 2;
    size_t section = 0;
    if (s == 1) {
        if (k == 2) {
            section = kTwoPassRows;
        } else if (k == 4) {
            section = kFourPassRows;
        } else {
            return false;
        }
    } else if (s == 2) {
        section = kTwoColumnTables;
    } else if (s == 4) {
        section = kFourColumnTables;
    } else {
        return false;
    }
    PackingTables& tables = params.packing;
    const size_t count = static_cast<size_t>(s) * k * kTableSize;
    if (!tables.plain.Allocate(count)) return false;
    tables.tableColumns = s;
    tables.tablePasses = k;
    auto entry = [&values](size_t index) -> std::optional<uint8_t> {
        if (index >= values.size()) return std::nullopt;
        return LowByte(values[index]);
    };
    if (k == s) {
        for (size_t i = 0; i < count; ++i) {
            const auto value = entry(section + i);
            if (!value) return false;
            tables.plain[i] = *value;
        }
    } else {
        // With fewer columns than passes, two lookups are folded into one table: a byte goes
        // through the pass's own row first, and the result through the section.
        const size_t sourceSize =
            (s == 1 ? static_cast<size_t>(k) : static_cast<size_t>(s) * s) * kTableSize;
        size_t rows = 0;
        if (k == 2) {
            rows = kTwoPassRows;
        } else if (k == 4) {
            rows = kFourPassRows;
        } else {
            return false;
        }
        for (int32_t pass = 0; pass < k; ++pass) {
            for (int32_t part = 0; part < s; ++part) {
                for (size_t x = 0; x < kTableSize; ++x) {
                    const auto translated = entry(rows + pass * kTableSize + x);
                    if (!translated) return false;
                    // For two columns and four passes, pass 3 gives 3 * 2 * 256 = 1536, which the
                    // modulus of 1024 brings down to 512; part 1 adds 256, so the lookup starts
                    // 768 entries into the section. Passes 2 and 3 thus reuse what passes 0 and 1
                    // read there.
                    const size_t index = *translated +
                                         (static_cast<size_t>(pass) * s * kTableSize) % sourceSize +
                                         part * kTableSize;
                    const auto value = entry(section + index);
                    if (!value) return false;
                    tables.plain[(static_cast<size_t>(pass) * s + part) * kTableSize + x] = *value;
                }
            }
        }
    }
    if (params.overlapRows >= 1) {
        if (!tables.even.Allocate(count) || !tables.odd.Allocate(count)) return false;
        // The two masks are complements, so even and odd split a plain byte without loss: 0xF0
        // becomes 0xA0 and 0x50 at one bit a dot, 0xC0 and 0x30 at two.
        const uint8_t even = job.bitsPerDot == 2 ? 0xCC : 0xAA;
        const uint8_t odd = job.bitsPerDot == 2 ? 0x33 : 0x55;
        for (size_t i = 0; i < count; ++i) {
            tables.even[i] = static_cast<uint8_t>(tables.plain[i] & even);
            tables.odd[i] = static_cast<uint8_t>(tables.plain[i] & odd);
        }
    }
    return true;
}

// Returns the number of bytes written, for which `destination` must have room. Nothing is written
// when the mask or the tables do not suit the stage.
std::optional<int32_t> PackColumns(const RasterJobContext& job, std::span<const uint8_t> source,
                                   uint8_t* destination, uint16_t mask) {
    const StageParams& params = CurrentParams(job);
    const PackingTables& tables = params.packing;
    const int32_t k = params.columnPasses;
    const int32_t s = params.columnCount;
    if ((job.bitsPerDot != 1 && job.bitsPerDot != 2) || k < 1 || s < 1 || s > k || !tables.plain) {
        return std::nullopt;
    }
    std::optional<MaskTables> found;
    if (k == 1 || k == 2) {
        found = FindTables(kTwoPassMasks, mask);
    } else if (k == 4) {
        found = FindTables(kFourPassMasks, mask);
    } else if (k == 8 && job.bitsPerDot == 2) {
        found = FindTables(kEightPassMasks, mask);
    }
    if (!found) return std::nullopt;
    const GlobalBuffer<uint8_t>& group = found->group == TableGroup::kPlain  ? tables.plain
                                         : found->group == TableGroup::kEven ? tables.even
                                                                             : tables.odd;
    const int32_t columns = tables.tableColumns;
    // A sub-mask finds no group when the stage was built without overlapping rows. The row test
    // covers tables built for fewer passes: a four-pass mask may ask for row 3 where only 0 and 1
    // exist.
    if (!group || found->row >= tables.tablePasses) return std::nullopt;
    // Eight phases take four tables of a row: tables built for fewer would be read past.
    if (k == 8 && columns < 4) return std::nullopt;
    const uint8_t* row = group.data() + static_cast<size_t>(found->row) * columns * kTableSize;
    auto table = [row](int32_t part) { return row + static_cast<size_t>(part) * kTableSize; };

    const size_t length = source.size();
    if (k == 8) {
        // Every other byte of a group of eight, through the four tables.
        const size_t first = (mask & 0xFF00) != 0 ? 0 : 1;
        // Only whole groups count: 20 bytes give 2 output bytes, and the last 4 add nothing.
        const size_t groups = length / 8;
        for (size_t g = 0; g < groups; ++g) {
            const uint8_t* bytes = source.data() + g * 8 + first;
            destination[g] = static_cast<uint8_t>(table(0)[bytes[0]] | table(1)[bytes[2]] |
                                                  table(2)[bytes[4]] | table(3)[bytes[6]]);
        }
        return static_cast<int32_t>(groups);
    }
    const size_t together = static_cast<size_t>(std::min(s, columns));
    // Rounded up: 5 bytes taken two together give 3, and the index test below skips the missing
    // partner of the last one.
    const size_t packed = (length + together - 1) / together;
    for (size_t out = 0; out < packed; ++out) {
        uint8_t value = 0;
        for (size_t part = 0; part < together; ++part) {
            const size_t index = out * together + part;
            if (index < length) value |= table(static_cast<int32_t>(part))[source[index]];
        }
        destination[out] = value;
    }
    return static_cast<int32_t>(packed);
}

// The phase is taken modulo the column count. With four passes and two columns, 0x1111 has phase
// 3, 3 % 2 is 1, and position 10 becomes 11.
int64_t ColumnPhase(const RasterJobContext& job, uint16_t firstMask, int64_t position) {
    const StageParams& params = CurrentParams(job);
    const int32_t s = params.columnCount;
    if (s < 2) return position;
    int32_t phase = 0;
    switch (params.columnPasses) {
    case 2: phase = firstMask == 0x3333 || firstMask == 0x5555 ? 1 : 0; break;
    case 4:
        if (firstMask == 0x1111 || firstMask == 0x0303) phase = 3;
        if (firstMask == 0x2222 || firstMask == 0x0C0C) phase = 2;
        if (firstMask == 0x4444 || firstMask == 0x3030) phase = 1;
        break;
    case 8: {
        constexpr std::array<uint16_t, 8> kByPhase = {0,      0x3000, 0x0C00, 0x0300,
                                                      0x00C0, 0x0030, 0x000C, 0x0003};
        // Starts at 1 because entry 0 only fills the place of phase 0, which 0xC000 and other
        // masks not in the list keep.
        for (int32_t i = 1; i < 8; ++i) {
            if (kByPhase[i] == firstMask) phase = i;
        }
        break;
    }
    default: break;
    }
    return position + phase % s;
}

}  // namespace quilset
