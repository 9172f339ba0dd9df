// The printer's own texts that a host shows its user: the names of the media.
#pragma once

#include <string>
#include <vector>

namespace quilset::host {

// The media in the order of the media table, from the printer's English media list. Empty when
// the printer has none.
std::vector<std::string> ReadMediaNames(const std::string& printerPrefix);

}  // namespace quilset::host
