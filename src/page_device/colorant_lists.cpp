/*
 * Keeps lists of names in malloc memory that the host reads through plain pointers. CopyNameList
 * builds or replaces a list, and ArrangeSeparationOrder then moves the stored texts within its
 * array, without copying them. Each text belongs to one slot of one list, and a slot may be null,
 * so the helpers accept null texts.
 */
#include "page_device/colorant_lists.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace quilset {
namespace {

std::span<char*> NamesOf(const ColorantNameList& list) {
    // A negative count would become a huge size in the cast below, so it is taken as no names.
    if (list.names == nullptr || list.count <= 0) return {};
    return {list.names, static_cast<size_t>(list.count)};
}

bool Equals(const char* stored, std::string_view name) {
    return stored != nullptr && std::string_view(stored) == name;
}

bool HasNames(const ColorantNameList& list, std::span<const std::string_view> names) {
    const std::span<char*> stored = NamesOf(list);
    // Names are compared by position, and a null slot equals no name. An order with empty places
    // is therefore rebuilt by the next CopyNameList that has names.
    return list.count == std::ssize(names) &&
           std::ranges::equal(stored, names,
                              [](const char* a, std::string_view b) { return Equals(a, b); });
}

void FreeTexts(const ColorantNameList& list) {
    for (char* text : NamesOf(list)) std::free(text);
}

char* CopyText(std::string_view name) {
    auto* text = static_cast<char*>(std::malloc(name.size() + 1));
    if (text == nullptr) return nullptr;
    std::memcpy(text, name.data(), name.size());
    text[name.size()] = '\0';
    return text;
}

// The stored copy of `name`, or null.
char* FindStored(const ColorantNameList& list, std::string_view name) {
    const std::span<char*> stored = NamesOf(list);
    const auto found =
        std::ranges::find_if(stored, [&](const char* text) { return Equals(text, name); });
    return found != stored.end() ? *found : nullptr;
}

}  // namespace

bool CopyNameList(ColorantNameList*& list, std::span<const std::string_view> names) {
    if (list == nullptr ? names.empty() : HasNames(*list, names)) return true;
    if (names.empty()) {
        FreeTexts(*list);
        std::free(list->names);
        std::free(list);
        list = nullptr;
        return true;
    }

    // Everything new is allocated before anything old is released.
    std::vector<char*> texts;
    for (const std::string_view name : names) {
        texts.push_back(CopyText(name));
        if (texts.back() == nullptr) {
            for (char* text : texts) std::free(text);
            return false;
        }
    }
    const bool sameCount = list != nullptr && list->count == std::ssize(names);
    // An array of the right length is used again, so its address stays the same for the host; only
    // the texts in it change.
    auto* array =
        sameCount ? list->names : static_cast<char**>(std::calloc(names.size(), sizeof(char*)));
    auto* record = list != nullptr
                       ? list
                       : static_cast<ColorantNameList*>(std::calloc(1, sizeof(ColorantNameList)));
    if (array == nullptr || record == nullptr) {
        for (char* text : texts) std::free(text);
        // Only what this call allocated is freed: the old array and record still belong to the
        // list.
        if (!sameCount) std::free(array);
        if (record != list) std::free(record);
        return false;
    }

    // Nothing can fail from here on. For a new record, which calloc zeroed, this finds no names.
    FreeTexts(*record);
    if (!sameCount) std::free(record->names);
    std::ranges::copy(texts, array);
    record->count = static_cast<int32_t>(names.size());
    record->names = array;
    list = record;
    return true;
}

bool ListContains(const ColorantNameList* list, std::string_view name) {
    return list != nullptr && FindStored(*list, name) != nullptr;
}

void ArrangeSeparationOrder(ColorantNameList& order, std::span<const std::string_view> process,
                            std::span<const std::string_view> colorantNames) {
    // The planes in the host's order; null is a plane that the order does not name.
    std::vector<char*> planes;
    for (const std::string_view colorant : process) planes.push_back(FindStored(order, colorant));
    for (const std::string_view colorant : colorantNames) {
        if (std::ranges::find(process, colorant) != process.end()) continue;
        char* stored = FindStored(order, colorant);
        const bool placed =
            std::ranges::any_of(planes, [&](const char* plane) { return Equals(plane, colorant); });
        // A colorant missing from the order adds an empty plane; one that already has a plane is
        // skipped, so that no text is entered twice.
        if (stored == nullptr || !placed) planes.push_back(stored);
    }

    const std::span<char*> stored = NamesOf(order);
    planes.resize(std::max(planes.size(), stored.size()), nullptr);
    // A name that found no place within the order's length would otherwise be lost.
    for (char* text : stored) {
        // Only the planes that fit the order's length are searched, and by pointer, so a second
        // copy of a name counts as unplaced. With process colorants C, M, Y, K the order [K, C]
        // gives planes [C, empty, empty, K]; the first two are kept and K is freed.
        if (std::ranges::find(planes.begin(), planes.begin() + std::ssize(stored), text) ==
            planes.begin() + std::ssize(stored)) {
            std::free(text);
        }
    }
    // Copied back only after the loop above, which still needs the old pointers to find those to
    // free.
    std::ranges::copy(planes.begin(), planes.begin() + std::ssize(stored), stored.begin());
}

}  // namespace quilset
