// The slots in which lines wait for their passes, and the store that holds them.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "rasterout/raster_job.h"
#include "rasterout/stage_records.h"
#include "services/memory.h"
#include "services/temp_file.h"

namespace quilset {

// Every column of a line, as a column mask.
constexpr uint16_t kAllColumns = 0xFFFF;

struct PlaneCounts {
    int32_t leading = 0;  // zero bytes before the first byte with dots
    int32_t trailing = 0;
    bool blank = true;
    bool printed = false;
};

// Slot flags.
constexpr uint8_t kSlotFree = 1 << 0;
constexpr uint8_t kSlotInMemory = 1 << 1;
constexpr uint8_t kSlotOwnsBuffer = 1 << 2;

struct LineSlot {
    int32_t line = 0;
    uint16_t printedColumns = 0;  // the masks of the passes that printed it, ORed
    uint8_t flags = kSlotFree;
    uint8_t* buffer = nullptr;  // in memory
    int64_t spillOffset = 0;    // else here in the spill file
    std::array<PlaneCounts, kMaxPlanes> planes{};

    bool IsFree() const { return (flags & kSlotFree) != 0; }
    bool InMemory() const { return (flags & kSlotInMemory) != 0; }
    bool HasData(int32_t planeCount) const {
        for (int32_t p = 0; p < planeCount; ++p) {
            if (!planes[p].blank) return true;
        }
        return false;
    }
};

// Lines wait here until all their passes are written. Slots are grouped by the residue of the
// line modulo the interleave, each group used as a ring.
struct LineStore {
    LineStore() = default;
    LineStore(const LineStore&) = delete;
    LineStore& operator=(const LineStore&) = delete;
    ~LineStore();

    GlobalBuffer<LineSlot> slots;
    int32_t slotCount = 0;
    int32_t ringSize = 0;  // slots of one residue
    std::array<int32_t, kMaxInterleave> ringPosition{};
    int32_t lineSize = 0;  // bytes: planes x slot width + spill pad
    std::unique_ptr<TempFile> spill;
    GlobalBuffer<uint8_t> spillLines;  // spilled lines of one pass, read back
    bool spillBuffer = false;
};

}  // namespace quilset
