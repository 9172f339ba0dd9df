// The pass being written: one entry for each nozzle row of the head.
#pragma once

#include <cstdint>

#include "rasterout/line_slots.h"
#include "services/memory.h"

namespace quilset {

// Entry flags.
constexpr uint8_t kEntryIdle = 1 << 0;       // prints nothing in this pass
constexpr uint8_t kEntryCompletes = 1 << 1;  // with this pass every column of the line is done

struct PassEntry {
    int32_t row = 0;
    int32_t line = 0;
    uint8_t flags = kEntryIdle;
    uint16_t mask = kAllColumns;
    int32_t slot = -1;
};

struct PassList {
    int32_t base = 0;  // the line printed by the head's first row
    int32_t entryCount = 0;
    int32_t leftStart = 0;  // of the plane being written, bytes
    int32_t rightMargin = 0;
    int32_t width = 0;
    GlobalBuffer<PassEntry> entries;
    uint16_t firstMask = kAllColumns;
    bool compressed = false;
};

}  // namespace quilset
