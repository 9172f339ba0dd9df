// Texts on their way to the screen. The module's texts are UTF-8; a text that is not valid UTF-8
// is taken as Latin-1, so that a file written in a one-byte encoding still shows its letters.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quilset::platform {

bool IsValidUtf8(std::string_view text);

// The text as UTF-8: itself when it is valid UTF-8, else each byte as a Latin-1 character.
std::string DisplayText(std::string_view text);

// The number of characters that DisplayText(text) shows.
int32_t CharacterCount(std::string_view text);

}  // namespace quilset::platform
