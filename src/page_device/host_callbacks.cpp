#include "page_device/host_callbacks.h"

#include <quilset/options.h>

#include <algorithm>
#include <array>
#include <optional>

#include "services/ink_combination.h"

namespace quilset {
namespace {

constexpr std::string_view kOk = "OK";
constexpr std::string_view kAlternateInks = "PPI";
constexpr std::string_view kSecondAlternateInks = "PP2";
constexpr std::string_view kStandardInks = "HCD";
constexpr std::string_view kDumpCommand = "dumpengine";

constexpr char kTrayMediaType[] = "NormalPaper";
constexpr char kTrayMediaColor[] = "White";

// An option number that BeSetPrOptions accepts and that changes nothing.
constexpr int32_t kOptionWithoutEffect = 25;

// The option that each capital letter sets; 0 for a letter that sets none. "O" is the roll width,
// whose value follows as four digits.
constexpr std::array<int32_t, 26> kOptionOfLetter = {
    kOptionPaperSource,     // A
    kOptionMedia,           // B
    kOptionSpare8,          // C
    kOptionSpare9,          // D
    kOptionRgbSimulation,   // E
    kOptionBidirectional,   // F
    kOptionCutSheet,        // G
    kOptionPureBlack,       // H
    kOptionCmykSimulation,  // I
    kOptionDrawCutLine,     // J
    kOptionAutoTurn,        // K
    kOptionMediaKey,        // L
    kOptionBorderless,      // M
    kOptionRasterFlags,     // N
    kOptionRollWidth,       // O
    kOptionWithoutEffect,   // P
    0,                      // Q
    kOptionColorIntent,     // R
    kOptionPureBlack,       // S
    kOptionCutSheet,        // T
    0,                      // U
    0,                      // V
    0,                      // W
    0,                      // X
    0,                      // Y
    0,                      // Z
};

constexpr int32_t kRollWidthDigits = 4;

// 0 to 9, then a to z for 10 to 35.
std::optional<int32_t> DigitValue(char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'a' && digit <= 'z') return digit - 'a' + 10;
    return std::nullopt;
}

std::string_view InkSetAnswer() {
    switch (GetInkCombination()) {
    case 1: return kAlternateInks;
    case 2: return kSecondAlternateInks;
    default: return kStandardInks;
    }
}

}  // namespace

CommandAnswer RunExternalCommand(const char* command, int32_t length, void* record,
                                 BackEndControls& backEnd) {
    if (length < 0 || length > kMaxCommandLength || (command == nullptr && length > 0)) {
        return {};
    }
    // The command ends at its length, or earlier at a zero byte. Nothing beyond it is read.
    std::string_view text(command != nullptr ? command : "", static_cast<size_t>(length));
    text = text.substr(0, text.find('\0'));

    CommandAnswer result{.status = 0, .answer = kOk};
    while (!text.empty()) {
        const std::string_view item = text;
        const char first = item[0];
        const char second = item.size() > 1 ? item[1] : '\0';
        result.answer = kOk;
        int32_t option = 0;
        int32_t value2 = 0;

        if (first == '0') {
            if (second == '0') backEnd.SaveOptions();
            result.status = second == '0' ? 1 : 0;
        } else if (first == '1') {
            if (second == '2') result.answer = InkSetAnswer();
            result.status = second == '2' ? 1 : 0;
        } else if (first >= 'A' && first <= 'Z') {
            option = kOptionOfLetter[first - 'A'];
        } else if (item == kDumpCommand) {
            result.status = -1;
        }

        // The roll width's four digits begin with the item's value.
        if (option == kOptionRollWidth) {
            if (item.size() < 1 + kRollWidthDigits) {
                // The width is cut short: nothing is set.
                option = 0;
                result.status = 0;
            } else {
                // Each character counts by its distance from '0', digit or not.
                for (const char digit : item.substr(1, kRollWidthDigits)) {
                    value2 = value2 * 10 + (digit - '0');
                }
            }
        }
        const auto value = DigitValue(second);
        if (!value) result.status = 0;
        if (option != 0) backEnd.SetOption(option, value.value_or(0), value2, record);

        // The next item follows a comma in the third place; anything else ends the command.
        if (item.size() < 3 || item[2] != ',') break;
        text.remove_prefix(3);
    }
    return result;
}

int32_t DeliverAnswer(const CommandAnswer& answer, char* buffer, int32_t* capacity) {
    if (capacity == nullptr) return 0;
    if (buffer == nullptr || std::ssize(answer.answer) > *capacity) {
        *capacity = 0;
        return 0;
    }
    std::ranges::copy(answer.answer, buffer);
    buffer[answer.answer.size()] = '\0';
    *capacity = static_cast<int32_t>(answer.answer.size());
    return answer.status;
}

bool FillTrayDetails(const EngineRecord& engine, int32_t tray, const EngineDescription& description,
                     TrayDetails& details) {
    if (tray > static_cast<int16_t>(engine.inputTrays)) return false;
    details.mediaWidth = static_cast<float>(description.maxMediaWidth);
    details.mediaHeight = static_cast<float>(description.maxMediaHeight);
    details.mediaType = kTrayMediaType;
    details.mediaColor = kTrayMediaColor;
    details.level = 1;
    return true;
}

}  // namespace quilset
