#include "calibration/calibration.h"

#include <algorithm>
#include <limits>
#include <new>
#include <optional>
#include <vector>

#include "calibration/correction.h"
#include "calibration/reference_files.h"
#include "services/data_files.h"
#include "services/paths.h"
#include "services/string_files.h"
#include "settings/printer_tables.h"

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
struct CalibrationJob {
    enum class Stage { kFileIndex, kPatchLayout, kRampIndex, kRampFile, kTemplate, kDone };

    int32_t type = 0;
    int32_t mediaKey = 0;
    int32_t value = 0;  // the file index's third key
    MeasurementKind measurement;
    int32_t inkCount = 0;
    Stage stage = Stage::kFileIndex;
    std::vector<PatchSet> patchSets;
    size_t setsRead = 0;  // patch sets whose reference ramps are in
    size_t headerLength = 0;
    EngineBuffer<uint8_t> output;
};

// kBadBlock for a measurement type or an ink-set kind that a run does not know.
EngineStatus CreateCalibrationJob(int32_t type, int32_t mediaKey, int32_t kind, int32_t value,
                                  int32_t& firstFile, CalibrationJob& job) {
    const auto measurement = MeasurementOfType(type);
    const auto inkCount = InkCountOfKind(kind);
    if (!measurement || !inkCount) return EngineStatus::kBadBlock;
    job = {.type = type,
           .mediaKey = mediaKey,
           .value = value,
           .measurement = *measurement,
           .inkCount = *inkCount};
    firstFile = kFileIndexFile;
    return EngineStatus::kOk;
}

size_t SlotSize(int32_t inkCount) {
    return inkCount == 7 ? kSevenInkSlotSize : static_cast<size_t>(inkCount) * kRampLength;
}

// The template as it stands, as long as its header and its largest slot need.
EngineStatus CreateOutputBuffer(CalibrationJob& job, ByteSpan file) {
    const auto parsed = ParseOutputTemplate(AsText(file));
    if (!parsed || parsed->rows.empty()) return EngineStatus::kBadBlock;
    const auto largest = std::ranges::max(parsed->rows, {}, &CalibrationSlotRow::slot).slot;
    if (std::ranges::any_of(parsed->rows, [](const auto& row) { return row.slot < 0; })) {
        return EngineStatus::kBadBlock;
    }
    job.headerLength = parsed->headerLength;
    const size_t size =
        job.headerLength + (static_cast<size_t>(largest) + 1) * SlotSize(job.inkCount);
    if (file.size() < size) return EngineStatus::kBadBlock;  // a cut template
    if (!job.output.Assign(file.first(size))) return EngineStatus::kOutOfMemory;
    return EngineStatus::kOk;
}

// Puts a slot's tables in place. A slot beyond the template's largest is outside the file, and
// is not written.
void WriteSlotTables(int32_t slot, size_t headerLength, int32_t inkCount,
                     std::span<const CorrectionTable> tables, std::span<uint8_t> output) {
    const size_t slotSize = SlotSize(inkCount);
    if (slot < 0 || (output.size() - headerLength) / slotSize <= size_t(slot)) return;
    uint8_t* place = output.data() + headerLength + slot * slotSize;
    for (const CorrectionTable& table : tables) place = std::ranges::copy(table, place).out;
}

// The next patch set's ramp index, or the template once every set has its ramps.
void NameNextSet(CalibrationJob& job, int32_t& next) {
    const bool more = job.setsRead < job.patchSets.size();
    next = more ? kRampIndexFile : kOutputTemplateFile;
    job.stage = more ? CalibrationJob::Stage::kRampIndex : CalibrationJob::Stage::kTemplate;
}

// Takes the file that the last step named, and names the next: kEndOfChain after the last.
EngineStatus StepCalibrationJob(CalibrationJob& job, ByteSpan file, int32_t& next) {
    using Stage = CalibrationJob::Stage;
    const std::string_view text = AsText(file);
    switch (job.stage) {
    case Stage::kFileIndex: {
        const auto layout = LookupFileIndex(text, job.mediaKey, job.type, job.value);
        if (!layout) return EngineStatus::kBadBlock;
        next = *layout;
        job.stage = Stage::kPatchLayout;
        return EngineStatus::kOk;
    }
    case Stage::kPatchLayout: {
        const EngineStatus parsed =
            ParsePatchLayout(text, job.inkCount, job.measurement.components, job.patchSets);
        if (parsed != EngineStatus::kOk) return parsed;
        job.setsRead = 0;
        NameNextSet(job, next);
        return EngineStatus::kOk;
    }
    case Stage::kRampIndex: {
        const auto ramp =
            LookupRampFile(text, job.patchSets[job.setsRead], job.measurement.typeCode);
        if (!ramp) return EngineStatus::kBadBlock;
        next = *ramp;
        job.stage = Stage::kRampFile;
        return EngineStatus::kOk;
    }
    case Stage::kRampFile: {
        const EngineStatus loaded = LoadReferenceRamps(
            file, job.inkCount, job.measurement.components, job.patchSets[job.setsRead]);
        if (loaded != EngineStatus::kOk) return loaded;
        ++job.setsRead;
        NameNextSet(job, next);
        return EngineStatus::kOk;
    }
    case Stage::kTemplate: {
        const EngineStatus made = CreateOutputBuffer(job, file);
        if (made != EngineStatus::kOk) return made;
        next = kEndOfChain;
        job.stage = Stage::kDone;
        return EngineStatus::kOk;
    }
    case Stage::kDone: break;
    }
    return EngineStatus::kBadBlock;
}

// The reference file of that number, found as the separation engine's colour blocks are.
FileContents LoadReferenceFile(int32_t number) { return LoadDataBlock(number); }

bool Calibrate(int32_t type, int32_t mediaKey, int32_t kind, std::string_view measurements,
               int32_t mediaNumber, int32_t value) {
    CalibrationJob job;
    int32_t next = kEndOfChain;
    if (CreateCalibrationJob(type, mediaKey, kind, value, next, job) != EngineStatus::kOk) {
        return false;
    }
    while (next != kEndOfChain) {
        const FileContents file = LoadReferenceFile(next);
        if (!file || StepCalibrationJob(job, file, next) != EngineStatus::kOk) return false;
    }
    const int32_t components = job.measurement.components;
    if (ParseMeasurements(measurements, job.inkCount, components, job.patchSets) !=
            EngineStatus::kOk ||
        ComputeCorrectionTables(job.patchSets, job.inkCount, components,
                                [&](int32_t slot, std::span<const CorrectionTable> tables) {
                                    WriteSlotTables(slot, job.headerLength, job.inkCount, tables,
                                                    job.output);
                                }) != EngineStatus::kOk) {
        return false;
    }

    // Written whole or not at all: a half-written file would correct every later job wrongly.
    const auto path = CalibrationTablePath(mediaNumber);
    return path && SaveWholeFile(*path, job.output) == Status::kOk;
}

std::optional<std::string> CommandFilePath(StringFile list, int32_t index) {
    // Entries are counted from 1 and no list has one past the largest int.
    if (index < 0 || index == std::numeric_limits<int32_t>::max()) return std::nullopt;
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
    // Media are numbered from 1: no other number names a row.
    if (mediaNumber < 1) return CalibrationResult::kFailed;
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
