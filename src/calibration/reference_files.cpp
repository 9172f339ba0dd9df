/*
 * Turns calibration tables into PatchSets and finds the file numbers that lead from one table to
 * the next. ParsePatchLayout must come first: it creates the sets and sizes their buffers, which
 * LoadReferenceRamps and ParseMeasurements then fill, so all three need the same ink count and
 * component count. The text parsers consume their input in file order through one cursor, so the
 * order of the read calls is the file format itself. Decimal numbers become scaled integers in
 * ParseFixedPoint. A failure is reported at once, and sets may then be left partly filled.
 */
#include "calibration/reference_files.h"

#include <algorithm>

#include "common/calibration_file.h"
#include "common/text_table_cursor.h"

namespace quilset {
namespace {

using Cursor = TextTableCursor;

// One row more than these limits makes ReadRows fail, and the lookup then gives nothing even if an
// earlier row would have matched.
constexpr size_t kMaxIndexRecords = 100;
constexpr size_t kMaxRampRecords = 256;
constexpr int32_t kRowFormWithMode = 200;  // the version whose rows carry a fitting mode

// A list of names on one line, each standing for its place in the list (from 0), plus the base
// number that may come first: a first token not beginning with 'P' is that number.
struct NameList {
    int32_t base = 0;
    std::vector<std::string> names;

    // 0 for a name that the list lacks; the last equal entry counts.
    int32_t KeyOf(std::string_view name) const {
        // Searching backwards makes the last of equal names win, and the distance to rend() turns
        // the hit back into a forward place. With the line "500 PA PB", PB is found first, the
        // distance is 2, and the key is 500 + 2 - 1 = 501.
        const auto found = std::ranges::find(names.rbegin(), names.rend(), name);
        if (found == names.rend()) return 0;
        return base + static_cast<int32_t>(names.rend() - found - 1);
    }
};

// Nothing when the line holds more than `capacity` names; exactly `capacity` is accepted. Without
// `withBase` the first token is a name whatever it begins with.
std::optional<NameList> ReadNameList(Cursor& cursor, bool withBase, size_t capacity) {
    NameList list;
    std::string_view token = cursor.ReadToken();
    if (withBase && !token.empty() && token.front() != 'P') {
        list.base = ParseInt(token);
        token = cursor.ReadToken();
    }
    for (; !token.empty(); token = cursor.ReadToken()) {
        if (list.names.size() == capacity) return std::nullopt;
        list.names.emplace_back(token);
    }
    cursor.ReadRestOfLine();
    return list;
}

bool IsEndOfRows(std::string_view token) { return !token.empty() && token.front() == '/'; }

// The rows of a table, until a line whose first token begins with '/'; false when the text ends
// first or there are more than `capacity`. The reader reads one row's fields after its first.
// A line that holds only a comment is no row.
template <typename Row, typename ReadRow>
bool ReadRows(Cursor& cursor, size_t capacity, std::vector<Row>& rows, ReadRow readRow) {
    // The end mark is tested before the capacity, so a table of exactly `capacity` rows passes.
    // Rows are appended, so the caller hands in an empty vector. Columns beyond those that
    // `readRow` takes are dropped with the rest of the line.
    for (;;) {
        while (cursor.SkipCommentLine()) {
        }
        if (cursor.AtEnd()) return false;
        const std::string_view first = cursor.ReadToken();
        if (IsEndOfRows(first)) break;
        if (rows.size() == capacity) return false;
        rows.push_back(readRow(first));
        cursor.ReadRestOfLine();
    }
    cursor.ReadRestOfLine();
    return true;
}

int32_t ReadNumber(Cursor& cursor) { return ParseInt(cursor.ReadToken()); }

// A line of `count` numbers; false when the line is short.
template <typename Parse>
bool ReadNumberLine(Cursor& cursor, size_t count, std::vector<int32_t>& numbers, Parse parse) {
    // Numbers are appended, which lets ParsePatchLayout gather several lines in one vector. A
    // `count` of 0 still uses up a line, and numbers beyond `count` are ignored.
    for (size_t i = 0; i < count; ++i) {
        const std::string_view token = cursor.ReadToken();
        if (token.empty()) return false;
        numbers.push_back(parse(token));
    }
    cursor.ReadRestOfLine();
    return true;
}

// In ASCII this range holds the digits, both signs and the point, but also marks such as '*', '/'
// and ':', so a run of these characters still has to be checked for a digit.
bool IsNumberCharacter(char c) { return c >= '*' && c <= '?'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The type code is what LookupRampFile compares with a place in its second name list; the
// component count sizes the ramp and measurement buffers. Types 0 and 1 share one measurement.
std::optional<MeasurementKind> MeasurementOfType(int32_t type) {
    switch (type) {
    case 0:
    case 1: return MeasurementKind{0, 1};
    case 2: return MeasurementKind{1, 3};
    case 3: return MeasurementKind{2, 1};
    case 4: return MeasurementKind{5, 3};
    case 5: return MeasurementKind{6, 3};
    default: return std::nullopt;
    }
}

std::optional<int32_t> LookupFileIndex(std::string_view index, int32_t mediaKey, int32_t type,
                                       int32_t value) {
    // The name lists stand after the rows in this file, so a row keeps its names as text until
    // both lists have been read.
    struct Record {
        int32_t file;
        std::string media;
        std::string measurement;
        int32_t value;
    };
    Cursor cursor(index);
    if (!cursor.SkipToSectionMark()) return std::nullopt;
    cursor.ReadRestOfLine();
    cursor.ReadRestOfLine();
    std::vector<Record> records;
    const bool read = ReadRows(cursor, kMaxIndexRecords, records, [&](std::string_view first) {
        Record record{.file = ParseInt(first)};
        record.media = cursor.ReadToken();
        record.measurement = cursor.ReadToken();
        record.value = ReadNumber(cursor);
        return record;
    });
    if (!read) return std::nullopt;
    const auto media = ReadNameList(cursor, true, 200);
    const auto measurements = ReadNameList(cursor, false, 200);
    if (!media || !measurements) return std::nullopt;
    for (const Record& record : records) {
        // The media key includes the base number of its list, while the type is the bare place in
        // the measurement list, which is read without a base.
        if (media->KeyOf(record.media) == mediaKey &&
            measurements->KeyOf(record.measurement) == type && record.value == value) {
            return record.file;
        }
    }
    return std::nullopt;
}

EngineStatus ParsePatchLayout(std::string_view layout, int32_t inkCount, int32_t components,
                              std::vector<PatchSet>& sets) {
    Cursor cursor(layout);
    if (!cursor.SkipToSectionMark()) return EngineStatus::kBadBlock;
    cursor.ReadRestOfLine();
    const auto names = ReadNameList(cursor, true, 200);
    if (!names || !cursor.SkipToSectionMark()) return EngineStatus::kBadBlock;
    const int32_t version = ReadNumber(cursor);
    cursor.ReadRestOfLine();
    cursor.ReadRestOfLine();

    // ReadRows appends, so sets from an earlier call would count towards the limit and upset the
    // pairing with slotCounts.
    sets.clear();
    // Slot counts stand in the rows, but the slots themselves follow only after the whole table,
    // so the counts wait here, in step with `sets`.
    std::vector<int32_t> slotCounts;
    const bool read = ReadRows(cursor, kMaxPatchSets, sets, [&](std::string_view first) {
        PatchSet set{.id = ParseInt(first)};
        set.nameKey = names->KeyOf(cursor.ReadToken());
        set.key1 = ReadNumber(cursor);
        set.key2 = ReadNumber(cursor);
        set.key3 = ReadNumber(cursor);
        // Rows of other versions have no mode column; reading one would shift every later field.
        // They get mode 1, the proportional fit.
        set.mode = version == kRowFormWithMode ? ReadNumber(cursor) : 1;
        set.patchCount = ReadNumber(cursor);
        set.skipBefore = ReadNumber(cursor);
        set.skipAfter = ReadNumber(cursor);
        slotCounts.push_back(ReadNumber(cursor));
        return set;
    });
    if (!read) return EngineStatus::kBadBlock;

    for (size_t index = 0; index < sets.size(); ++index) {
        PatchSet& set = sets[index];
        const auto slotCount = static_cast<size_t>(slotCounts[index]);
        const auto levels = static_cast<size_t>(set.patchCount) * inkCount;
        // These checks come before any count is used to read or allocate. The limit on levels
        // covers all inks together: with 4 inks a set may have at most 10752 / 4 = 2688 patches.
        if (set.patchCount <= 0 || levels > kMaxPatchLevels || slotCounts[index] < 0 ||
            slotCount > kMaxSetSlots || set.skipBefore < 0 || set.skipAfter < 0) {
            return EngineStatus::kBadBlock;
        }
        // Each set has a line of slot ids, then a line of as many multipliers, kept in hundredths:
        // "1.5" becomes 150.
        if (!ReadNumberLine(cursor, slotCount, set.slotIds, ParseInt) ||
            !ReadNumberLine(cursor, slotCount, set.slotMultipliers,
                            [](std::string_view token) { return ParseFixedPoint(token, 2); })) {
            return EngineStatus::kBadBlock;
        }
        // One line for each ink, appended in turn, so the level of patch p of ink i is at i x
        // patchCount + p.
        for (int32_t ink = 0; ink < inkCount; ++ink) {
            if (!ReadNumberLine(cursor, set.patchCount, set.patchLevels, ParseInt)) {
                return EngineStatus::kBadBlock;
            }
        }
        cursor.ReadRestOfLine();
        // LoadReferenceRamps insists on exactly this ramp size, and ParseMeasurements fills
        // `measured` without a bounds check of its own. For 4 inks and 3 components the ramp has 4
        // x 256 x 3 = 3072 values.
        if (!set.ramp.Allocate(static_cast<size_t>(inkCount) * kRampLength * components) ||
            !set.measured.Allocate(levels * components)) {
            return EngineStatus::kOutOfMemory;
        }
    }
    return EngineStatus::kOk;
}

std::optional<int32_t> LookupRampFile(std::string_view index, const PatchSet& set,
                                      int32_t typeCode) {
    struct Record {
        int32_t file;
        std::string name1;
        int32_t key1, key2, key3, mode;
        std::string name2;
    };
    Cursor cursor(index);
    if (!cursor.SkipToSectionMark()) return std::nullopt;
    const int32_t version = ReadNumber(cursor);
    cursor.ReadRestOfLine();
    cursor.ReadRestOfLine();
    std::vector<Record> records;
    const bool read = ReadRows(cursor, kMaxRampRecords, records, [&](std::string_view first) {
        Record record{.file = ParseInt(first)};
        record.name1 = cursor.ReadToken();
        record.key1 = ReadNumber(cursor);
        record.key2 = ReadNumber(cursor);
        record.key3 = ReadNumber(cursor);
        record.mode = version == kRowFormWithMode ? ReadNumber(cursor) : 1;
        record.name2 = cursor.ReadToken();
        return record;
    });
    if (!read) return std::nullopt;
    const auto list1 = ReadNameList(cursor, true, 128);
    const auto list2 = ReadNameList(cursor, false, 32);
    if (!list1 || !list2) return std::nullopt;
    for (const Record& record : records) {
        // `nameKey` was numbered by the patch layout's own name list, so both lists must give a
        // name the same base plus place for a row to match.
        if (record.key1 == set.key1 && record.key2 == set.key2 &&
            list1->KeyOf(record.name1) == set.nameKey && record.key3 == set.key3 &&
            record.mode == set.mode && list2->KeyOf(record.name2) == typeCode) {
            return record.file;
        }
    }
    return std::nullopt;
}

EngineStatus LoadReferenceRamps(ByteSpan file, int32_t inkCount, int32_t components,
                                PatchSet& set) {
    const size_t values = static_cast<size_t>(inkCount) * kRampLength * components;
    // Halving the file size instead of doubling `values` keeps the comparison free of overflow.
    // Bytes beyond the ramps are ignored; a ramp buffer of another size means that the counts
    // differ from those given to ParsePatchLayout.
    if (file.size() / 2 < values || set.ramp.size() != values) return EngineStatus::kBadBlock;
    ByteReader reader(file);
    for (int32_t& value : set.ramp) value = reader.Be16();
    return EngineStatus::kOk;
}

EngineStatus ParseMeasurements(std::string_view text, int32_t inkCount, int32_t components,
                               std::vector<PatchSet>& sets) {
    Cursor cursor(text);
    cursor.ReadRestOfLine();
    for (PatchSet& set : sets) {
        // Sets take their lines in layout order, each going on where the one before stopped. The
        // end test keeps a huge skip count from looping on after the text has run out.
        for (int32_t line = 0; line < set.skipBefore && !cursor.AtEnd(); ++line) {
            cursor.ReadRestOfLine();
        }
        size_t stored = 0;
        for (int32_t line = 0; line < set.patchCount * inkCount; ++line) {
            // The tokens are views into this string, so it has to outlive their parsing.
            // `position` carries on from one component to the next, and numbers after the last
            // component are ignored.
            const std::string measurement = cursor.ReadRestOfLine();
            size_t position = 0;
            for (int32_t c = 0; c < components; ++c) {
                const std::string_view token = ScanNumberToken(measurement, position);
                if (token.empty()) return EngineStatus::kBadBlock;
                set.measured[stored++] = ParseFixedPoint(token, 2);
            }
        }
        for (int32_t line = 0; line < set.skipAfter && !cursor.AtEnd(); ++line) {
            cursor.ReadRestOfLine();
        }
    }
    return EngineStatus::kOk;
}

std::optional<OutputTemplate> ParseOutputTemplate(std::string_view text) {
    constexpr SlotHeaderLimits kLimits{.names = 128, .nameLength = 31};
    OutputTemplate parsed;
    // The reader fills rows that already exist, so it gets the full number allowed; the vector is
    // cut to the rows found afterwards.
    parsed.rows.resize(kMaxTemplateRows);
    const auto read =
        ReadCalibrationSlotRows(text, Cursor::Flavor::kCommented, kLimits, parsed.rows);
    // The reader of the calibration file knows no comments, and counts three marks from the
    // start: a mark in a comment would make it read its tables from another place.
    if (!read || CalibrationSlotAreaStart(text) != read->length) return std::nullopt;
    parsed.rows.resize(read->rowCount);
    parsed.headerLength = read->length;
    return parsed;
}

std::string_view ScanNumberToken(std::string_view line, size_t& position) {
    for (;;) {
        while (position < line.size() && !IsNumberCharacter(line[position])) {
            const char c = line[position];
            // `position` stays on the end character, so further calls on the same line give an
            // empty token again.
            if (c == '\r' || c == '\n' || c == '\x1a' || c == '\0') return {};
            ++position;
        }
        const size_t start = position;
        // An 'e' can continue a run but not start one: "1.5E-3" is one token, while the letters of
        // a word are passed over.
        while (position < line.size() && (IsNumberCharacter(line[position]) ||
                                          line[position] == 'e' || line[position] == 'E')) {
            ++position;
        }
        const std::string_view token = line.substr(start, position - start);
        // A mark such as the star of "L*" is no number.
        if (token.empty() || std::ranges::any_of(token, IsDigit)) return token;
    }
}

int32_t ParseFixedPoint(std::string_view text, int32_t decimals) {
    // The exponent, with its sign.
    int32_t exponent = 0;
    const size_t mark = text.find_first_of("eE");
    if (mark != std::string_view::npos) {
        std::string_view digits = text.substr(mark + 1);
        if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
        exponent = ParseInt(digits);
    }
    const std::string_view mantissa = text.substr(0, mark);
    // The value is kept modulo 2^64: after 64 more tens it is 0, and after 20 more tenths too, so
    // a longer shift gives the same result, and a huge exponent costs no more than a small one.
    constexpr int64_t kTensToZero = 64;
    constexpr int64_t kTenthsToZero = 20;
    // `n` is how many places the point moves to the right. The sum is made in 64 bits so that it
    // cannot overflow. The upper bound includes the mantissa's length because its fraction digits
    // are used up before zeros are shifted in. "1.5e1" with 2 decimals has n = 3 and gives 1500.
    const int64_t n = std::clamp(int64_t{decimals} + exponent, -kTenthsToZero - 1,
                                 std::ssize(mantissa) + kTensToZero);

    size_t at = 0;
    const bool negative = !mantissa.empty() && mantissa.front() == '-';
    if (!mantissa.empty() && (mantissa.front() == '-' || mantissa.front() == '+')) at = 1;
    const auto next = [&] { return at < mantissa.size() ? mantissa[at] : '\0'; };

    uint64_t value = 0;
    for (; next() != '.' && next() != '\0'; ++at) value = 10 * value + (next() - '0');
    if (next() == '.') {
        ++at;
        // Takes `n` digits of the fraction, with zeros once they run out. The first digit left
        // over then decides the rounding: "0.2449" with 2 decimals stops at 24, and the next 4
        // leaves it there.
        for (int64_t i = 0; i < n; ++i) {
            if (next() == '\0') {
                value *= 10;
            } else {
                value = 10 * value + (next() - '0');
                ++at;
            }
        }
        if (next() > '4') ++value;
    } else {
        for (int64_t i = 0; i < n; ++i) value *= 10;
    }
    // Only the last division rounds; rounding at each step would carry twice. "1246e-4" with 2
    // decimals goes from 1246 to 124, then (124 + 5) / 10 = 12.
    for (int64_t i = n; i < 0; ++i) value = (value + (i + 1 == 0 ? 5 : 0)) / 10;
    const auto result = static_cast<uint32_t>(value);
    // The sign is applied after rounding, so halves move away from zero: "-0.005" with 2 decimals
    // gives -1. Negating the unsigned value avoids signed overflow; of a larger number only the
    // low 32 bits remain.
    return static_cast<int32_t>(negative ? 0 - result : result);
}

}  // namespace quilset
