/*
 * Supplies the default option values and translates an AutoTurn choice into a roll width. The
 * number in the option list's first entry selects the width table: 15 choices or 13.
 */
#include "settings/print_options.h"

#include <algorithm>
#include <array>

#include "services/string_files.h"

namespace quilset {
namespace {

// The list's length tells the printer's width. The first choice is "off": no page is 1 point long.
constexpr std::array<int16_t, 15> kRollsOf44InchPrinter = {
    1, 3168, 2592, 1728, 1701, 1584, 1440, 1417, 1152, 1134, 1008, 864, 850, 720, 576};
// Without the two widest rolls, the same index means another width: choice 1 is 1728 points (24
// inches) here, but 3168 (44 inches) above.
constexpr std::array<int16_t, 13> kRollsOf24InchPrinter = {1,    1728, 1701, 1584, 1440, 1417, 1152,
                                                           1134, 1008, 864,  850,  720,  576};

}  // namespace

void DefaultOptionValues(PrinterSettingRecord& record) {
    constexpr int16_t kDefaults[] = {1, 1, 1, 1, 2, 2, 2, 1, 2, 1, 1, 0, 2, 2, 1, 1, 1};
    std::ranges::copy(kDefaults, record.values);
}

int16_t RollWidthPoints(int32_t index) {
    const auto lengthText = GetStringEntry(kAutoTurnItems, 1);
    if (!lengthText) return -1;
    const int32_t length = ParseDecimal(*lengthText);
    // Since `length` must also equal a table's size below, this check keeps the index inside that
    // table.
    if (index < 0 || index >= length) return 0;
    if (length == std::ssize(kRollsOf44InchPrinter)) return kRollsOf44InchPrinter[index];
    if (length == std::ssize(kRollsOf24InchPrinter)) return kRollsOf24InchPrinter[index];
    return 0;
}

}  // namespace quilset
