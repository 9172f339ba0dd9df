// The registry, kept as a text file that a person can edit:
//
//     [Software\NORVA\Quilset\Printer]
//     InkCombination=1
//     DriverName="Front office"
//
// A key exists when it, or a key below it, has a section. Names ignore case. Lines of any other
// form, comments among them, are kept as they are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quilset::platform {

using RegistryValue = std::variant<int32_t, std::string>;

// The file as it is at the moment of construction; a missing file is an empty registry. Each
// change replaces the file at once and in one step, and says whether that worked.
class RegistryFile {
public:
    RegistryFile();

    bool HasKey(std::string_view key) const;
    std::vector<std::string> Subkeys(std::string_view key) const;
    std::optional<RegistryValue> Value(std::string_view key, std::string_view name) const;

    [[nodiscard]] bool CreateKey(std::string_view key);
    [[nodiscard]] bool SetDword(std::string_view key, std::string_view name, int32_t value);
    // Takes the keys below it along; the keys above it stay.
    [[nodiscard]] bool DeleteKey(std::string_view key);

private:
    struct Section {
        std::string key;  // empty for the lines before the first heading
        std::vector<std::string> lines;
    };

    void Parse(std::string_view text);
    Section& SectionFor(std::string_view key);
    [[nodiscard]] bool Save() const;

    std::string path_;
    std::vector<Section> sections_{1};
    bool unreadable_ = false;  // then it must not be overwritten
};

}  // namespace quilset::platform
