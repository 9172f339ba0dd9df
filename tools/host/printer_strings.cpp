#include "host/printer_strings.h"

#include <fstream>
#include <iterator>
#include <string_view>

namespace quilset::host {
namespace {

// The list of the Printer Setting dialog's MediaType choice, for the standard ink set.
constexpr std::string_view kMediaListFile = "_res/STR/E/STR06101";

// The double-quoted entries of a string file; "" inside one stands for a quote.
std::vector<std::string> QuotedEntries(std::string_view text) {
    std::vector<std::string> entries;
    for (size_t open = text.find('"'); open != std::string_view::npos;
         open = text.find('"', open)) {
        std::string entry;
        size_t at = open + 1;
        for (; at < text.size(); ++at) {
            if (text[at] != '"') {
                entry += text[at];
            } else if (at + 1 < text.size() && text[at + 1] == '"') {
                entry += text[++at];
            } else {
                break;
            }
        }
        entries.push_back(std::move(entry));
        open = at + 1;
        if (open >= text.size()) break;
    }
    return entries;
}

}  // namespace

std::vector<std::string> ReadMediaNames(const std::string& printerPrefix) {
    std::ifstream file(printerPrefix + std::string(kMediaListFile), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    std::vector<std::string> entries = QuotedEntries(text);
    if (entries.empty()) return {};
    // The first entry counts the others.
    const size_t count = std::min(entries.size() - 1, size_t(std::atoi(entries[0].c_str())));
    return {entries.begin() + 1, entries.begin() + 1 + static_cast<std::ptrdiff_t>(count)};
}

}  // namespace quilset::host
