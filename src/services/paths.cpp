/*
 * Keeps one path prefix for the whole module, derives folders from the host's directory, and
 * numbers file names by overwriting characters in place, so a path keeps its length.
 */
#include "services/paths.h"

#include "platform/module_lifetime.h"
#include "platform/system.h"

namespace quilset {
namespace {

constinit platform::UntilUnload<std::string> pathPrefix;

// The digits end right before the last `endingLength` characters. For "TBL0000.BIN" and 107 the
// path has 11 characters and the ending 4, so 3 digits replace those from position 11 - 4 - 3 = 4.
bool WriteNumberBefore(std::string& path, size_t endingLength, int32_t number) {
    if (number == 0) return true;
    const std::string digits = std::to_string(number);
    if (digits.size() + endingLength > path.size()) return false;
    path.replace(path.size() - endingLength - digits.size(), digits.size(), digits);
    return true;
}

}  // namespace

void SetPathPrefix(std::string_view prefix) { *pathPrefix = prefix; }

const std::string& GetPathPrefix() { return *pathPrefix; }

std::string HostDirectory() { return platform::HostFolder(); }

std::string StartupFolder(std::optional<std::string_view> name) {
    std::string path = HostDirectory() + "\\startup";
    if (name) path.append("\\").append(*name);
    return path;
}

bool SetPathNumber(std::string& path, int32_t number) { return WriteNumberBefore(path, 0, number); }

bool SetBinNumber(std::string& path, int32_t number) {
    return WriteNumberBefore(path, std::string_view(".BIN").size(), number);
}

}  // namespace quilset
