/*
 * Allocates the memory behind the context's slots and zeroes parts of the error rows kept there.
 * The row engines have one slot a row, while the cell engines share one allocation that
 * CellErrorRows divides into layers. Margins are cleared apart from the columns between them,
 * whose error stays.
 */
#include "halftone/halftone_context.h"

#include <algorithm>

namespace quilset {

EngineStatus BufferSlot::Allocate(size_t size) {
    // Dropping the old view first means that a failed allocation leaves the slot covering nothing,
    // not stale bytes.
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

EngineStatus HalftoneContext::AllocateCellErrorRows(int32_t layers) {
    // At most 3 x 8 x 2^31 entries: the size cannot overflow.
    const size_t entries = static_cast<size_t>(layers) * CellErrorRows::LayerEntries(Width());
    return slots[kErrorRowSlot].Allocate(entries * sizeof(int32_t));
}

void CellErrorRows::ClearColumns(int32_t from, int32_t to) const {
    // A reversed range must stop here: its negative length would become a huge unsigned count in
    // the next line.
    if (from >= to) return;
    const auto span = static_cast<size_t>(to - from) * kEntriesPerColumn;
    for (int32_t layer = 0; layer < Layers(); ++layer) {
        std::fill_n(Columns(layer) + kEntriesPerColumn * static_cast<ptrdiff_t>(from), span, 0);
    }
}

void CellErrorRows::ClearMargins() const {
    constexpr auto kMarginEntries = static_cast<size_t>(kEntriesPerColumn) * kErrorMargin;
    for (int32_t layer = 0; layer < Layers(); ++layer) {
        const std::span<int32_t> entries =
            entries_.subspan(static_cast<size_t>(layer) * kEntriesPerColumn * columns_,
                             kEntriesPerColumn * columns_);
        std::ranges::fill(entries.first(kMarginEntries), 0);
        std::ranges::fill(entries.last(kMarginEntries), 0);
    }
}

}  // namespace quilset
