#include "rasterout/column_masks.h"

#include <array>
#include <span>

#include "rasterout/line_store.h"
#include "rasterout/pass_schedule.h"

namespace quilset {
namespace {

// Each row: the first half of the columns, all of them, the second half.
using MaskRow = std::array<uint16_t, 3>;

constexpr MaskRow kTwoPhase[] = {{0x2222, 0xAAAA, 0x8888},
                                 {0x1111, 0x5555, 0x4444},
                                 {0x0C0C, 0xCCCC, 0xC0C0},
                                 {0x0303, 0x3333, 0x3030}};

constexpr MaskRow kFourPhase[] = {{0x0808, 0x8888, 0x8080}, {0x0404, 0x4444, 0x4040},
                                  {0x0202, 0x2222, 0x2020}, {0x0101, 0x1111, 0x1010},
                                  {0x00C0, 0xC0C0, 0xC000}, {0x0030, 0x3030, 0x3000},
                                  {0x000C, 0x0C0C, 0x0C00}, {0x0003, 0x0303, 0x0300}};

constexpr uint16_t kEightPhase[] = {0x8080, 0x4040, 0x2020, 0x1010, 0x0808, 0x0404, 0x0202, 0x0101,
                                    0xC000, 0x3000, 0x0C00, 0x0300, 0x00C0, 0x0030, 0x000C, 0x0003};

std::optional<MaskRow> FindRow(std::span<const MaskRow> family, uint16_t mask) {
    for (const MaskRow& row : family) {
        if (row[0] == mask || row[1] == mask || row[2] == mask) return row;
    }
    return std::nullopt;
}

std::span<const MaskRow> Family(int32_t columnPasses) {
    if (columnPasses == 2) return kTwoPhase;
    if (columnPasses == 4) return kFourPhase;
    return {};
}

bool Shares(uint16_t a, uint16_t b) { return (a & b) != 0; }

// The stage's own pattern value at a position, or the body's, or the job's alternating masks.
std::optional<uint16_t> BaseMask(const RasterJobContext& job) {
    const PassStage& stage = job.stages[job.currentStage];
    if (stage.maskPattern.Present()) {
        return static_cast<uint16_t>(stage.maskPattern.At(job.position));
    }
    const PassStage& body = job.stages[kBodyStage];
    if (body.maskPattern.Present()) return static_cast<uint16_t>(body.maskPattern.At(job.position));
    const int32_t k = CurrentParams(job).columnPasses;
    if (k == 1 || k == 2) return job.position % 2 == 0 ? job.complementMask : job.alternateMask;
    return std::nullopt;
}

// The mask that a pass gives a row meeting a line that has printed `printed` already.
std::optional<uint16_t> AdjustMask(const RasterJobContext& job, uint16_t mask, uint16_t printed,
                                   MaskPart part) {
    const StageParams& params = CurrentParams(job);
    const int32_t k = params.givenPasses >= 0 ? params.givenPasses : params.columnPasses;
    const int32_t rows = params.givenPasses >= 0 ? params.PrintingRows() : params.rowsB;
    if (rows == 0) return kAllColumns;
    const int32_t stage = job.currentStage;
    const PassStage& record = job.stages[stage];
    if (k == 1 || k == 2) {
        if (printed != 0) {
            if (auto left = TranslateMask(static_cast<uint16_t>(~printed), part, 2)) return left;
            const auto parent = ParentMask(printed, 2);
            if (!parent) return std::nullopt;
            return TranslateMask(static_cast<uint16_t>(~*parent), part, 2);
        }
        return TranslateMask(mask, part, 2).value_or(mask);
    }
    if (stage != kBottomStage && stage != kLeadOutStage) {
        if (!record.maskPattern.Present()) return std::nullopt;
        const auto value = static_cast<uint16_t>(record.maskPattern.At(job.position));
        if (k == 4) return TranslateMask(value, part, 4).value_or(value);
        return value;
    }
    const uint16_t wanted = record.maskPattern.Present()
                                ? static_cast<uint16_t>(record.maskPattern.At(job.position))
                                : static_cast<uint16_t>(~printed);
    if (k != 4) {
        if (TranslateMask(wanted, MaskPart::kSame, k)) return wanted;
        return mask;
    }
    if (auto translated = TranslateMask(wanted, part, 4)) return translated;
    if (!Shares(mask, printed)) return TranslateMask(mask, part, 4);
    return std::nullopt;
}

// Rows at the bottom of a top-stage pass that a later stage prints: found by walking the later
// passes for the K-th one over the same residue.
std::optional<int32_t> RowsLeftOut(const RasterJobContext& job) {
    const int32_t stage = job.currentStage;
    const int32_t source = job.stages[stage].sourceStage;
    if (stage >= source) return 0;
    const int64_t interleave = job.interleave;
    const StageParams& params = job.params[stage];
    const auto feed = StageTotalFeed(job, source, 0, interleave * params.columnPasses);
    const auto own = StageFeed(job, stage, job.position);
    if (!feed || *feed <= 0 || !own) return std::nullopt;
    int64_t line = job.passes.base + *feed;
    int64_t base = job.passes.base + *own;
    int32_t found = 0;
    for (int32_t walked = stage; walked < kStageCount; ++walked) {
        const PassStage& record = job.stages[walked];
        int64_t position = walked == stage ? job.position + 1 : 0;
        if (walked != stage) base = record.start;
        for (int64_t steps = 0; position < record.limit && steps < (1 << 20); ++steps) {
            while (line < base) line += *feed;
            if (job.Residue(base) == job.Residue(line) && ++found == params.columnPasses) {
                return static_cast<int32_t>((line - base) / interleave);
            }
            // Stages 0 and 1 feed after a pass, the others before it.
            const auto next = StageFeed(job, walked, walked <= kTopStage ? position : position + 1);
            if (!next) return std::nullopt;
            base += *next;
            ++position;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<uint16_t> TranslateMask(uint16_t mask, MaskPart part, int32_t columnPasses) {
    if (columnPasses == 8) {
        for (const uint16_t single : kEightPhase) {
            if (single == mask) return mask;
        }
        return std::nullopt;
    }
    const auto family = Family(columnPasses);
    if (family.empty()) return mask;
    const auto row = FindRow(family, mask);
    if (!row) return std::nullopt;
    if (part == MaskPart::kSame) return mask;
    return (*row)[static_cast<size_t>(part)];
}

std::optional<uint16_t> ParentMask(uint16_t mask, int32_t columnPasses) {
    return TranslateMask(mask, MaskPart::kWhole, columnPasses);
}

namespace {

// The masks of the pass by row class (0 first sub-mask, 1 the pass's own, 2 second sub-mask):
// the stage's base mask, turned away from the columns that earlier passes printed on the first
// line that they printed in part.
std::optional<std::array<uint16_t, 3>> PassMasks(const RasterJobContext& job, int32_t rows) {
    const PassList& list = job.passes;
    const StageParams& params = CurrentParams(job);
    std::array<uint16_t, 3> masks{kAllColumns, kAllColumns, kAllColumns};
    if (params.rowsB == 0 && params.overlapRows == 0) return masks;
    const auto base = BaseMask(job);
    if (!base) return std::nullopt;
    const PassEntry* partial = nullptr;
    for (int32_t i = 0; i < rows; ++i) {
        const PassEntry& entry = list.entries[i];
        if (entry.slot >= 0 && job.store.slots[entry.slot].printedColumns != kAllColumns) {
            partial = &entry;
            break;
        }
    }
    if (partial == nullptr) return std::array{*base, *base, *base};
    const uint16_t printed = job.store.slots[partial->slot].printedColumns;
    const auto whole = AdjustMask(job, *base, printed, MaskPart::kWhole);
    if (!whole) return std::nullopt;
    masks = {*whole, *whole, *whole};
    if (params.rowsB < params.rowsA) masks[1] = kAllColumns;
    if (params.overlapRows >= 1) {
        const auto first = AdjustMask(job, *whole, printed, MaskPart::kFirstHalf);
        const auto second = AdjustMask(job, *whole, printed, MaskPart::kSecondHalf);
        if (!first || !second) return std::nullopt;
        masks[0] = *first;
        masks[2] = *second;
    }
    return masks;
}

// Which of the pass's masks row `j` of the head takes (j counts the rows left out at the bottom
// too): the rows shared with the pass before take the first sub-mask, those shared with the
// pass after the second.
int32_t RowClass(const StageParams& params, int32_t stage, int32_t j) {
    const int32_t shared = (params.rowsB > 0 && params.rowsB < params.rowsA ? params.rowsB : 0) +
                           (params.overlapRows > 0 ? params.overlapRows : 0);
    int32_t rowClass = 1;
    if (j < params.idleRows) {
        rowClass = 1;
    } else if (j < params.idleRows + shared) {
        rowClass = 0;
    } else if (j >= params.PrintingRows() - shared) {
        rowClass = 2;
    }
    // The top stage has no pass before it to share with, the bottom stage none after it.
    if (stage == kTopStage && rowClass == 0) rowClass = 1;
    if (stage == kBottomStage && rowClass == 2) rowClass = 1;
    return rowClass;
}

// Marks each entry of the pass active or idle and gives it its mask; false where a row would
// print columns that are printed already, or the body would leave a line it must print.
bool AssignEntries(RasterJobContext& job, const std::array<uint16_t, 3>& masks, int32_t leftOut) {
    PassList& list = job.passes;
    const StageParams& params = CurrentParams(job);
    const int32_t stage = job.currentStage;
    const PassStage& record = job.stages[stage];
    for (int32_t i = 0; i < list.entryCount; ++i) {
        PassEntry& entry = list.entries[i];
        const bool idle = i >= params.PrintingRows() - leftOut || i < params.idleRows ||
                          entry.line > job.lastLineWritten || entry.line >= record.lastLine ||
                          entry.slot < 0;
        auto makeIdle = [&entry](uint16_t mask) {
            entry.slot = -1;
            entry.mask = mask;
            entry.flags = kEntryIdle;
        };
        if (idle) {
            makeIdle(masks[1]);
            if (stage == kBodyStage && i >= params.idleRows && i < params.PrintingRows() &&
                entry.line <= job.lastLineWritten && entry.line < record.lastLine &&
                entry.line >= 0) {
                return false;
            }
            continue;
        }
        uint16_t mask = masks[RowClass(params, stage, i + leftOut)];
        const uint16_t printed = job.store.slots[entry.slot].printedColumns;
        if (Shares(printed, mask)) {
            if (stage != kBottomStage) return false;
            // A bottom pass takes the first half when that is still free, else leaves the row.
            if (Shares(printed, masks[0])) {
                makeIdle(mask);
                continue;
            }
            mask = masks[0];
        }
        entry.mask = mask;
        entry.flags = static_cast<uint8_t>((printed | mask) == kAllColumns ? kEntryCompletes : 0);
    }
    return true;
}

}  // namespace

StepResult ChooseMasks(RasterJobContext& job) {
    const int32_t rows = std::min(CurrentParams(job).PrintingRows(), job.passes.entryCount);
    const auto masks = PassMasks(job, rows);
    if (!masks) return StepResult::kPlanningFailed;
    job.passes.firstMask = (*masks)[1];
    const auto leftOut = RowsLeftOut(job);
    if (!leftOut || !AssignEntries(job, *masks, *leftOut)) return StepResult::kPlanningFailed;
    return StepResult::kDone;
}

StepResult RebuildMaskPattern(RasterJobContext& job, int32_t from, int32_t to, int64_t first) {
    const PassStage& source = job.stages[from];
    PassStage& target = job.stages[to];
    const int64_t n = int64_t{job.params[from].columnPasses} * job.interleave;
    if (source.maskPattern.length < n) return StepResult::kDone;
    if (target.maskPattern.length < n || n > source.planCount || n > target.planCount) {
        return StepResult::kPlanningFailed;
    }
    std::array<int32_t, kMaxInterleave> counters{};
    counters.fill(1);
    for (int64_t k = 0; k < n; ++k) {
        target.maskPattern.values[k] = 0;
        const int32_t residue = job.Residue(target.plan[k]);
        int32_t seen = 0;
        for (int64_t j = 0; j < n; ++j) {
            const int64_t index = (first + j) % n;
            if (job.Residue(source.plan[index]) != residue) continue;
            if (++seen == counters[residue]) {
                target.maskPattern.values[k] = source.maskPattern.values[index];
                ++counters[residue];
                break;
            }
        }
    }
    return StepResult::kDone;
}

}  // namespace quilset
