#include "calibration/calibration.h"

#include <algorithm>
#include <new>
#include <optional>
#include <vector>

#include "backend/services/data_files.h"
#include "backend/services/paths.h"
#include "backend/services/string_files.h"
#include "backend/settings/printer_tables.h"
#include "calibration/correction.h"
#include "calibration/reference_files.h"

namespace quilset {
namespace {

// The reference files that every run reads; the others are named by these.
constexpr int32_t kOutputTemplateFile = 800;
constexpr int32_t kFileIndexFile = 801;
constexpr int32_t kRampIndexFile = 802;
constexpr int32_t kEndOfChain = -1;

constexpr size_t kSevenInkSlotSize = 2048;  // seven tables and 256 bytes of the template's

constexpr StringFile kCommandFiles{6250};
constexpr StringFile kPreparatoryCommandFiles{6251};

std::optional<int32_t> InkCountOfKind(int32_t kind) {
    switch (kind) {
    case 2: return 4;
    case 3: return 6;
    case 4: return 7;
    default: return std::nullopt;
    }
}

// A run reads its files one at a time, each naming the next:
//     801 file index -> patch layout -> (802 ramp index -> ramp file) for each set -> 800 template
class CalibrationJob {
public:
    enum class Stage { kFileIndex, kPatchLayout, kRampIndex, kRampFile, kTemplate, kDone };

    CalibrationJob(int32_t type, int32_t mediaKey, MeasurementKind measurement, int32_t inkCount,
                   int32_t value)
        : type_(type),
          mediaKey_(mediaKey),
          value_(value),
          measurement_(measurement),
          inkCount_(inkCount) {}

    static constexpr int32_t kFirstFile = kFileIndexFile;

    // Takes the file that the last step named, and names the next: kEndOfChain after the last.
    EngineStatus Step(ByteSpan file, int32_t& next) {
        const std::string_view text = AsText(file);
        switch (stage_) {
        case Stage::kFileIndex: {
            const auto layout = LookupFileIndex(text, mediaKey_, type_, value_);
            if (!layout) return EngineStatus::kBadBlock;
            next = *layout;
            stage_ = Stage::kPatchLayout;
            return EngineStatus::kOk;
        }
        case Stage::kPatchLayout: {
            const EngineStatus parsed =
                ParsePatchLayout(text, inkCount_, measurement_.components, sets_);
            if (parsed != EngineStatus::kOk) return parsed;
            currentSet_ = 0;
            return NextSet(next);
        }
        case Stage::kRampIndex: {
            const auto ramp = LookupRampFile(text, sets_[currentSet_], measurement_.typeCode);
            if (!ramp) return EngineStatus::kBadBlock;
            next = *ramp;
            stage_ = Stage::kRampFile;
            return EngineStatus::kOk;
        }
        case Stage::kRampFile: {
            const EngineStatus loaded =
                LoadReferenceRamps(file, inkCount_, measurement_.components, sets_[currentSet_]);
            if (loaded != EngineStatus::kOk) return loaded;
            ++currentSet_;
            return NextSet(next);
        }
        case Stage::kTemplate: {
            const EngineStatus made = MakeOutput(file);
            if (made != EngineStatus::kOk) return made;
            next = kEndOfChain;
            stage_ = Stage::kDone;
            return EngineStatus::kOk;
        }
        case Stage::kDone: break;
        }
        return EngineStatus::kBadBlock;
    }

    EngineStatus ComputeTables(std::string_view measurements) {
        const EngineStatus parsed =
            ParseMeasurements(measurements, inkCount_, measurement_.components, sets_);
        if (parsed != EngineStatus::kOk) return parsed;
        return ComputeCorrectionTables(
            sets_, inkCount_, measurement_.components,
            [this](int32_t slot, std::span<const CorrectionTable> tables) {
                WriteSlot(slot, tables);
            });
    }

    ByteSpan Output() const { return output_; }

private:
    EngineStatus NextSet(int32_t& next) {
        const bool more = currentSet_ < sets_.size();
        next = more ? kRampIndexFile : kOutputTemplateFile;
        stage_ = more ? Stage::kRampIndex : Stage::kTemplate;
        return EngineStatus::kOk;
    }

    size_t SlotSize() const {
        return inkCount_ == 7 ? kSevenInkSlotSize : static_cast<size_t>(inkCount_) * kRampLength;
    }

    // The template as it stands, as long as its header and its largest slot need.
    EngineStatus MakeOutput(ByteSpan file) {
        const auto parsed = ParseOutputTemplate(AsText(file));
        if (!parsed || parsed->rows.empty()) return EngineStatus::kBadBlock;
        const auto largest = std::ranges::max(parsed->rows, {}, &CalibrationSlotRow::slot).slot;
        if (std::ranges::any_of(parsed->rows, [](const auto& row) { return row.slot < 0; })) {
            return EngineStatus::kBadBlock;
        }
        headerLength_ = parsed->headerLength;
        const size_t size = headerLength_ + (static_cast<size_t>(largest) + 1) * SlotSize();
        if (file.size() < size) return EngineStatus::kBadBlock;  // a cut template
        if (!output_.Assign(file.first(size))) return EngineStatus::kOutOfMemory;
        return EngineStatus::kOk;
    }

    // A slot beyond the template's largest is outside the file, and is not written.
    void WriteSlot(int32_t slot, std::span<const CorrectionTable> tables) {
        const size_t slotSize = SlotSize();
        if (slot < 0 || (output_.size() - headerLength_) / slotSize <= size_t(slot)) return;
        uint8_t* place = output_.data() + headerLength_ + slot * slotSize;
        for (const CorrectionTable& table : tables) place = std::ranges::copy(table, place).out;
    }

    int32_t type_;
    int32_t mediaKey_;
    int32_t value_;
    MeasurementKind measurement_;
    int32_t inkCount_;
    Stage stage_ = Stage::kFileIndex;
    std::vector<PatchSet> sets_;
    size_t currentSet_ = 0;
    size_t headerLength_ = 0;
    EngineBuffer<uint8_t> output_;
};

bool Calibrate(int32_t type, int32_t mediaKey, int32_t kind, std::string_view measurements,
               int32_t mediaNumber, int32_t value) {
    const auto measurement = MeasurementOfType(type);
    const auto inkCount = InkCountOfKind(kind);
    if (!measurement || !inkCount) return false;
    CalibrationJob job(type, mediaKey, *measurement, *inkCount, value);

    for (int32_t next = CalibrationJob::kFirstFile; next != kEndOfChain;) {
        const FileContents file = LoadDataBlock(next);
        if (!file || job.Step(file, next) != EngineStatus::kOk) return false;
    }
    if (job.ComputeTables(measurements) != EngineStatus::kOk) return false;

    // Written whole or not at all: a half-written file would correct every later job wrongly.
    const auto path = CalibrationTablePath(mediaNumber);
    return path && SaveWholeFile(*path, job.Output()) == Status::kOk;
}

std::optional<std::string> CommandFilePath(StringFile list, int32_t index) {
    const auto entry = GetStringEntry(list, index + 1);
    if (!entry) return std::nullopt;
    return GetPathPrefix() + *entry;
}

std::optional<Status> SendListedFile(const std::string& path, const FileSender& send) {
    LoggedFile file = OpenFileLogged(path);
    if (!file) return std::nullopt;
    const Status sent = send(file.Handle());
    static_cast<void>(CloseFileLogged(file));
    return sent;
}

}  // namespace

CalibrationResult RunCalibration(int32_t type, int32_t mediaKey, int32_t kind,
                                 std::string_view measurements, int32_t mediaNumber,
                                 int32_t value) {
    try {
        return Calibrate(type, mediaKey, kind, measurements, mediaNumber, value)
                   ? CalibrationResult::kWritten
                   : CalibrationResult::kFailed;
    } catch (const std::bad_alloc&) {
        return CalibrationResult::kFailed;
    }
}

CalibrationResult StartCalibration(std::string_view path, int32_t mediaNumber) {
    constexpr int32_t kColorimetric = 2;
    constexpr int32_t kSevenInks = 4;
    const FileContents file = LoadWholeFile(path);
    const std::string_view text = AsText(file);
    if (!file || !text.starts_with(kMeasurementFileMark)) {
        return CalibrationResult::kNotAMeasurementFile;
    }
    const auto keys = ReadMediaRowKeys(mediaNumber - 1);
    if (!keys) return CalibrationResult::kFailed;
    return RunCalibration(kColorimetric, keys->separationKey, kSevenInks, text, mediaNumber, 0);
}

FileContents LoadCalibrationTable(int32_t mediaNumber) {
    const auto path = CalibrationTablePath(mediaNumber);
    return path ? LoadWholeFile(*path) : FileContents();
}

Status SendCommandFiles(int32_t index, const FileSender& send) {
    // The first list is optional; a file it names must be there, and must reach the printer
    // before the second is worth sending.
    if (const auto first = CommandFilePath(kPreparatoryCommandFiles, index)) {
        const auto sent = SendListedFile(*first, send);
        if (!sent) return Status::kFailed;
        if (*sent != Status::kOk) return *sent;
    }
    const auto second = CommandFilePath(kCommandFiles, index);
    if (!second) return Status::kFailed;
    return SendListedFile(*second, send).value_or(Status::kFailed);
}

}  // namespace quilset
