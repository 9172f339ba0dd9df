/*
 * Holds the lines of a page, shifted and mirrored as they will print, until the passes that need
 * them are written. TakeLines brings lines in order: it fills gaps with blank lines, grows the
 * page, gets a slot for each line, writing out passes if none is free, and copies the planes in.
 * Slots keep their bytes in memory or, when memory is short, in a spill file. To read a line back,
 * FindSlot gives its slot and SlotPlaneBytes its bytes. For spilled lines ReloadSpilledLines must
 * have run for that pass and plane first. AllocateLineStore has to succeed before lines are taken.
 */
#include "rasterout/line_store.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "rasterout/pass_output.h"
#include "rasterout/pass_schedule.h"

namespace quilset {
namespace {

// The planes of a line set, by the plane of the store that takes them.
constexpr std::array<int32_t, 7> kColorPlaneSource = {3, 0, 1, 2, 4, 5, 6};
constexpr std::array<int32_t, 6> kThreeColorPlaneSource = {0, 1, 2, 4, 5, 6};

// In modes 1, 3 and 7 the store's plane 0 takes source plane 3, and planes 1 to 3 take 0 to 2.
// Mode 2 leaves source plane 3 out, so its plane 3 takes source 4. A plane beyond the tables keeps
// its number.
int32_t SourcePlane(int32_t mode, int32_t plane) {
    switch (mode) {
    case 1:
    case 3:
    case 7: return plane < 7 ? kColorPlaneSource[plane] : plane;
    case 2: return plane < 6 ? kThreeColorPlaneSource[plane] : plane;
    default: return plane;
    }
}

// Byte order of dots reversed: bits at 1 bit a dot, bit pairs at 2.
constexpr std::array<uint8_t, 256> ReversedDots(int32_t bitsPerDot) {
    std::array<uint8_t, 256> table{};
    for (int32_t value = 0; value < 256; ++value) {
        int32_t reversed = 0;
        const int32_t dots = 8 / bitsPerDot;
        const int32_t dotMask = (1 << bitsPerDot) - 1;
        for (int32_t dot = 0; dot < dots; ++dot) {
            // The dot counted from the right goes to the same place from the left, with its own
            // bits kept in order: 0x01 becomes 0x80 at 1 bit a dot but 0x40 at 2, and 0x1B becomes
            // 0xE4 at 2.
            const int32_t code = (value >> (dot * bitsPerDot)) & dotMask;
            reversed |= code << ((dots - 1 - dot) * bitsPerDot);
        }
        table[value] = static_cast<uint8_t>(reversed);
    }
    return table;
}
constexpr auto kReversedBits = ReversedDots(1);
constexpr auto kReversedPairs = ReversedDots(2);

// Slots without memory all share packedRow as the place where their line is built, so such a line
// must be written to the spill file before the next one is started.
uint8_t* PlaneOf(RasterJobContext& job, LineSlot& slot, int32_t plane) {
    uint8_t* line = slot.InMemory() ? slot.buffer : job.packedRow.data();
    return line + static_cast<size_t>(plane) * job.slotWidth;
}

void InitialiseSlot(RasterJobContext& job, LineSlot& slot, int32_t line) {
    // Clears only the free flag; the flags that say where the slot's bytes live and who owns them
    // must outlast the line.
    slot.flags = static_cast<uint8_t>(slot.flags & ~kSlotFree);
    slot.line = line;
    slot.printedColumns = 0;
    for (int32_t p = 0; p < kMaxPlanes; ++p) {
        // Planes the job does not have count as printed from the start. SlotReleasable asks all
        // kMaxPlanes of them, so otherwise no slot could be released for being fully printed.
        slot.planes[p] = PlaneCounts{
            .leading = 0, .trailing = 0, .blank = true, .printed = p >= job.planeCount || line < 0};
    }
}

// Places one plane's bytes at `shift` bits from the left, into `row` of `limit` bytes.
bool PlaceRow(std::span<uint8_t> row, size_t limit, const uint8_t* source, int32_t count,
              int64_t zeroBytes, int32_t bits) {
    // The row is cleared even when the placing fails or there is no source, so no bytes of an
    // earlier line remain in it.
    std::ranges::fill(row, uint8_t{0});
    if (zeroBytes + count > static_cast<int64_t>(limit)) return false;
    if (source == nullptr) return true;
    uint8_t* out = row.data() + zeroBytes;
    if (bits == 0) {
        std::memcpy(out, source, static_cast<size_t>(count));
        return true;
    }
    uint8_t carry = 0;
    for (int32_t i = 0; i < count; ++i) {
        // Each byte gives its low bits to the next one. At 3 bits, 0xFF is written as 0x1F and
        // carries 0xE0 over.
        out[i] = static_cast<uint8_t>(carry | source[i] >> bits);
        carry = static_cast<uint8_t>(source[i] << (8 - bits));
    }
    // Bits left over need one more byte, but only if there are dots among them, so a line whose
    // last bits are empty may end exactly at the limit.
    if (carry == 0) return true;
    if (zeroBytes + count >= static_cast<int64_t>(limit)) return false;
    out[count] = carry;
    return true;
}

// The bytes 00 00 18 00 give leading 2 and trailing 1. A row without dots gets its full width for
// both counts.
void CountZeros(std::span<const uint8_t> row, PlaneCounts& counts) {
    const auto first = std::ranges::find_if(row, [](uint8_t b) { return b != 0; });
    if (first == row.end()) {
        counts.leading = counts.trailing = static_cast<int32_t>(row.size());
        counts.blank = true;
        return;
    }
    const auto last = std::find_if(row.rbegin(), row.rend(), [](uint8_t b) { return b != 0; });
    counts.leading = static_cast<int32_t>(first - row.begin());
    counts.trailing = static_cast<int32_t>(last - row.rbegin());
    counts.blank = false;
}

StepResult CopyLine(RasterJobContext& job, LineSlot& slot, const LineSet& lines, int32_t k,
                    bool blank) {
    const int32_t line = slot.line;
    // A line that is not stored leaves the slot's bytes untouched, whatever they held before. Only
    // the blank flags set by InitialiseSlot say so, and a reader must go by them.
    const bool stored = !blank && line >= job.blankAboveLine && line >= job.blankBelowLine;
    bool hasData = false;
    if (stored) {
        const size_t width = static_cast<size_t>(job.slotWidth);
        // The right pad is kept out of the mirroring; otherwise the reversal would bring it to the
        // left edge.
        const size_t limit = job.mirrored ? width - job.rightPad : width;
        // The extra + 2 is for negative lines: -1 % 2 is -1 in C++, and this makes it 1.
        const bool sameParity = ((line % 2) + 2) % 2 == job.offsetParity;
        for (int32_t p = 0; p < job.planeCount; ++p) {
            const uint8_t* source = lines.plane[SourcePlane(job.mode, p)];
            if (source != nullptr) source += static_cast<int64_t>(k) * lines.bytesPerLine;
            // Adding maxPlaneOffset keeps the shift from going negative as long as no offset is
            // larger than it. With a maximum of 16, a remainder of 3 and an offset of 5, lines of
            // matching parity shift by 24 bits, which is 3 bytes, and the others by 14, which is 1
            // byte and 6 bits.
            const int32_t offset = job.planeOffset[p];
            // Plane offsets alternate with the direction of the head, pass by pass.
            const int64_t shift =
                job.maxPlaneOffset + job.hStartRemainderBits + (sameParity ? offset : -offset);
            const std::span<uint8_t> row(PlaneOf(job, slot, p), width);
            if (!PlaceRow(row, limit, source, lines.bytesPerLine, lines.leftOffset + shift / 8,
                          static_cast<int32_t>(shift % 8))) {
                return StepResult::kLineTooLong;
            }
            if (job.mirrored) {
                const auto& reverse = job.bitsPerDot == 2 ? kReversedPairs : kReversedBits;
                // Mirroring takes two steps: the order of the bytes here, then the dots inside
                // each byte through the table.
                std::reverse(row.begin(), row.begin() + static_cast<ptrdiff_t>(limit));
                for (size_t i = 0; i < limit; ++i) row[i] = reverse[row[i]];
            }
            // Counted after the shift and the mirroring, so that the counts describe the bytes as
            // stored.
            CountZeros(row, slot.planes[p]);
            if (!job.trackFirstData) slot.planes[p].leading = 0;
            hasData = hasData || !slot.planes[p].blank;
        }
    }
    if (hasData) {
        // A spilled line goes to the file only when it has dots; ReloadSpilledLines skips blank
        // ones by the same test. The pad is cleared first because packedRow is reused from line to
        // line.
        if (!slot.InMemory()) {
            uint8_t* whole = job.packedRow.data();
            const size_t planes = static_cast<size_t>(job.planeCount) * job.slotWidth;
            std::memset(whole + planes, 0, static_cast<size_t>(job.spillPad));
            if (!WriteFileAt(*job.store.spill, ByteSpan(whole, planes + job.spillPad),
                             slot.spillOffset)) {
                return StepResult::kSpillFailed;
            }
        }
    }
    if (job.perResidueStart) {
        const int32_t residue = job.Residue(line);
        // Until a residue has met its first line with data, blank lines give their slot back at
        // once. The first line with data becomes the residue's next line, which ends this for the
        // residue once it lies past the page base.
        if (job.residueNextLine[residue] <= job.pageBase) {
            if (hasData) {
                job.residueNextLine[residue] = line;
            } else {
                slot.flags |= kSlotFree;
            }
        }
    }
    return StepResult::kDone;
}

// Whether a spilling store should write out one more pass before it takes this line.
std::optional<bool> WantsMorePasses(RasterJobContext& job, int32_t line) {
    // Answers true when the line lies beyond what the next pass could reach, and nothing when a
    // feed cannot be planned. A line past the page's extent always asks for more passes.
    if (line >= job.PageExtent()) return true;
    const StageParams& params = CurrentParams(job);
    const int32_t stage = job.currentStage;
    const auto own = StageFeed(job, stage, job.position + 1);
    if (!own) return std::nullopt;
    int64_t feed = *own;
    // The next pass may already belong to the following stage, so the larger of the two feeds
    // counts.
    if (stage < job.stageCountOption && stage + 1 < kStageCount) {
        const auto next = StageFeed(job, stage + 1, 0);
        if (!next) return std::nullopt;
        feed = std::max<int64_t>(feed, *next);
    }
    const int64_t reach = job.passes.base +
                          int64_t{std::max(params.PrintingRows(), 1) - 1} * job.interleave +
                          job.FirstRowOffset() + feed;
    return line > reach;
}

// A free slot for the line in its residue's ring, writing out passes to free one when allowed.
StepResult AcquireSlot(RasterJobContext& job, int32_t line, bool emitAllowed, int32_t& index) {
    LineStore& store = job.store;
    const int32_t residue = job.Residue(line);
    const int32_t first = residue * store.ringSize;
    for (;;) {
        // Only the slot after the newest is looked at. Taking slots strictly in turn makes it the
        // oldest of the residue, and FindSlot's shortcut relies on that order.
        const int32_t next = (store.ringPosition[residue] + 1) % store.ringSize;
        LineSlot& slot = store.slots[first + next];
        if (!slot.IsFree() && SlotReleasable(job, slot)) slot.flags |= kSlotFree;
        if (slot.IsFree()) {
            store.ringPosition[residue] = next;
            index = first + next;
            return StepResult::kDone;
        }
        // Without leave to write passes the line is simply not taken.
        if (!emitAllowed) return StepResult::kNoFreeSlot;
        if (!store.spillBuffer) {
            // Without a spill buffer, passes are written one at a time, only until the slot comes
            // free. With one, the loop below goes on until the line is within reach, then tries
            // the slot again.
            if (const StepResult emitted = EmitNextPass(job); Failed(emitted)) return emitted;
            continue;
        }
        for (;;) {
            if (const StepResult emitted = EmitNextPass(job); Failed(emitted)) return emitted;
            const auto more = WantsMorePasses(job, line);
            if (!more) return StepResult::kPlanningFailed;
            if (!*more) break;
        }
    }
}

// The page may run longer than announced: it grows by the layout's length once a line needs it.
// A line beyond that reach belongs to no page that was announced, and the way to it is not
// filled; nor is a page grown past the largest line number, where it could not be planned.
StepResult ExtendPage(RasterJobContext& job, int64_t end) {
    // `end` is one past the last line wanted. With an extent and a step of 3000, an end of 6000
    // grows the page once, while 6001 is refused.
    const int32_t step = job.savedLayoutLength;
    if (end <= job.PageExtent()) return StepResult::kDone;
    if (step <= 0 || end - job.PageExtent() > step) return StepResult::kLineTooLong;
    const auto fits = [step](int32_t line) {
        return int64_t{line} + step <= std::numeric_limits<int32_t>::max();
    };
    // Every sum is tested before any is made, so a refusal leaves the page as it was.
    const bool stagesFit = std::ranges::all_of(job.stages, [&](const PassStage& stage) {
        return fits(stage.endLine) && fits(stage.lastLine);
    });
    if (!stagesFit || !fits(job.pageLength) || !fits(job.layoutLength) ||
        !fits(job.stages[kBottomStage].start)) {
        return StepResult::kLineTooLong;
    }
    job.pageLength += step;
    job.layoutLength += step;
    for (PassStage& stage : job.stages) {
        stage.endLine += step;
        stage.lastLine += step;
    }
    // The bottom stage moves down with the end of the page; the other stages keep their start.
    job.stages[kBottomStage].start += step;
    return StepResult::kDone;
}

// A work row of `bytes` and room to spare for what packing and PackBits may add to it: PackBits
// adds a header byte for every 128 bytes at the most, well within an eighth, and a few at the ends.
constexpr int64_t kWorkRowShareOfSlack = 8;  // one byte of room for every eight
constexpr int64_t kWorkRowFixedSlack = 64;
// 800 bytes get 100 for the eighth and 64 more, 964 in all.
int64_t WorkRowBytes(int64_t bytes) {
    return bytes + bytes / kWorkRowShareOfSlack + kWorkRowFixedSlack;
}

}  // namespace

LineStore::~LineStore() {
    for (LineSlot& slot : slots) {
        if ((slot.flags & kSlotOwnsBuffer) != 0) GlobalFreeLocked(slot.buffer);
    }
}

// Allocates the work rows, then the slots, giving memory to as many as physical memory and the
// allocator allow; the rest get a place in the spill file. The interleave must not be 0, since the
// ring size is divided by it.
StepResult AllocateLineStore(RasterJobContext& job) {
    LineStore& store = job.store;
    const int64_t lineSize = int64_t{job.planeCount} * job.slotWidth + job.spillPad;
    const int64_t rowBytes = WorkRowBytes(job.slotWidth);
    int64_t count = int64_t{job.interleave} * job.passes.entryCount;
    // The bound of a quarter leaves room for the slot count to be doubled below and still fit 32
    // bits.
    if (lineSize > INT32_MAX / 4 || count > INT32_MAX / 4) {
        return StepResult::kOutOfMemory;
    }
    store.lineSize = static_cast<int32_t>(lineSize);
    if (!job.packedRow.Allocate(static_cast<size_t>(WorkRowBytes(lineSize))) ||
        !job.compressedRow.Allocate(static_cast<size_t>(rowBytes)) ||
        !job.emptyRow.Allocate(static_cast<size_t>(rowBytes))) {
        return StepResult::kOutOfMemory;
    }
    store.slotCount = static_cast<int32_t>(count);
    store.ringSize = static_cast<int32_t>(count / job.interleave);
    // The ring size is set but there are no slots; FindSlot tests for both and answers -1.
    if (job.noLineStore) return StepResult::kDone;

    int64_t inMemory = PhysicalMemorySize() / lineSize;
    if (inMemory < count) {
        // Room for two lines per pass entry: with interleave 6 and 48 entries, count is 288 and
        // the buffer holds 288 * 2 / 6 = 96 lines. If it is granted, the slots double to 576 and
        // each ring to 96.
        const int64_t spillBytes = lineSize * count * 2 / job.interleave;
        if (spillBytes <= INT32_MAX && store.spillLines.Allocate(static_cast<size_t>(spillBytes))) {
            store.spillBuffer = true;
            count *= 2;
        }
        inMemory = PhysicalMemorySize() / lineSize;
    }
    if (!store.slots.Allocate(static_cast<size_t>(count))) {
        return StepResult::kOutOfMemory;
    }
    store.slotCount = static_cast<int32_t>(count);
    store.ringSize = static_cast<int32_t>(count / job.interleave);
    int64_t given = 0;
    // Slots in memory come first. The first allocation that fails ends the loop, and all later
    // slots are spilled.
    for (; given < std::min(inMemory, count); ++given) {
        LineSlot& slot = store.slots[given];
        slot.buffer = static_cast<uint8_t*>(GlobalAllocLocked(static_cast<size_t>(lineSize)));
        if (slot.buffer == nullptr) break;
        slot.flags = kSlotFree | kSlotInMemory | kSlotOwnsBuffer;
    }
    for (int64_t i = given; i < count; ++i) {
        store.slots[i].flags = kSlotFree;
        // A slot's place in the file follows from its index, so neighbouring slots are neighbours
        // in the file too. ReloadSpilledLines needs this to fetch several with one read.
        store.slots[i].spillOffset = i * lineSize;
    }
    if (given < count) {
        // Lines that do not fit in memory are read back a pass at a time: without the buffer
        // for that, spilling cannot work.
        if (!store.spillBuffer) return StepResult::kOutOfMemory;
        store.spill = CreateTempFile();
        // Writing at the very end takes the file to its full size now, so lack of room shows here
        // and not in the middle of a page.
        if (!store.spill || !WriteFileAt(*store.spill, AsBytes("EOF"), lineSize * count - 3)) {
            return StepResult::kSpillFailed;
        }
    }
    return StepResult::kDone;
}

int32_t FindSlot(const RasterJobContext& job, int32_t line) {
    const LineStore& store = job.store;
    if (store.ringSize == 0 || !store.slots) return -1;
    const int32_t residue = job.Residue(line);
    const int32_t first = residue * store.ringSize;
    // Lines of a residue take the ring's slots in turn, so the line is usually where its
    // distance from the newest one says.
    const int32_t newest = store.ringPosition[residue];
    const LineSlot& latest = store.slots[first + newest];
    if (!latest.IsFree() && latest.line >= line) {
        const int64_t back = (int64_t{latest.line} - line) / job.interleave;
        if (back < store.ringSize) {
            const int32_t index =
                first + static_cast<int32_t>((newest - back + store.ringSize) % store.ringSize);
            const LineSlot& slot = store.slots[index];
            if (!slot.IsFree() && slot.line == line) return index;
        }
    }
    // The full search covers what the shortcut misses, such as a newest slot that is already free.
    for (int32_t i = 0; i < store.ringSize; ++i) {
        const LineSlot& slot = store.slots[first + i];
        if (!slot.IsFree() && slot.line == line) return first + i;
    }
    return -1;
}

// A slot can go in two cases: its line lies above both the blank limit and the current pass base,
// or all of its columns and planes have been printed.
bool SlotReleasable(const RasterJobContext& job, const LineSlot& slot) {
    if (slot.line < job.blankAboveLine && slot.line < job.passes.base) return true;
    if (slot.printedColumns != kAllColumns) return false;
    return std::all_of(slot.planes.begin(), slot.planes.end(),
                       [](const PlaneCounts& plane) { return plane.printed; });
}

// Visits every slot even after finding one in use, since the visit is what releases them. An empty
// store answers true.
bool ReleaseFinishedSlots(RasterJobContext& job) {
    bool allFree = true;
    for (LineSlot& slot : job.store.slots) {
        if (!slot.IsFree() && SlotReleasable(job, slot)) slot.flags |= kSlotFree;
        allFree = allFree && slot.IsFree();
    }
    return allFree;
}

// Drops the lines whether printed or not. Ring positions and buffers stay, so the next line goes
// on from the same place.
void FreeAllSlots(RasterJobContext& job) {
    for (LineSlot& slot : job.store.slots) slot.flags |= kSlotFree;
}

StepResult TakeLines(RasterJobContext& job, const LineSet& lines, bool emitAllowed, bool blank) {
    if (lines.lineCount <= 0) return StepResult::kDone;
    if (lines.bytesPerLine < 0 || lines.leftOffset < 0) return StepResult::kLineTooLong;
    if (lines.firstLine > job.lastLineWritten + 1) {
        LineSet gap;
        gap.firstLine = job.lastLineWritten + 1;
        gap.lineCount = lines.firstLine - gap.firstLine;
        if (const StepResult taken = TakeLines(job, gap, emitAllowed, true); Failed(taken)) {
            return taken;
        }
    }
    const StepResult extended = ExtendPage(job, int64_t{lines.firstLine} + lines.lineCount);
    if (Failed(extended)) return extended;
    for (int32_t k = 0; k < lines.lineCount; ++k) {
        const int32_t line = lines.firstLine + k;
        int32_t index = -1;
        if (const StepResult acquired = AcquireSlot(job, line, emitAllowed, index);
            Failed(acquired)) {
            return acquired;
        }
        LineSlot& slot = job.store.slots[index];
        InitialiseSlot(job, slot, line);
        if (const StepResult copied = CopyLine(job, slot, lines, k, blank); Failed(copied)) {
            return copied;
        }
        // Moved on line by line, so after a failure it still names the last line that was taken
        // completely.
        job.lastLineWritten = line;
    }
    return StepResult::kDone;
}

// Reads the spilled lines of the current pass into spillLines, each at the index of its row. The
// plane's row offset decides which lines these are, so the buffer suits only planes with the same
// offset, and only until the next call.
StepResult ReloadSpilledLines(RasterJobContext& job, int32_t plane) {
    const LineStore& store = job.store;
    const PassList& list = job.passes;
    const int32_t rows = std::min(CurrentParams(job).PrintingRows(), list.entryCount);
    const int32_t offset = job.rowOffset[plane];
    auto spilledSlot = [&](int32_t row) -> int32_t {
        const PassEntry& entry = list.entries[row];
        if ((entry.flags & kEntryIdle) != 0) return -1;
        const int32_t slot = FindSlot(job, entry.line + offset);
        if (slot < 0) return -1;
        const LineSlot& record = store.slots[slot];
        // Lines in memory need no read, and blank ones were never written to the file.
        return !record.InMemory() && record.HasData(job.planeCount) ? slot : -1;
    };
    for (int32_t k = 0; k < rows;) {
        const int32_t slot = spilledSlot(k);
        if (slot < 0) {
            ++k;
            continue;
        }
        // A run of consecutive slots of the ring is one read.
        int32_t n = 1;
        // Slot 10 in rings of 8 gives an end of 16. The next slot belongs to another residue, so a
        // run stops there.
        const int32_t ringEnd = (slot / store.ringSize + 1) * store.ringSize;
        while (k + n < rows && slot + n < ringEnd && spilledSlot(k + n) == slot + n) ++n;
        const std::span<uint8_t> target(
            job.store.spillLines.data() + static_cast<size_t>(k) * store.lineSize,
            static_cast<size_t>(n) * store.lineSize);
        if (!ReadFileAt(*job.store.spill, target, store.slots[slot].spillOffset)) {
            return StepResult::kSpillFailed;
        }
        k += n;
    }
    return StepResult::kDone;
}

// `row` matters only for a spilled line, and must be the row under which ReloadSpilledLines stored
// it. The bytes mean something only if the plane is not blank, and those of a spilled line last
// until the next reload.
const uint8_t* SlotPlaneBytes(const RasterJobContext& job, int32_t slot, int32_t plane,
                              int32_t row) {
    const LineSlot& record = job.store.slots[slot];
    const size_t planeStart = static_cast<size_t>(plane) * job.slotWidth;
    if (record.InMemory()) return record.buffer + planeStart;
    return job.store.spillLines.data() + static_cast<size_t>(row) * job.store.lineSize + planeStart;
}

}  // namespace quilset
