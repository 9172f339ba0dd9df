// Numbered text files in the user's language: captions, option lists and the names of data files.
//
// The entries of a file are its double-quoted texts, numbered from 1; two quotes in a row stand
// for one, and whatever is outside quotes is ignored. A copy shared by all of the host's printers
// comes before this printer's own. Nothing is cached.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/system.h"

namespace quilset {

// A file's number. Each part of the module names the ones it reads:
//     constexpr StringFile kDataFileList{5003};
enum class StringFile : int32_t {};

// Nothing when neither copy of the file can be read, or the copy that is read lacks the entry.
// An entry number below 1 gives an empty text.
std::optional<std::string> GetStringEntry(StringFile file, int32_t entry);

// The same, from the text of a file.
std::optional<std::string> FindStringEntry(std::string_view text, int32_t entry);

// The path of file 0 in the user's language, to be completed by SetPathNumber.
std::string StringFileBase(std::string_view root);
std::string SharedStringFileBase();
std::string PrefixStringFileBase();

platform::Language LanguageId();

// The decimal number that the text begins with, after any white space; 0 when there is none.
int32_t ParseDecimal(std::string_view text);

}  // namespace quilset
