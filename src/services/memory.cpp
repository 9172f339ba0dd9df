/*
 * Serves the memory pools from the C heap, with blocks from kLargeBlockBytes up taken from the
 * platform.
 */
#include "services/memory.h"

#include <cstdlib>
#include <cstring>

#include "platform/fault.h"
#include "platform/system.h"

namespace quilset {

void* AllocMemory(size_t size, bool zeroFilled) {
    if (platform::FailsNow(platform::FaultSite::kAllocation)) return nullptr;
    // malloc(0) may return null, which callers would take for exhausted memory.
    size = std::max<size_t>(size, 1);
    if (size >= platform::kLargeBlockBytes) {
        void* block = platform::AllocateLargeBlock(size);
        if (block != nullptr && zeroFilled) std::memset(block, 0, size);
        return block;
    }
    return zeroFilled ? std::calloc(size, 1) : std::malloc(size);
}

// Large blocks end here too, so AllocateLargeBlock must return memory that free accepts.
void FreeMemory(void* block) { std::free(block); }

int32_t PhysicalMemorySize() { return platform::PhysicalMemory(); }

}  // namespace quilset
