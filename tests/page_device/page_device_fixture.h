// What the page-device tests hand the code: dictionaries as a host builds them, the sample
// printer's engine description, and a back end that records what it is asked to do.
#pragma once

#include <quilset/page_device.h>

#include <algorithm>
#include <deque>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "page_device/page_device.h"
#include "printer_data/printer_tables.h"
#include "settings/engine_description.h"

namespace quilset::test {

// A value for a table of cases: a type, and what that type holds.
struct Sample {
    int16_t type = kEntryNull;
    int32_t integer = 0;
    PointPair pair{};
    std::string_view text;
    std::vector<std::string_view> names;  // an array's, or the keys of a dictionary of empty ones
};

inline Sample Null() { return {}; }
inline Sample Boolean(bool value) { return {.type = kEntryBoolean, .integer = value ? 1 : 0}; }
inline Sample Integer(int32_t value) { return {.type = kEntryInteger, .integer = value}; }
inline Sample Pair(float first, float second) {
    return {.type = kEntryPair, .pair = {first, second}};
}
inline Sample Text(std::string_view text) { return {.type = kEntryText, .text = text}; }
inline Sample Names(std::vector<std::string_view> names) {
    return {.type = kEntryArray, .names = std::move(names)};
}
inline Sample Keys(std::vector<std::string_view> keys) {
    return {.type = kEntryDictionary, .names = std::move(keys)};
}

// Owns its entries and texts; each entry added is linked behind the one before.
class EntryBuilder {
public:
    EntryBuilder() = default;
    EntryBuilder(const EntryBuilder&) = delete;
    EntryBuilder& operator=(const EntryBuilder&) = delete;

    PageDeviceEntry* First() { return entries_.empty() ? nullptr : &entries_.front(); }

    PageDeviceEntry& Boolean(std::string_view key, bool value) {
        PageDeviceEntry& entry = Add(key, kEntryBoolean);
        entry.value.integer = value ? 1 : 0;
        return entry;
    }
    PageDeviceEntry& Integer(std::string_view key, int32_t value) {
        PageDeviceEntry& entry = Add(key, kEntryInteger);
        entry.value.integer = value;
        return entry;
    }
    PageDeviceEntry& Real(std::string_view key, float value) {
        PageDeviceEntry& entry = Add(key, kEntryReal);
        entry.value.real = value;
        return entry;
    }
    PageDeviceEntry& Pair(std::string_view key, float first, float second) {
        PageDeviceEntry& entry = Add(key, kEntryPair);
        entry.value.real = first;
        entry.second = second;
        return entry;
    }
    PageDeviceEntry& Text(std::string_view key, std::string_view text) {
        PageDeviceEntry& entry = Add(key, kEntryText);
        entry.value.text = Keep(text);
        return entry;
    }
    PageDeviceEntry& Null(std::string_view key) { return Add(key, kEntryNull); }
    // A name array.
    PageDeviceEntry& Names(std::string_view key, std::initializer_list<std::string_view> names) {
        return Add(key, test::Names(names));
    }
    // A dictionary whose entries `fill` adds.
    template <typename Fill>
    PageDeviceEntry& Dictionary(std::string_view key, Fill fill) {
        EntryBuilder& entries = Nested();
        fill(entries);
        PageDeviceEntry& entry = Add(key, kEntryDictionary);
        entry.value.first = entries.First();
        return entry;
    }
    PageDeviceEntry& Add(std::string_view key, const Sample& sample) {
        switch (sample.type) {
        case kEntryBoolean: return Boolean(key, sample.integer != 0);
        case kEntryInteger: return Integer(key, sample.integer);
        case kEntryPair: return Pair(key, sample.pair.first, sample.pair.second);
        case kEntryText: return Text(key, sample.text);
        case kEntryArray: {
            EntryBuilder& elements = Nested();
            for (const std::string_view name : sample.names) elements.Text({}, name);
            PageDeviceEntry& entry = Add(key, kEntryArray);
            entry.value.first = elements.First();
            return entry;
        }
        case kEntryDictionary:
            return Dictionary(key, [&](EntryBuilder& entries) {
                for (const std::string_view inner : sample.names) {
                    entries.Dictionary(inner, [](EntryBuilder&) {});
                }
            });
        default: return Null(key);
        }
    }
    // An entry of type `type` whose value, read as a pointer, points nowhere.
    PageDeviceEntry& Mistyped(std::string_view key, int16_t type) {
        PageDeviceEntry& entry = Add(key, type);
        entry.value.integer = 0x10;  // a text, a list or a number as the type says
        entry.second = 0x10;
        if (type == kEntryText || type == kEntryArray || type == kEntryDictionary) {
            entry.value.text = reinterpret_cast<const char*>(uintptr_t{0x10});
        }
        return entry;
    }

private:
    PageDeviceEntry& Add(std::string_view key, int16_t type) {
        PageDeviceEntry entry{};
        entry.key = key.empty() && key.data() == nullptr ? nullptr : Keep(key);
        entry.type = type;
        entry.accepted = kUnanswered;
        PageDeviceEntry* before = entries_.empty() ? nullptr : &entries_.back();
        entries_.push_back(entry);
        if (before != nullptr) before->next = &entries_.back();
        return entries_.back();
    }
    const char* Keep(std::string_view text) { return texts_.emplace_back(text).c_str(); }
    EntryBuilder& Nested() { return nested_.emplace_back(); }

public:
    // The flag of an entry that the module left alone.
    static constexpr int16_t kUnanswered = 7;

private:
    std::deque<PageDeviceEntry> entries_;
    std::deque<std::string> texts_;
    std::deque<EntryBuilder> nested_;
};

// A host's EngineRecord for a CMYK raster of 8-bit samples at 720 dpi. The colorant lists that
// the module allocates into it go with it.
struct HostEngine {
    HostEngine() {
        record.type = 1;
        record.colorModel = kModelCmyk;
        record.bitsPerColor = 8;
        record.resolution = {720, 720};
        record.inputTrays = 2;
    }
    HostEngine(const HostEngine&) = delete;
    HostEngine& operator=(const HostEngine&) = delete;
    ~HostEngine() {
        static_cast<void>(CopyNameList(record.colorants, {}));
        static_cast<void>(CopyNameList(record.separationOrder, {}));
    }

    EngineRecord record{};
};

// The names of a list, "" for an empty place; nothing for no list.
inline std::optional<std::vector<std::string>> ListNames(const ColorantNameList* list) {
    if (list == nullptr) return std::nullopt;
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(std::max(list->count, 0)));
    for (int32_t i = 0; i < list->count; ++i) {
        names.emplace_back(list->names[i] != nullptr ? list->names[i] : "");
    }
    return names;
}

// The sample printer's engine description, as the module reads it.
inline EngineDescription SampleEngine(const printer_data::EngineDescription& engine = {}) {
    return ParseEngineDescription(printer_data::EngineDescriptionFile(engine)).value();
}

// Records every call in the order it came.
class RecordingBackEnd : public BackEndControls {
public:
    using OptionCall = std::tuple<int32_t, int32_t, int32_t, void*>;

    void SetOption(int32_t option, int32_t value, int32_t value2, void* record) override {
        options.emplace_back(option, value, value2, record);
    }
    void SaveOptions() override { ++saves; }
    // Selecting the known media sets the selector's media part, as option 7 does.
    bool SelectMediaByName(std::string_view name) override {
        mediaNames.emplace_back(name);
        if (name != knownMedia) return false;
        packedSelector = (packedSelector & 0xffff) | (knownMediaRow + 1) << 16;
        return true;
    }
    void SetOutputPage(int32_t value) override { outputPages.push_back(value); }
    void SetSeparations(int32_t value) override { separations.push_back(value); }
    int32_t PackedSelector() const override { return packedSelector; }

    std::vector<OptionCall> options;
    int saves = 0;
    std::string knownMedia = "B01";
    int32_t knownMediaRow = 1;  // so that selecting it leaves the selector as it was
    int32_t packedSelector = 0x20101;
    std::vector<std::string> mediaNames;
    std::vector<int32_t> outputPages;
    std::vector<int32_t> separations;
};

// Everything the page device is handed, owned in one place.
struct PageDeviceWorld {
    PageDeviceWorld() = default;
    PageDeviceWorld(const PageDeviceWorld&) = delete;
    PageDeviceWorld& operator=(const PageDeviceWorld&) = delete;

    PageDeviceContext Context() {
        return {.engine = description,
                .options = options,
                .autoTurnWidth = autoTurnWidth,
                .deviceVariant = description.deviceVariant,
                .callbackDoesTransfers = callbackDoesTransfers,
                .backEnd = backEnd};
    }

    EngineDescription description = SampleEngine();
    PrintOptionRecord options;
    int32_t autoTurnWidth = 0;
    int32_t callbackDoesTransfers = 0;
    RecordingBackEnd backEnd;
};

}  // namespace quilset::test
