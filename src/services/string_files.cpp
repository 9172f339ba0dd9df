/*
 * Finds a numbered text in the user's language. GetStringEntry builds a path from a root folder
 * and a language letter, puts the file's number into it, loads the shared copy or else the one
 * under the path prefix, and has FindStringEntry count through the quoted texts. Each call loads
 * the file again.
 */
#include "services/string_files.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "services/files.h"
#include "services/paths.h"

namespace quilset {
namespace {

using platform::Language;

std::string_view LanguageLetter(Language language) {
    switch (language) {
    case Language::kGerman: return "G";
    case Language::kSpanish: return "S";
    case Language::kFrench: return "F";
    case Language::kItalian: return "I";
    case Language::kJapanese: return "J";
    case Language::kPortuguese: return "P";
    default: return "E";
    }
}

FileContents LoadStringFile(std::string base, StringFile file) {
    // A number that does not fit gives empty contents, which callers treat like a file that cannot
    // be read.
    if (!SetPathNumber(base, static_cast<int32_t>(file))) return {};
    return LoadWholeFile(base);
}

// Takes the next quoted text off the front of `rest`.
std::optional<std::string> TakeEntry(std::string_view& rest) {
    const size_t opening = rest.find('"');
    if (opening == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(opening + 1);

    std::string entry;
    // Each pass copies up to the next quote, then looks at the character after it: a second quote
    // means a literal one and the text goes on. From "5"" roll" the passes take 5, then a quote,
    // then the rest, giving 5" roll.
    for (size_t quote = rest.find('"'); quote != std::string_view::npos; quote = rest.find('"')) {
        entry.append(rest.substr(0, quote));
        rest.remove_prefix(quote + 1);
        if (!rest.starts_with('"')) return entry;
        entry += '"';
        rest.remove_prefix(1);
    }
    return entry;  // never closed: it ends with its last whole piece
}

}  // namespace

std::optional<std::string> GetStringEntry(StringFile file, int32_t entry) {
    FileContents contents = LoadStringFile(SharedStringFileBase(), file);
    if (!contents) contents = LoadStringFile(PrefixStringFileBase(), file);
    if (!contents) return std::nullopt;
    return FindStringEntry(AsText(contents), entry);
}

std::optional<std::string> FindStringEntry(std::string_view text, int32_t entry) {
    // Text after a NUL is not searched; without one, find gives npos and substr keeps it all.
    text = text.substr(0, text.find('\0'));
    // Each pass replaces the text found before, so entry 3 is what the third pass leaves. Running
    // out of texts ends the loop early with nothing.
    std::optional<std::string> found = "";
    for (int32_t taken = 0; found && taken < entry; ++taken) found = TakeEntry(text);
    return found;
}

std::string StringFileBase(std::string_view root) {
    return std::string(root)
        .append(R"(_res\STR\)")
        .append(LanguageLetter(LanguageId()))
        .append(R"(\STR00000)");
}

std::string SharedStringFileBase() { return StringFileBase(StartupFolder("Common")); }

std::string PrefixStringFileBase() { return StringFileBase(GetPathPrefix()); }

Language LanguageId() { return platform::UserLanguage(); }

int32_t ParseDecimal(std::string_view text) {
    using Limits = std::numeric_limits<int32_t>;
    // strtoll needs a terminated string, hence the copy. Numbers too large are clamped, not
    // wrapped: "3000000000" gives 2147483647.
    const long long number = std::strtoll(std::string(text).c_str(), nullptr, 10);
    return static_cast<int32_t>(std::clamp<long long>(number, Limits::min(), Limits::max()));
}

}  // namespace quilset
