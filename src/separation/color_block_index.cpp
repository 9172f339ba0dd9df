/*
 * Parses the text index of colour blocks and picks the row that fits the caller's keys. The reader
 * walks the text once, front to back: head, rows, three name lists and, in versions above 400, a
 * tail of base numbers. Rows name their properties by text that gets a number only from the lists
 * further down, so rows are held until the lists are in and matching comes last. Rows and lists
 * keep views of the tokens, not copies, so the index text has to stay in place until the match is
 * made. A failed parse skips matching.
 */
#include "separation/color_block_index.h"

#include <string_view>

#include "common/text_table_cursor.h"
#include "services/memory.h"

namespace quilset {
namespace {

constexpr int32_t kBitsKeyVersion = 300;  // and above: rows are matched by bits per pixel too
constexpr int32_t kBaseNumbersAbove = 400;
constexpr int32_t kDefaultVersion = 200;
constexpr size_t kMaxRows = 512;
constexpr std::string_view kKeepGrayKey = "CA";

// Row names are kept to these lengths; list names may not exceed the list's own.
constexpr size_t kShortNameKept = 15;
constexpr size_t kLongNameKept = 51;

// The capacity also sizes the array in Names, so the count check in ReadNames is what keeps its
// writes in bounds.
struct NameList {
    size_t capacity;    // names
    size_t nameLength;  // characters a name
};
constexpr NameList kList1{.capacity = 12, .nameLength = 11};
constexpr NameList kList2{.capacity = 256, .nameLength = 49};
constexpr NameList kList3{.capacity = 12, .nameLength = 11};

struct ParsedRow {
    IndexRowBlocks blocks;
    std::string_view name1, name2, name3;
    int32_t hRes = 0, vRes = 0, planeType = 0, bitsPerPixel = 0;
};

template <size_t kCapacity>
struct Names {
    std::array<std::string_view, kCapacity> names{};
    size_t count = 0;

    // The last position holding `name`, if any.
    std::optional<int32_t> PositionOf(std::string_view name) const {
        std::optional<int32_t> position;
        for (size_t i = 0; i < count; ++i) {
            if (names[i] == name) position = static_cast<int32_t>(i);
        }
        return position;
    }
};

std::string_view Kept(std::string_view name, size_t length) { return name.substr(0, length); }

// A 0 in the text stands for no block and is turned into the marker for that.
int32_t HalftoneBlock(int32_t number) { return number == 0 ? kNoBlock : number; }

// Reads one row whose first token is `main`, then moves to the next line.
ParsedRow ReadRow(TextTableCursor& cursor, std::string_view main, int32_t version) {
    // The order of these reads is the column order of the text, so they can't be rearranged. Rows
    // of versions below kLongRowIndexVersion lack the six columns in the branch, and those fields
    // keep their initial values.
    ParsedRow row;
    row.blocks.mainBlock = ParseInt(main);
    const auto number = [&] { return ParseInt(cursor.ReadToken()); };
    if (version >= kLongRowIndexVersion) {
        row.blocks.optionalOffset = number();
        row.blocks.auxBlockA = number();
        row.blocks.auxBlockB = number();
        row.blocks.inkIdRowOffset = number();
        row.blocks.colorDotTable = number();
        row.blocks.grayDotTable = number();
    }
    row.blocks.firstHalftoneBlock = HalftoneBlock(number());
    row.name1 = Kept(cursor.ReadToken(), kShortNameKept);
    // A longer name is cut, not refused. A cut one has 51 characters and list 2 takes at most 49,
    // so it can't be found there and counts as number 0.
    row.name2 = Kept(cursor.ReadToken(), kLongNameKept);
    row.hRes = number();
    row.vRes = number();
    row.name3 = Kept(cursor.ReadToken(), kShortNameKept);
    row.planeType = number();
    row.bitsPerPixel = number();
    cursor.ReadRestOfLine();
    return row;
}

// Reads names up to the end of the line; false when they do not fit the list.
template <size_t kCapacity>
bool ReadNames(TextTableCursor& cursor, std::string_view first, const NameList& list,
               Names<kCapacity>& names) {
    for (std::string_view name = first; !name.empty(); name = cursor.ReadToken()) {
        // A thirteenth name in a list of 12 fails here, as does a name of 12 characters where 11
        // are allowed.
        if (names.count == list.capacity || name.size() > list.nameLength) return false;
        names.names[names.count++] = name;
    }
    return true;
}

class IndexReader {
public:
    IndexReader(const IndexKeys& keys, ByteSpan index) : keys_(keys), cursor_(AsText(index)) {}

    IndexMatch Read() {
        // Set before parsing, so the caller's default is in the result even when the index is
        // refused.
        match_.defaultIndexKey = keys_.defaultIndexKey;
        if (!rows_.Allocate(kMaxRows)) {
            match_.status = EngineStatus::kOutOfMemory;
            return match_;
        }
        if (ParseColorBlockIndex()) Match();
        return match_;
    }

private:
    // False for a text outside the format, which then has no rows to match.
    bool ParseColorBlockIndex() {
        if (!ReadHead() || !ReadRows() || !ReadLists()) return false;
        return match_.version <= kBaseNumbersAbove || ReadBaseNumbers();
    }

    bool ReadHead() {
        if (!cursor_.SkipToSectionMark()) return false;
        // Only a first character of '3' or above is read as a version; a text starting with "2"
        // gets 200. The cast keeps bytes above 127 from comparing as negative.
        const bool numbered = static_cast<unsigned char>(cursor_.Peek()) >= '3';
        match_.version = numbered ? ParseInt(cursor_.ReadToken()) : kDefaultVersion;
        cursor_.ReadRestOfLine();
        cursor_.ReadRestOfLine();
        if (match_.version >= kLongRowIndexVersion) cursor_.ReadRestOfLine();
        return true;
    }

    // Up to the line that starts with '/'. An index without one is refused.
    bool ReadRows() {
        for (;;) {
            while (cursor_.SkipCommentLine()) {
            }
            if (cursor_.AtEnd()) return false;
            const std::string_view first = cursor_.ReadToken();
            if (first.starts_with('/')) break;
            // Tested after the '/' line, so an index of exactly 512 rows passes and a 513th row
            // refuses it before anything is written past the buffer.
            if (rowCount_ == kMaxRows) return false;
            rows_[rowCount_] = ReadRow(cursor_, first, match_.version);
            // Kept whether or not the row matches later, and it stays in the result if a later
            // section fails.
            if (match_.version >= kLongRowIndexVersion)
                match_.lastRowRead = rows_[rowCount_].blocks;
            ++rowCount_;
        }
        cursor_.ReadRestOfLine();
        return true;
    }

    bool ReadLists() {
        if (!ReadNames(cursor_, cursor_.ReadToken(), kList1, list1_)) return false;
        cursor_.ReadRestOfLine();

        std::string_view first = cursor_.ReadToken();
        // The base number of list 2 is optional: a first token starting with 'P' is already a
        // name, and the base stays 0.
        if (!first.starts_with('P')) {
            base2_ = ParseInt(first);
            first = cursor_.ReadToken();
        }
        if (!ReadNames(cursor_, first, kList2, list2_)) return false;
        cursor_.ReadRestOfLine();

        if (!ReadNames(cursor_, cursor_.ReadToken(), kList3, list3_)) return false;
        cursor_.ReadRestOfLine();

        const std::string_view grayKey = cursor_.ReadToken();
        // "CA" keeps the caller's default key. Otherwise versions up to 300 use 0 and later ones
        // the token's position in list 3, which must be read by now; a token not listed there also
        // leaves the default as it was.
        if (grayKey != kKeepGrayKey) {
            if (match_.version <= kBitsKeyVersion) {
                match_.defaultIndexKey = 0;
            } else if (const auto position = list3_.PositionOf(grayKey)) {
                match_.defaultIndexKey = *position;
            }
        }
        return true;
    }

    // A malformed tail leaves the index without rows.
    bool ReadBaseNumbers() {
        // Finishes the line of the gray key, which ReadLists leaves after its first token.
        cursor_.ReadRestOfLine();
        std::string_view token = cursor_.ReadToken();
        if (token.starts_with("//")) {
            cursor_.ReadRestOfLine();
            token = cursor_.ReadToken();
        }
        const int32_t count = ParseInt(token);
        // Checked before the loop, since the count comes from the text and the array is fixed.
        if (count > static_cast<int32_t>(match_.baseNumbers.size())) return false;
        for (int32_t i = 0; i < count; ++i) {
            const std::string_view base = cursor_.ReadToken();
            if (base.empty()) return false;
            match_.baseNumbers[i] = ParseInt(base);
        }
        // Anything left on the line after the counted numbers refuses the index.
        return cursor_.ReadToken().empty();
    }

    void Match() {
        match_.indexKey = keys_.indexKey;
        if (keys_.grayJob) {
            // Version 300 itself takes key 0 here, yet its rows are still compared by bits per
            // pixel below.
            match_.indexKey = match_.version <= kBitsKeyVersion ? 0 : match_.defaultIndexKey;
        }
        for (size_t i = 0; i < rowCount_; ++i) {
            const ParsedRow& row = rows_[i];
            // A name missing from list 1 or list 3 counts as position 0, so it matches a key of 0.
            const bool matches =
                list1_.PositionOf(row.name1).value_or(0) == keys_.version &&
                list3_.PositionOf(row.name3).value_or(0) == match_.indexKey &&
                Name2Number(row.name2) == keys_.separationKey && row.planeType == keys_.planeType &&
                row.hRes == keys_.hRes && row.vRes == keys_.vRes &&
                (match_.version < kBitsKeyVersion || row.bitsPerPixel == keys_.bitsPerPixel);
            // The search goes on after a match, so the last matching row wins.
            if (matches) match_.row = row.blocks;
        }
        // A matching row whose main block is 0 is still returned, but without the kOk status.
        if (match_.row && match_.row->mainBlock != 0) match_.status = EngineStatus::kOk;
    }

    int32_t Name2Number(std::string_view name) const {
        const auto position = list2_.PositionOf(name);
        if (!position) return 0;
        // With a base of 100, the name at position 3 gives 103. The sum is unsigned so that a huge
        // base wraps instead of overflowing a signed integer.
        return static_cast<int32_t>(static_cast<uint32_t>(base2_) +
                                    static_cast<uint32_t>(*position));
    }

    const IndexKeys& keys_;
    TextTableCursor cursor_;
    IndexMatch match_;
    EngineBuffer<ParsedRow> rows_;
    size_t rowCount_ = 0;
    Names<kList1.capacity> list1_;
    Names<kList2.capacity> list2_;
    Names<kList3.capacity> list3_;
    int32_t base2_ = 0;
};

}  // namespace

IndexMatch MatchColorBlockIndex(const IndexKeys& keys, ByteSpan index) {
    // The reader holds a reference to the keys, so it lives only for this one expression.
    return IndexReader(keys, index).Read();
}

}  // namespace quilset
