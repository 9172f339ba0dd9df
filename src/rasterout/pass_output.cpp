/*
 * Turns the scheduled pass into printer commands, one pass for each call of EmitNextPass. A call
 * steps the schedule if the previous pass is finished, checks that the lines are stored, writes
 * the pass if it has something to print, and then marks what was printed so that slots can be
 * freed. Nothing is sent for a pass until its lines are present. DataSlot decides what a row
 * prints for a plane, and the extent, compression and row steps share it so that they agree. The
 * job context carries the pass list, the line slots and the row buffers between them.
 */
#include "rasterout/pass_output.h"

#include <algorithm>
#include <cstring>

#include "common/arithmetic.h"
#include "rasterout/column_packer.h"
#include "rasterout/command_writer.h"
#include "rasterout/line_store.h"
#include "rasterout/packbits.h"
#include "rasterout/pass_schedule.h"

namespace quilset {
namespace {

bool IsIdle(const PassEntry& entry) { return (entry.flags & kEntryIdle) != 0; }

int32_t PrintingRows(const RasterJobContext& job) {
    return std::min(CurrentParams(job).PrintingRows(), job.passes.entryCount);
}

// Lines above the top of the page are never waited for; below it, those that may still come.
bool OnPage(const RasterJobContext& job, int32_t line) {
    if (line < 0) return false;
    return job.pageEnded ? line <= job.lastLineWritten : line < job.PageExtent();
}

// The slot that holds what a plane of an entry prints, if it has dots not yet printed.
int32_t DataSlot(const RasterJobContext& job, const PassEntry& entry, int32_t plane) {
    if (IsIdle(entry)) return -1;
    const int32_t slot = FindSlot(job, entry.line + job.rowOffset[plane]);
    if (slot < 0) return -1;
    const PlaneCounts& counts = job.store.slots[slot].planes[plane];
    return counts.blank || counts.printed ? -1 : slot;
}

// On a job with a line width, the first pass goes out even when its lines are blank; CheckReady
// and PlaneExtent both rely on this test.
bool FirstPassWithWidth(const RasterJobContext& job) {
    return job.passCounter == 0 && job.lineWidth > 0;
}

// Whether every line the pass prints is stored; and whether any of them has dots to print.
StepResult CheckReady(RasterJobContext& job, bool& hasData) {
    hasData = FirstPassWithWidth(job);
    const int32_t rows = PrintingRows(job);
    for (int32_t i = 0; i < rows; ++i) {
        const PassEntry& entry = job.passes.entries[i];
        if (IsIdle(entry)) continue;
        for (int32_t p = 0; p < job.planeCount; ++p) {
            const int32_t line = entry.line + job.rowOffset[p];
            const int32_t slot = FindSlot(job, line);
            if (slot < 0) {
                // The caller must not use `hasData` after this return, since the rows below have
                // not been looked at.
                if (OnPage(job, line)) return StepResult::kLineMissing;
                continue;
            }
            if (DataSlot(job, entry, p) >= 0) hasData = true;
        }
    }
    return StepResult::kDone;
}

// ESC ( K: whether the coming passes print the first plane only. Lines not written yet count as
// colour; released lines need nothing more.
StepResult SendMono(RasterJobContext& job) {
    // The choice is made once for each group of `interleave` passes, at its first position, and
    // covers the whole group; with an interleave of 4 that is at positions 0, 4 and 8.
    if (job.monoFlagByte == -1 || job.planeCount <= 1 || job.position % job.interleave != 0) {
        return StepResult::kDone;
    }
    const int32_t rows = CurrentParams(job).PrintingRows();
    bool mono = true;
    int64_t base = job.passes.base;
    for (int32_t pass = 0; pass < job.interleave && mono; ++pass) {
        if (pass > 0) {
            const auto feed = StageFeed(job, job.currentStage, job.position + pass);
            if (!feed) return StepResult::kFeedRuleInvalid;
            // The later passes of the group are not scheduled yet, so their bases are found by
            // adding up the current stage's feeds.
            base += *feed;
        }
        for (int32_t i = 0; i < rows && mono; ++i) {
            const int64_t line = base + int64_t{i} * job.interleave;
            if (line >= job.PageExtent()) break;
            if (line > job.lastLineWritten) {
                mono = job.pageEnded;
                break;
            }
            const int32_t slot = FindSlot(job, static_cast<int32_t>(line));
            if (slot < 0) continue;
            const LineSlot& record = job.store.slots[slot];
            for (int32_t p = 1; p < job.planeCount; ++p) {
                if (!record.planes[p].blank) mono = false;
            }
        }
    }
    return SendMonoFlag(job, mono);
}

StepResult SendPageStart(RasterJobContext& job) {
    if (job.pageStarted) return StepResult::kDone;
    const int32_t form = job.jobOptions[kOptionPageStartForm];
    if (form < 0 || form > 2) return StepResult::kRefused;
    if (const StepResult sent = SendPageStartData(job); Failed(sent)) return sent;
    if (job.jobOptions[kOptionDotPositionZero] != 0) {
        if (const StepResult sent = SendDotPosition(job, 0); Failed(sent)) return sent;
    }
    if (job.jobOptions[kOptionRasterForm] != 0) {
        if (const StepResult sent = SendRasterResolution(job); Failed(sent)) return sent;
    }
    // Set last, so that a command that failed part way leaves the page counted as not started.
    job.pageStarted = true;
    return StepResult::kDone;
}

// Units of the horizontal position for a number of dots.
int64_t DotsToUnits(const RasterJobContext& job, int64_t dots) {
    if (job.jobOptions[kOptionUnscaledOffsets] != 0) return dots;
    const int64_t h = std::min(job.hRes, kFinestPositionResolution);
    const int64_t v = job.vRes;
    // Both branches divide the larger resolution by the smaller in whole numbers. With h at 720
    // and v at 360, 100 dots become 50 units; with the two swapped, 200.
    return v < h ? dots / (h / v) : dots * (v / h);
}

// A width in dots scaled as the horizontal start is: the other way round from DotsToUnits.
int64_t ScaleAsStart(const RasterJobContext& job, int64_t dots) {
    if (job.jobOptions[kOptionUnscaledOffsets] != 0) return dots;
    const int64_t h = std::min(job.hRes, kFinestPositionResolution);
    const int64_t v = job.vRes;
    // With h at 720 and v at 360, 16 dots become 32 here, where DotsToUnits gives 8.
    return h < v ? dots / (v / h) : dots * (h / v);
}

// Undoes DotsToUnits except for what its division dropped: at h 720 and v 360, 101 dots give 50
// units, which come back as 100 dots.
int64_t UnitsToDots(const RasterJobContext& job, int64_t units) {
    if (job.jobOptions[kOptionUnscaledOffsets] != 0) return units;
    const int64_t h = std::min(job.hRes, kFinestPositionResolution);
    const int64_t v = job.vRes;
    return v < h ? units * (h / v) : units / (v / h);
}

// The bytes of a plane that carry dots in this pass: sets the pass list's left start and width.
void PlaneExtent(RasterJobContext& job, int32_t plane) {
    PassList& list = job.passes;
    // Starting from the full width lets the smallest margin of all rows win; a single row with
    // dots near the left edge pulls the start left for the whole plane.
    int32_t leading = job.slotWidth;
    int32_t trailing = job.slotWidth;
    bool any = false;
    const int32_t rows = PrintingRows(job);
    for (int32_t i = 0; i < rows; ++i) {
        const int32_t slot = DataSlot(job, list.entries[i], plane);
        if (slot < 0) continue;
        const PlaneCounts& counts = job.store.slots[slot].planes[plane];
        leading = std::min(leading, counts.leading);
        trailing = std::min(trailing, counts.trailing);
        any = true;
    }
    if (FirstPassWithWidth(job) && plane == 0) {
        // The whole line width at least; dots placed beyond it still go out.
        leading = 0;
        const int32_t rest = std::max(job.slotWidth - job.lineWidth, 0);
        trailing = any ? std::min(trailing, rest) : rest;
        any = true;
    }
    list.width = 0;
    if (!any) return;
    const int32_t period = job.columnPeriod;
    // Both margins are rounded down, which can only widen the printed part: a leading margin of 7
    // bytes with a period of 3 becomes 6.
    int32_t left = leading / period * period;
    const int32_t right = trailing / period * period;
    const int32_t s = CurrentParams(job).columnCount;
    const int64_t unit = ScaleAsStart(job, int64_t{s} * job.bitsPerDot * 8);
    // The position must fall on a whole unit of the packed columns: move the start left, a
    // bounded number of times, since each step moves it by at least a byte.
    constexpr int32_t kMostAlignmentSteps = 64;
    for (int32_t steps = 0; left > 0 && unit > 0 && steps < kMostAlignmentSteps; ++steps) {
        const int64_t off = DotsToUnits(job, int64_t{left} * 8 / job.bitsPerDot) % unit;
        if (off == 0) break;
        const int64_t back = DivideRoundingUp<int64_t>(UnitsToDots(job, off) * job.bitsPerDot, 8);
        // With 1 bit per dot, 2 columns, a period of 1 and equal resolutions the unit is 16: a
        // start at byte 5 is position 40, 8 too far, so it moves back 1 byte to 4, position 32.
        left = static_cast<int32_t>(std::max<int64_t>(left - std::max<int64_t>(back, 1), 0));
        left = left / period * period;
    }
    list.leftStart = left;
    list.rightMargin = right;
    list.width = std::max(job.slotWidth - left - right, 0);
}

int32_t PackedWidth(const RasterJobContext& job) {
    const StageParams& params = CurrentParams(job);
    const int32_t k = std::max(params.columnPasses, 1);
    const int32_t s = std::max(params.columnCount, 1);
    // With 4 column passes and 4 columns, 4 source bytes share a packed byte and a width of 100
    // becomes 25; with 2 columns it is 2 bytes and 50.
    const int32_t perByte = k / std::max(k / s, 1);
    return DivideRoundingUp(job.passes.width, std::max(perByte, 1));
}

// The bytes of row `row` of a plane, packed to its mask, or nothing when packing fails.
std::optional<ByteSpan> RowData(RasterJobContext& job, int32_t row, int32_t plane) {
    const PassList& list = job.passes;
    const size_t width = static_cast<size_t>(list.width);
    const bool listed = row < PrintingRows(job);
    const PassEntry* entry = listed ? &list.entries[row] : nullptr;
    const int32_t slot = entry != nullptr ? DataSlot(job, *entry, plane) : -1;
    const bool masked = entry != nullptr ? entry->mask != kAllColumns : true;
    if (slot < 0) {
        // An empty row of a packed pass gets the packed width rather than the full one. Rows past
        // the end of the list count as masked for this purpose.
        const size_t zeros = masked && CurrentParams(job).columnCount > 1
                                 ? static_cast<size_t>(PackedWidth(job))
                                 : width;
        return ByteSpan(job.emptyRow.data(), zeros);
    }
    const uint8_t* bytes = SlotPlaneBytes(job, slot, plane, row) + list.leftStart;
    if (!masked) return ByteSpan(bytes, width);
    const auto packed = PackColumns(job, ByteSpan(bytes, width), job.packedRow.data(), entry->mask);
    if (!packed) return std::nullopt;
    // The span points into a buffer that the next packed row overwrites, so the caller has to send
    // it before asking for another row.
    return ByteSpan(job.packedRow.data(), static_cast<size_t>(*packed));
}

// PackBits unless it would not make the plane smaller; always when columns are packed.
void ChooseCompression(RasterJobContext& job, int32_t plane) {
    PassList& list = job.passes;
    const StageParams& params = CurrentParams(job);
    if (params.columnCount > 1) {
        list.compressed = true;
        return;
    }
    const int64_t raw = int64_t{list.width} * params.SentRows();
    int64_t estimate = 0;
    const int32_t rows = PrintingRows(job);
    // A row in the spill file is compressed whatever the estimate, so the rows are looked at
    // after it has reached the raw size too, without counting them.
    for (int32_t i = 0; i < params.SentRows(); ++i) {
        const int32_t slot = i < rows ? DataSlot(job, list.entries[i], plane) : -1;
        // This test must come before the bytes are touched: WritePlane chooses the compression
        // before it reloads spilled lines.
        if (slot >= 0 && !job.store.slots[slot].InMemory()) {
            list.compressed = true;
            return;
        }
        if (estimate >= raw) continue;
        if (slot < 0) {
            // A row of zeros: a header and a byte for each longest repeat.
            estimate += 2 * DivideRoundingUp(list.width, kLongestRepeat);
            continue;
        }
        const uint8_t* bytes = SlotPlaneBytes(job, slot, plane, i) + list.leftStart;
        estimate +=
            PackBits(ByteSpan(bytes, static_cast<size_t>(list.width)), nullptr, job.minimumRepeat);
    }
    list.compressed = estimate < raw;
}

StepResult WritePlane(RasterJobContext& job, int32_t plane, bool& positioned,
                      int32_t& reloadedOffset) {
    PassList& list = job.passes;
    PlaneExtent(job, plane);
    if (list.width == 0) return StepResult::kDone;
    ChooseCompression(job, plane);
    const bool dotPosition = job.jobOptions[kOptionDotPosition] != 0;
    const bool rasterForm0 = job.jobOptions[kOptionRasterForm] == 0;

    const int64_t units = DotsToUnits(job, int64_t{list.leftStart} * 8 / job.bitsPerDot);
    const int64_t unit = int64_t{std::max(CurrentParams(job).columnCount, 1)} * job.bitsPerDot * 8;
    // The alignment in PlaneExtent is bounded, so the start is tested again before anything is
    // sent for the plane.
    if (units % unit != 0) return StepResult::kRefused;
    const int64_t position = ColumnPhase(job, list.firstMask, units);
    auto move = [&]() {
        return dotPosition ? SendDotPosition(job, static_cast<int32_t>(position))
                           : SendHorizontalMove(job, position);
    };
    auto select = [&]() { return rasterForm0 ? SendColorSelect(job, plane) : StepResult::kDone; };
    // Without dot positions, each plane with a width selects its colour and then moves. With them
    // the position goes out once in a pass, from the first such plane, and ahead of its colour.
    if (!dotPosition) {
        if (const StepResult sent = select(); Failed(sent)) return sent;
        if (const StepResult sent = move(); Failed(sent)) return sent;
    } else {
        if (!positioned) {
            if (const StepResult sent = move(); Failed(sent)) return sent;
        }
        positioned = true;
        if (const StepResult sent = select(); Failed(sent)) return sent;
    }

    // Planes with the same row offset print the same lines, so one reload serves them until the
    // offset changes.
    if (job.store.spill && job.rowOffset[plane] != reloadedOffset) {
        if (const StepResult read = ReloadSpilledLines(job, plane); Failed(read)) return read;
        reloadedOffset = job.rowOffset[plane];
    }

    const int32_t sentRows = CurrentParams(job).SentRows();
    const int32_t headerWidth = list.width;
    if (const StepResult sent =
            SendRasterHeader(job, headerWidth, sentRows, plane, list.compressed);
        Failed(sent)) {
        return sent;
    }
    for (int32_t row = 0; row < sentRows; ++row) {
        auto data = RowData(job, row, plane);
        if (!data) return StepResult::kPackingFailed;
        if (list.compressed) {
            const int32_t length = PackBits(*data, job.compressedRow.data(), job.minimumRepeat);
            data = ByteSpan(job.compressedRow.data(), static_cast<size_t>(length));
        }
        if (const StepResult sent = SendRasterData(job, *data); Failed(sent)) return sent;
    }
    job.rasterSinceEndOfPass = true;
    return SendCarriageReturn(job);
}

StepResult WritePass(RasterJobContext& job) {
    if (const StepResult sent = SendPageStart(job); Failed(sent)) return sent;
    if (const StepResult sent = SendMono(job); Failed(sent)) return sent;
    // The distance comes from the base line, not from the pass before, so that of passes skipped
    // for having no dots is included. With a top offset of 10, a base of 40 and 30 fed so far, 20
    // remain.
    const int64_t feed = job.topOffset - job.totalFeed + job.passes.base;
    if (feed < 0) return StepResult::kRefused;
    if (feed == 0) {
        if (job.jobOptions[kOptionEndOfPassMode] == kEndOfPassBeforeUnfedPass &&
            job.rasterSinceEndOfPass) {
            if (const StepResult sent = SendEndOfPass(job); Failed(sent)) return sent;
            job.rasterSinceEndOfPass = false;
        }
    } else if (const StepResult sent = SendFeed(job, feed); Failed(sent)) {
        return sent;
    }
    if (const StepResult sent = SendDirection(job); Failed(sent)) return sent;
    bool positioned = false;
    // Stands for no offset, so the first plane that prints finds its lines not yet reloaded.
    int32_t reloadedOffset = INT32_MIN;
    for (int32_t i = 0; i < job.planeCount; ++i) {
        const StepResult written = WritePlane(job, job.planeOrder[i], positioned, reloadedOffset);
        if (Failed(written)) return written;
    }
    if (job.jobOptions[kOptionEndOfPassMode] == kEndOfPassAfterEachPass) return SendEndOfPass(job);
    return StepResult::kDone;
}

void ReleasePass(RasterJobContext& job) {
    PassList& list = job.passes;
    const int32_t rows = PrintingRows(job);
    for (int32_t i = 0; i < rows; ++i) {
        PassEntry& entry = list.entries[i];
        if (!IsIdle(entry) && entry.slot >= 0) {
            LineSlot& slot = job.store.slots[entry.slot];
            slot.printedColumns |= entry.mask;
            if ((entry.flags & kEntryCompletes) != 0) {
                // When offsets differ, each plane of this row printed another line, so the mark
                // goes to the line found at that plane's offset.
                for (int32_t p = 0; p < job.planeCount; ++p) {
                    const int32_t printed = FindSlot(job, entry.line + job.rowOffset[p]);
                    if (printed >= 0) job.store.slots[printed].planes[p].printed = true;
                }
            }
            if (SlotReleasable(job, slot)) slot.flags |= kSlotFree;
        }
        entry.slot = -1;
    }
    if (!job.perResidueStart || !job.store.spill || rows == 0) return;
    // The residue's next pass starts below this one; lines without dots need none.
    const int32_t residue = job.Residue(list.base);
    int32_t next = list.entries[rows - 1].line + job.interleave;
    for (; next < job.PageExtent(); next += job.interleave) {
        const int32_t slot = FindSlot(job, next);
        if (slot < 0 || job.store.slots[slot].HasData(job.planeCount)) break;
        job.store.slots[slot].flags |= kSlotFree;
    }
    job.residueNextLine[residue] = next;
}

}  // namespace

StepResult EmitNextPass(RasterJobContext& job) {
    if (job.pageEnded && ReleaseFinishedSlots(job)) return StepResult::kPageDone;
    // The step down the page waits for the next call. A call that stops at a missing line leaves
    // the flag clear, so the schedule is not advanced twice for one finished pass.
    if (job.releasePending) {
        if (const StepResult advanced = AdvancePass(job); Failed(advanced)) return advanced;
        job.releasePending = false;
    }
    if (const StepResult prepared = PreparePass(job); Failed(prepared)) return prepared;
    bool hasData = false;
    if (const StepResult ready = CheckReady(job, hasData); Failed(ready)) return ready;
    if (hasData) {
        if (const StepResult written = WritePass(job); Failed(written)) return written;
    }
    // Runs for passes without dots as well, since their lines have had this pass too and must not
    // hold their slots for it.
    ReleasePass(job);
    job.releasePending = true;
    return StepResult::kPassWritten;
}

}  // namespace quilset
