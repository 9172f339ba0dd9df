// The two roots under which the module finds its files, and numbered file names.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quilset {

// The start of the path of each of the printer's own files. Names follow it without a separator.
void SetPathPrefix(std::string_view prefix);
const std::string& GetPathPrefix();

// The folder of the host's program, without a final separator.
std::string HostDirectory();
// The folder "startup" in it, or the path of `name` in that.
std::string StartupFolder(std::optional<std::string_view> name = std::nullopt);

// Write `number` over the zeros of a name template; 0 leaves it as it is. False, with the path
// unchanged, when the number is longer than the path has room for.
//     SetPathNumber("STR00000", 5003)      STR05003
//     SetBinNumber("TBL0000.BIN", 107)     TBL0107.BIN
[[nodiscard]] bool SetPathNumber(std::string& path, int32_t number);
[[nodiscard]] bool SetBinNumber(std::string& path, int32_t number);

}  // namespace quilset
