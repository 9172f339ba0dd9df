/*
 * One cursor walks the header from front to back, since a part is found by where the one before it
 * ended. The rows come before the name list, so they are stored with their names first and joined
 * to the list in a second pass. The other function only counts marks and parses nothing between
 * them.
 */
#include "common/calibration_file.h"

#include <algorithm>
#include <array>

namespace quilset {
namespace {

constexpr int32_t kRowsWithBits = 200;
// No list of names holds more than this.
constexpr size_t kNameCapacity = 256;

}  // namespace

std::optional<SlotHeader> ReadCalibrationSlotRows(std::string_view header,
                                                  TextTableCursor::Flavor flavor,
                                                  const SlotHeaderLimits& limits,
                                                  std::span<CalibrationSlotRow> rows) {
    TextTableCursor cursor(header, flavor);
    if (!cursor.SkipToSectionMark()) return std::nullopt;
    const int32_t version = ParseInt(cursor.ReadToken());
    cursor.ReadRestOfLine();
    cursor.ReadRestOfLine();

    SlotHeader read;
    for (;;) {
        while (cursor.SkipCommentLine()) {
        }
        if (cursor.AtEnd()) return std::nullopt;
        const std::string_view first = cursor.ReadToken();
        if (first.starts_with('/')) break;
        // Tested after the mark, so a header with exactly as many rows as the span holds still
        // passes.
        if (read.rowCount == rows.size()) return std::nullopt;
        CalibrationSlotRow& row = rows[read.rowCount++];
        row = {.slot = ParseInt(first), .name = cursor.ReadToken()};
        row.hRes = ParseInt(cursor.ReadToken());
        row.vRes = ParseInt(cursor.ReadToken());
        row.planeType = ParseInt(cursor.ReadToken());
        row.bitsPerPixel = version == kRowsWithBits ? ParseInt(cursor.ReadToken()) : 1;
        cursor.ReadRestOfLine();
    }
    cursor.ReadRestOfLine();

    std::array<std::string_view, kNameCapacity> names{};
    const size_t capacity = std::min(limits.names, names.size());
    size_t nameCount = 0;
    int32_t base = 0;
    std::string_view name = cursor.ReadToken();
    // The base is optional and told apart by its first letter: a list without one has to start
    // with a name in P, or that name is parsed as a number.
    if (!name.empty() && !name.starts_with('P')) {
        base = ParseInt(name);
        name = cursor.ReadToken();
    }
    for (; !name.empty(); name = cursor.ReadToken()) {
        if (nameCount == capacity || name.size() > limits.nameLength) return std::nullopt;
        names[nameCount++] = name;
    }
    cursor.ReadRestOfLine();
    if (!cursor.SkipToSectionMark()) return std::nullopt;
    cursor.SkipLineAndItsBreak();
    read.length = cursor.Position();

    for (CalibrationSlotRow& row : rows.first(read.rowCount)) {
        // Runs on after a hit, so a later duplicate wins: with base 40 and the list PA PB PA, a
        // row named PA gets 42.
        for (size_t n = 0; n < nameCount; ++n) {
            if (names[n] == row.name) {
                row.separationKey = static_cast<int32_t>(static_cast<uint32_t>(base) + n);
            }
        }
    }
    return read;
}

std::optional<size_t> CalibrationSlotAreaStart(std::string_view file) {
    constexpr int kHeaderMarks = 3;
    TextTableCursor cursor(file, TextTableCursor::Flavor::kPlain);
    for (int mark = 0; mark < kHeaderMarks; ++mark) {
        if (!cursor.SkipToSectionMark()) return std::nullopt;
        // Leaving the mark's line keeps a second "//" on it from counting as the next mark.
        cursor.SkipLineAndItsBreak();
    }
    return cursor.Position();
}

}  // namespace quilset
