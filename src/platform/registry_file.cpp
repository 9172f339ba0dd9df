/*
 * Holds the registry text in memory as an ordered list of sections, each a heading with its raw
 * lines, and writes the whole list back after a change. The constructor loads the file once
 * through Parse. Lookups then scan from the top, so the first match wins where a key or name is
 * repeated. The methods that change something edit the list, with SectionFor finding or adding a
 * section, and finish in Save. Values stay text until Value asks for one, so lines that mean
 * nothing here survive a rewrite.
 */
#include "platform/registry_file.h"

#include <strings.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <limits>

#include "platform/file.h"
#include "platform/system.h"

namespace quilset::platform {
namespace {

std::string_view Trim(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r";
    // On blank text the search gives npos, which min turns into the full length. The next search
    // gives npos too, and npos + 1 wraps to 0, so the result is empty.
    text.remove_prefix(std::min(text.find_first_not_of(kSpace), text.size()));
    return text.substr(0, text.find_last_not_of(kSpace) + 1);
}

bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && (a.empty() || strncasecmp(a.data(), b.data(), a.size()) == 0);
}

bool IsBelow(std::string_view key, std::string_view parent) {
    // The separator must follow directly, or `Software\AB` would count as below `Software\A`. The
    // size test comes first to keep the index in range.
    return key.size() > parent.size() && key[parent.size()] == '\\' &&
           SameName(key.substr(0, parent.size()), parent);
}

bool IsWithin(std::string_view key, std::string_view tree) {
    return SameName(key, tree) || IsBelow(key, tree);
}

// What stands between `open` at the start of the text and `close` at its end.
std::optional<std::string_view> Enclosed(std::string_view text, char open, char close) {
    // A lone quote is both the first and the last character; the size test keeps it from enclosing
    // itself.
    if (text.size() < 2 || text.front() != open || text.back() != close) return std::nullopt;
    return text.substr(1, text.size() - 2);
}

// The right-hand side of the line, when it assigns to `name`.
std::optional<std::string_view> AssignedText(std::string_view line, std::string_view name) {
    const size_t equals = line.find('=');
    // Only the first equals sign splits the line, so a value may hold more of them. A line
    // `;Port=1` has the name `;Port` and does not match `Port`.
    if (equals == std::string_view::npos || !SameName(Trim(line.substr(0, equals)), name)) {
        return std::nullopt;
    }
    return Trim(line.substr(equals + 1));
}

std::optional<RegistryValue> ParseValue(std::string_view text) {
    if (const auto quoted = Enclosed(text, '"', '"')) return std::string(*quoted);

    // A DWORD may be written signed or unsigned.
    int64_t number = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, number);
    // The number must fill the text: `12 dpi` and `0x10` stop early and give nothing, as does an
    // empty right-hand side.
    if (error != std::errc() || stop != end || number < std::numeric_limits<int32_t>::min() ||
        number > std::numeric_limits<uint32_t>::max()) {
        return std::nullopt;
    }
    // The upper half of the unsigned range wraps to negative: 4294967295 becomes -1, the reverse
    // of what SetDword writes.
    return static_cast<int32_t>(number);
}

}  // namespace

RegistryFile::RegistryFile() : path_(RegistryFilePath()) {
    const File file(path_, File::Mode::kRead);
    if (!file) {
        // A file that exists but cannot be opened is told apart from a missing one, so that Save
        // does not replace contents that were not read.
        unreadable_ = PathExists(path_);
        return;
    }
    const auto size = FileSize(file.Handle());
    std::vector<uint8_t> bytes(size.value_or(0));
    unreadable_ = !size || Read(file.Handle(), bytes) != bytes.size();
    if (!unreadable_) Parse(AsText(bytes));
}

void RegistryFile::Parse(std::string_view text) {
    while (!text.empty()) {
        const std::string_view line = text.substr(0, text.find('\n'));
        text.remove_prefix(std::min(line.size() + 1, text.size()));
        if (const auto key = Enclosed(Trim(line), '[', ']')) {
            sections_.push_back({.key = std::string(*key)});
        } else {
            // back() is valid from the first line on, because the list starts out with one section
            // that has no heading.
            sections_.back().lines.emplace_back(line);
        }
    }
}

bool RegistryFile::HasKey(std::string_view key) const {
    return std::ranges::any_of(sections_,
                               [&](const Section& section) { return IsWithin(section.key, key); });
}

// For the key `A`, sections `A\B\C` and `A\b` give the single name `B`: only the next level
// counts, and the first spelling stays.
std::vector<std::string> RegistryFile::Subkeys(std::string_view key) const {
    std::vector<std::string> names;
    for (const Section& section : sections_) {
        if (!IsBelow(section.key, key)) continue;
        const std::string_view below = std::string_view(section.key).substr(key.size() + 1);
        const std::string_view name = below.substr(0, below.find('\\'));
        const auto isSame = [&](const std::string& known) { return SameName(known, name); };
        if (std::ranges::none_of(names, isSame)) names.emplace_back(name);
    }
    return names;
}

std::optional<RegistryValue> RegistryFile::Value(std::string_view key,
                                                 std::string_view name) const {
    for (const Section& section : sections_) {
        if (!SameName(section.key, key)) continue;
        for (const std::string& line : section.lines) {
            // The first assignment decides even when its text does not parse; later duplicates are
            // not tried.
            if (const auto text = AssignedText(line, name)) return ParseValue(*text);
        }
    }
    return std::nullopt;
}

bool RegistryFile::CreateKey(std::string_view key) {
    if (HasKey(key)) return true;
    SectionFor(key);
    return Save();
}

bool RegistryFile::SetDword(std::string_view key, std::string_view name, int32_t value) {
    std::vector<std::string>& lines = SectionFor(key).lines;
    auto place = std::ranges::find_if(
        lines, [&](const std::string& line) { return AssignedText(line, name).has_value(); });
    if (place == lines.end()) {
        // Before the blank lines that set the next section apart.
        while (place != lines.begin() && Trim(place[-1]).empty()) --place;
        // Inserting may move the lines in memory, so `place` takes the iterator that emplace
        // returns.
        place = lines.emplace(place);
    }
    *place = std::string(name) + '=' + std::to_string(static_cast<uint32_t>(value));
    return Save();
}

bool RegistryFile::DeleteKey(std::string_view key) {
    const auto isDoomed = [&](const Section& section) { return IsWithin(section.key, key); };
    if (std::erase_if(sections_, isDoomed) == 0) return true;

    // A key without a section of its own exists only through those below it. With `A\B` as the
    // sole section, deleting that would take `A` along, so `A` gets an empty section.
    const size_t separator = key.rfind('\\');
    if (separator != std::string_view::npos && !HasKey(key.substr(0, separator))) {
        SectionFor(key.substr(0, separator));
    }
    return Save();
}

RegistryFile::Section& RegistryFile::SectionFor(std::string_view key) {
    for (Section& section : sections_) {
        if (SameName(section.key, key)) return section;
    }
    return sections_.emplace_back(Section{.key = std::string(key)});
}

bool RegistryFile::Save() const {
    if (unreadable_) return false;
    std::string text;
    for (const Section& section : sections_) {
        if (!section.key.empty()) text.append("[").append(section.key).append("]\n");
        for (const std::string& line : section.lines) text.append(line).append("\n");
    }
    std::error_code ignored;  // the replacement then fails
    std::filesystem::create_directories(std::filesystem::path(path_).parent_path(), ignored);
    return FileReplacement(path_).Commit(AsBytes(text));
}

}  // namespace quilset::platform
