#include "halftone/halftone_context.h"

#include <algorithm>

namespace quilset {

EngineStatus BufferSlot::Allocate(size_t size) {
    bytes = {};
    if (!owned.Allocate(size)) return EngineStatus::kOutOfMemory;
    bytes = {owned.data(), owned.size()};
    return EngineStatus::kOk;
}

void HalftoneContext::ClearErrorMargins(int32_t first, int32_t count) const {
    for (int32_t row = first; row < first + count; ++row) {
        const std::span<int32_t> entries = ErrorRow(row);
        if (entries.size() < 2 * kErrorMargin) continue;
        std::ranges::fill(entries.first(kErrorMargin), 0);
        std::ranges::fill(entries.last(kErrorMargin), 0);
    }
}

}  // namespace quilset
