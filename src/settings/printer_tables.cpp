/*
 * Loads the media and paper tables, answers lookups in them and saves them again. A table file is
 * a 16-bit row count followed by the rows exactly as they lie in memory; ParseTable reads that
 * format and SaveTable writes it. Loading prefers the working files to the factory ones, and
 * saving writes the working files. FactoryPaperValue and ReadMediaRowKeys read a file directly and
 * leave the loaded tables alone.
 */
#include "settings/printer_tables.h"

#include <bit>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "services/data_files.h"
#include "services/ink_combination.h"
#include "services/string_files.h"

namespace quilset {
namespace {

// Rows are copied between file and memory as they are.
static_assert(std::endian::native == std::endian::little);
// These sizes are the row sizes in the files, so a field added to a row would make existing files
// unreadable.
static_assert(sizeof(MediaRow) == 26 && sizeof(PaperRow) == 30);

constexpr StringFile kStandardMediaNames{4000};
constexpr StringFile kAlternateMediaNames{4100};

// No table when the file is missing or shorter than its row count says.
template <typename Row>
HeapBuffer<Row> ParseTable(ByteSpan file) {
    ByteReader reader(file);
    const int16_t rowCount = reader.SignedLe16();
    // A negative count would turn into a huge unsigned size in the multiplication below. With 3
    // media rows, 3 * 26 = 78 bytes must follow the count.
    if (rowCount < 0) return {};
    const ByteSpan rows = reader.Take(rowCount * sizeof(Row));
    if (!reader.Ok()) return {};

    HeapBuffer<Row> table;
    // Lack of memory is thrown, not returned as an empty table, because LoadPrinterTables would
    // take that for a bad working file and fall back to the factory one.
    if (!table.Allocate(rowCount)) throw std::bad_alloc();
    std::memcpy(table.data(), rows.data(), rows.size());
    return table;
}

// Replaces `table` if the file holds one.
template <typename Row>
bool LoadTable(DataFile file, HeapBuffer<Row>& table) {
    // Parsing into a local first keeps the current table when the file is missing or too short.
    // The rows are copied out before the loaded file contents go away at the end of this
    // statement.
    HeapBuffer<Row> loaded = ParseTable<Row>(LoadDataFile(file));
    if (!loaded) return false;
    table = std::move(loaded);
    return true;
}

template <typename Row>
void SaveTable(DataFile file, const HeapBuffer<Row>& table) {
    // A table that was never loaded must not overwrite the file saved earlier.
    if (!table) return;
    const auto path = BuildDataPath(file);
    if (!path) return;

    // The count fits, as tables are made by ParseTable from a count of the same 16-bit type.
    const auto rowCount = static_cast<int16_t>(table.size());
    std::vector<uint8_t> bytes(sizeof rowCount + rowCount * sizeof(Row));
    std::memcpy(bytes.data(), &rowCount, sizeof rowCount);
    std::memcpy(bytes.data() + sizeof rowCount, table.data(), rowCount * sizeof(Row));
    static_cast<void>(SaveWholeFile(*path, bytes));  // BeDelete has no way to tell
}

// The module stops whether its tables can be saved or not. A save replaces its file whole or
// leaves it as it was, also when memory runs out on the way.
template <typename Row>
void SaveTableIfPossible(DataFile file, const HeapBuffer<Row>& table) noexcept {
    // Only std::bad_alloc is caught; since the function is noexcept, any other exception would end
    // the program.
    try {
        SaveTable(file, table);
    } catch (const std::bad_alloc&) {
        // The file keeps the table saved last.
    }
}

// The result is const when the table is, so the getters hand out read-only rows and SetPaperValue
// gets a writable one.
template <typename Table>
auto* FindRow(Table& table, int32_t row) {
    return row >= 0 && row < std::ssize(table) ? &table[row] : nullptr;
}

bool IsPaperField(int32_t field) { return field >= 0 && field < kPaperFieldCount; }

// On failure `value` keeps what the caller had in it.
Status ReadPaperValue(const PaperRow* row, int32_t field, int16_t& value) {
    if (row == nullptr || !IsPaperField(field)) return Status::kFailed;
    value = (*row)[field];
    return Status::kOk;
}

// The row whose listed name `name` begins with, else row 0.
int32_t RowOfName(std::string_view name) {
    const StringFile names = GetInkCombination() == 0 ? kStandardMediaNames : kAlternateMediaNames;
    for (int32_t row = 0;; ++row) {
        // Rows count from 0 and string entries from 1. The first match wins, so a listed name that
        // is the beginning of another has to come after it in the list.
        const auto listed = GetStringEntry(names, row + 1);
        if (!listed) return 0;
        if (name.starts_with(*listed)) return row;
    }
}

}  // namespace

Status PrinterTables::LoadPrinterTables() {
    const auto loadEither = [](DataFile working, DataFile factory, auto& table) {
        return LoadTable(working, table) || LoadTable(factory, table);
    };
    // The paper table is not tried when the media table fails. When only the paper table fails,
    // the newly loaded media table stays in place although the result is kUnavailable.
    const bool loaded =
        loadEither(DataFile::kWorkingMediaTable, DataFile::kFactoryMediaTable, media_) &&
        loadEither(DataFile::kWorkingPaperTable, DataFile::kFactoryPaperTable, paper_);
    return loaded ? Status::kOk : Status::kUnavailable;
}

void PrinterTables::SavePrinterTables() const {
    SaveTableIfPossible(DataFile::kWorkingPaperTable, paper_);
    SaveTableIfPossible(DataFile::kWorkingMediaTable, media_);
}

// Each table is replaced on its own, and one whose working file cannot be read stays as it is in
// memory; there is no fallback to the factory files here.
void PrinterTables::ReloadWorkingTables() {
    LoadTable(DataFile::kWorkingMediaTable, media_);
    LoadTable(DataFile::kWorkingPaperTable, paper_);
}

// The pointer leads into the table itself, so it must not be kept across a load that replaces the
// table.
const MediaRow* PrinterTables::GetMediaRow(int32_t row) const { return FindRow(media_, row); }

const PaperRow* PrinterTables::GetPaperRow(int32_t row) const { return FindRow(paper_, row); }

Status PrinterTables::GetPaperValue(int32_t row, int32_t field, int16_t& value) const {
    return ReadPaperValue(GetPaperRow(row), field, value);
}

// Changes the table in memory; the file follows when SavePrinterTables runs.
Status PrinterTables::SetPaperValue(int32_t row, int32_t field, int16_t value) {
    PaperRow* values = FindRow(paper_, row);
    if (values == nullptr || !IsPaperField(field)) return Status::kFailed;
    (*values)[field] = value;
    return Status::kOk;
}

// The dot size goes into `options` and not into the job, so this call changes the object as well.
// An unknown media index changes neither.
Status PrinterTables::ApplyMediaRow(JobParameters& job) {
    const MediaRow* media = GetMediaRow(job.mediaIndex);
    if (media == nullptr) return Status::kFailed;
    job.horizontalFactor = media->horizontalFactor;
    job.verticalFactor = media->verticalFactor;
    job.planeType = media->planeType;
    job.separationKey = media->separationKey;
    job.printMode = media->printMode;
    job.bitsPerPixel = media->bitsPerPixel;
    options.dotSize = static_cast<int8_t>(media->dotSize);
    return Status::kOk;
}

std::optional<int32_t> PrinterTables::FindMediaByName(std::string_view name) const {
    if (!name.starts_with('B')) return std::nullopt;  // all of the printer's own names do
    // The name gives just the starting row; the match is on the media key in `options`. If the
    // name is row 4 and the key first appears from there in row 6, the result is 6. Rows before
    // the start are not looked at, while an unlisted name starts at 0 and searches the whole
    // table.
    for (int32_t row = RowOfName(name); row < std::ssize(media_); ++row) {
        if (media_[row].mediaKey == options.mediaKey) return row;
    }
    return std::nullopt;
}

Status FactoryPaperValue(int32_t row, int32_t field, int16_t& value) {
    // Deliberate: here combination 10 takes the alternate file too.
    const bool alternate = LoadInkCombination() != 0;
    auto path = BuildDataPath(DataFile::kFactoryPaperTable);
    if (!path) return Status::kUnavailable;
    // The suffix goes after the complete file name, extension included.
    if (alternate) path->append(kAlternateTableSuffix);

    const PaperConfigurationTable table = ParseTable<PaperRow>(LoadWholeFile(*path));
    if (!table) return Status::kUnavailable;
    return ReadPaperValue(FindRow(table, row), field, value);
}

// Reads the saved working file, so changes not yet saved are not seen. The keys are returned as
// copies because the table is freed on return.
std::optional<MediaRowKeys> ReadMediaRowKeys(int32_t row) {
    const MediaTable table = ParseTable<MediaRow>(LoadDataFile(DataFile::kWorkingMediaTable));
    const MediaRow* media = FindRow(table, row);
    if (media == nullptr) return std::nullopt;
    return MediaRowKeys{media->separationKey, media->printMode};
}

}  // namespace quilset
