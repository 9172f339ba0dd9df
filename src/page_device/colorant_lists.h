// The two lists of colorant names that the module hands the host in its EngineRecord: the
// separations it may make and the order in which to make them.
//
// The module allocates a list, its array and its texts with malloc, and frees them only when a
// later dictionary replaces them; the host reads them in between, so they outlive BeDelete.
#pragma once

#include <quilset/page_device.h>

#include <span>
#include <string_view>

namespace quilset {

// Makes `list` hold copies of `names`. A list with the same names in the same order is left as it
// is, so the host's pointers to it stay good; no names leaves no list. False when memory runs
// out, and the list is then as it was.
[[nodiscard]] bool CopyNameList(ColorantNameList*& list, std::span<const std::string_view> names);

bool ListContains(const ColorantNameList* list, std::string_view name);

// Rearranges a separation order into the host's order of planes: first the process colorants in
// the colour model's order, then the other colorants in the order of `colorantNames`.
// Deliberate: a colorant that the order does not name still takes its place, which stays empty
// (a null name), and the order keeps its length, so with process colorants C, M, Y, K the order
// [K] becomes [empty].
void ArrangeSeparationOrder(ColorantNameList& order, std::span<const std::string_view> process,
                            std::span<const std::string_view> colorantNames);

}  // namespace quilset
