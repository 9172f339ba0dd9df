// The registry value that says which inks are in the printer. It chooses the media lists, the
// profiles, the colour data and the factory tables.
#pragma once

#include <cstdint>
#include <optional>

namespace quilset {

enum class InkSet {
    kStandard,   // combinations 0 and 10
    kAlternate,  // combinations 1, 2 and 11
};

// Nothing for a combination that has no data files.
std::optional<InkSet> InkSetOf(int32_t inkCombination);

// The registry's value, which is created as 0 when it is absent. Leaves the cache alone.
int32_t LoadInkCombination();

// The registry's value, if it has one.
std::optional<int32_t> PeekInkCombination();

// The cached value: a change made by another program shows after the next refresh.
int32_t GetInkCombination();
void RefreshInkCombination();

// Changes the cache, and the registry if it can be written.
void StoreInkCombination(int32_t inkCombination);

}  // namespace quilset
