// Reading the host's dictionary entries. The value of an entry is a union whose meaning its type
// tells, so each reader here looks at the type first: a number is never taken for a pointer, and
// a value of another type than the reader wants is simply not there.
#pragma once

#include <quilset/page_device.h>

#include <cstddef>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

namespace quilset {

struct PointPair {
    float first = 0;
    float second = 0;
};

// The entries of a list, from its first to the one whose link is null.
class EntryList {
public:
    class Iterator {
    public:
        using value_type = PageDeviceEntry;
        using difference_type = std::ptrdiff_t;

        Iterator() = default;
        explicit Iterator(PageDeviceEntry* entry) : entry_(entry) {}
        PageDeviceEntry& operator*() const { return *entry_; }
        PageDeviceEntry* operator->() const { return entry_; }
        Iterator& operator++() {
            entry_ = entry_->next;
            return *this;
        }
        Iterator operator++(int) {
            Iterator before = *this;
            ++*this;
            return before;
        }
        bool operator==(const Iterator&) const = default;

    private:
        PageDeviceEntry* entry_ = nullptr;
    };

    explicit EntryList(PageDeviceEntry* first) : first_(first) {}
    Iterator begin() const { return Iterator(first_); }
    Iterator end() const { return Iterator(); }
    bool empty() const { return first_ == nullptr; }

private:
    PageDeviceEntry* first_;
};

inline bool IsNull(const PageDeviceEntry& entry) { return entry.type == kEntryNull; }

// A boolean or an integer.
std::optional<int32_t> IntegerOf(const PageDeviceEntry& entry);
// A boolean or an integer that is not 0.
bool IsTrue(const PageDeviceEntry& entry);
std::optional<PointPair> PairOf(const PageDeviceEntry& entry);
// A name or a string; nothing for a null text.
std::optional<std::string_view> TextOf(const PageDeviceEntry& entry);
// The entries of a dictionary.
std::optional<EntryList> DictionaryOf(const PageDeviceEntry& entry);
// The names of an array whose elements are all names; null stands for no names. Nothing for
// anything else.
std::optional<std::vector<std::string_view>> NamesOf(const PageDeviceEntry& entry);

// The entry's key, empty when it has none.
inline std::string_view KeyOf(const PageDeviceEntry& entry) {
    return entry.key != nullptr ? std::string_view(entry.key) : std::string_view();
}

}  // namespace quilset
