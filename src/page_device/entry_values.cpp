/*
 * Reads a dictionary entry's value as the type the caller wants, and gives nothing when the
 * entry's type differs.
 */
#include "page_device/entry_values.h"

namespace quilset {

std::optional<int32_t> IntegerOf(const PageDeviceEntry& entry) {
    if (entry.type != kEntryBoolean && entry.type != kEntryInteger) return std::nullopt;
    return entry.value.integer;
}

// An entry of another type counts as false, just like 0.
bool IsTrue(const PageDeviceEntry& entry) { return IntegerOf(entry).value_or(0) != 0; }

std::optional<PointPair> PairOf(const PageDeviceEntry& entry) {
    if (entry.type != kEntryPair) return std::nullopt;
    return PointPair{entry.value.real, entry.second};
}

std::optional<std::string_view> TextOf(const PageDeviceEntry& entry) {
    if (entry.type != kEntryText || entry.value.text == nullptr) return std::nullopt;
    // The view points into the host's text and is good only as long as that text.
    return std::string_view(entry.value.text);
}

std::optional<EntryList> DictionaryOf(const PageDeviceEntry& entry) {
    if (entry.type != kEntryDictionary) return std::nullopt;
    return EntryList(entry.value.first);
}

std::optional<std::vector<std::string_view>> NamesOf(const PageDeviceEntry& entry) {
    if (IsNull(entry)) return std::vector<std::string_view>();
    if (entry.type != kEntryArray) return std::nullopt;
    std::vector<std::string_view> names;
    for (const PageDeviceEntry& element : EntryList(entry.value.first)) {
        const auto name = TextOf(element);
        // One element that is not text rejects the whole array; the names before it are not
        // returned.
        if (!name) return std::nullopt;
        names.push_back(*name);
    }
    return names;
}

}  // namespace quilset
