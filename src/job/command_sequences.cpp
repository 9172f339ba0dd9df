#include "job/command_sequences.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string_view>

namespace quilset {
namespace {

// The printer's resolution unit is 1/2880 inch; paper sizes come in points.
constexpr int32_t kBaseUnit = 2880;
constexpr int32_t kPointsPerInch = 72;
// The top margin is 45 lines at 360 dpi.
constexpr int32_t kTopMarginResolution = 360;
constexpr int32_t kTopMarginLines = 45;
// The printer is woken by this many bytes of this value, each written alone.
constexpr int kWakeUpCount = 16384;
constexpr uint8_t kWakeUpByte = 0x11;
// The paper-feed adjustment, -70 to 70, is sent from 1 on.
constexpr int kFeedAdjustmentBias = 71;

constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kFormFeed = 0x0C;

// One command, built in place. Multi-byte numbers are little-endian.
class Command {
public:
    Command() = default;
    Command(std::initializer_list<uint8_t> bytes) { Bytes(bytes); }

    Command& Bytes(std::initializer_list<uint8_t> bytes) {
        for (const uint8_t byte : bytes) Byte(byte);
        return *this;
    }
    Command& Byte(int64_t value) {
        bytes_.at(size_++) = static_cast<uint8_t>(value);
        return *this;
    }
    Command& Le16(int64_t value) { return Byte(value).Byte(value >> 8); }
    Command& Le32(int64_t value) { return Le16(value).Le16(value >> 16); }
    Command& Text(std::string_view text) {
        for (const char c : text) Byte(c);
        return *this;
    }

    void SendTo(const OutputCallback& write) const { write(ByteSpan(bytes_.data(), size_)); }

private:
    std::array<uint8_t, 32> bytes_{};
    size_t size_ = 0;
};

// ESC ( letter, then the parameters with their length in front.
Command Parenthesized(char letter, int32_t parameterLength) {
    return Command{kEscape, '('}.Byte(letter).Le16(parameterLength);
}

// Two letters, then the parameters with their length in front. The first parameter is always 0.
Command Remote(std::string_view letters, std::initializer_list<uint8_t> parameters) {
    Command command;
    command.Text(letters).Le16(static_cast<int32_t>(parameters.size() + 1)).Byte(0);
    return command.Bytes(parameters);
}

// JS and JU carry a text behind three zero bytes; JS ends it with a zero byte too.
Command RemoteText(std::string_view letters, std::string_view text, bool terminated) {
    const auto length = static_cast<int32_t>(3 + text.size() + (terminated ? 1 : 0));
    Command command;
    command.Text(letters).Le16(length).Bytes({0, 0, 0}).Text(text);
    if (terminated) command.Byte(0);
    return command;
}

void Send(const OutputCallback& write, const Command& command) { command.SendTo(write); }

void SendRemoteEntry(const OutputCallback& write) {
    Send(write, Parenthesized('R', 8).Byte(0).Text("REMOTE1"));
}

void SendRemoteExit(const OutputCallback& write) { Send(write, Command{kEscape, 0, 0, 0}); }

// The low byte of a table field, as the printer takes it.
uint8_t Low(int16_t field) { return static_cast<uint8_t>(field); }

// A drying time in tenths of a second, sent in milliseconds. The high byte is that of the quotient
// by 256 truncated toward zero, not of the 16-bit value: the printer reads -100 as 9C 00.
Command Drying(uint8_t kind, int16_t field) {
    const int32_t milliseconds = static_cast<int8_t>(field) * 100;
    return Remote(
        "DR", {kind, static_cast<uint8_t>(milliseconds), static_cast<uint8_t>(milliseconds / 256)});
}

// The ink set, as the printer names it.
uint8_t InkSetLetter(int32_t inkCombination) {
    switch (inkCombination) {
    case 1: return 'Q';
    case 2: return 'A';
    default: return '1';
    }
}

constexpr uint8_t Flag(bool on) { return on ? 1 : 0; }

}  // namespace

Status SendJobStart(const JobParameters& job, const CommandSettings& settings,
                    const OutputCallback& write) {
    const PaperRow* paper = settings.tables.GetPaperRow(job.mediaIndex);
    if (paper == nullptr) return Status::kFailed;
    const auto field = [paper](int index) { return Low((*paper)[index]); };
    const PrintOptionRecord& options = settings.tables.options;
    const bool borderless = options.borderless == 1;

    for (int i = 0; i < kWakeUpCount; ++i) Send(write, Command{kWakeUpByte});
    SendReset(write);
    SendRemoteEntry(write);
    Send(write, RemoteText("JS", "VazeRIZ", true));
    Send(write, RemoteText("JU", "RIP", false));

    const std::array<std::array<uint8_t, 2>, 10> settingCommands{{
        {0x01, field(kPaperSetting1)},
        {0x08, field(kPaperSetting2)},
        {0x02, field(kPaperSetting3)},
        {0x03, field(kPaperSetting11)},
        {0x0A, 0x00},
        {0x04, field(kPaperSetting5)},
        {0x82, static_cast<uint8_t>(field(kPaperFeedAdjustment) + kFeedAdjustmentBias)},
        {0x05, field(kPaperSuction)},
        {0x80, field(kPaperCutMethod)},
        {0x81, field(kPaperCutMethodCopy)},
    }};
    for (const auto& [kind, value] : settingCommands) Send(write, Remote("SN", {kind, value}));

    if (borderless) {
        Send(write, Remote("SN", {0x09, 0x02}));
        Send(write, Remote("FP", {0xD5, 0xFF}));
    } else {
        Send(write, Remote("FP", {0x00, 0x00}));
    }
    Send(write, Remote("PP", {static_cast<uint8_t>(options.paperSource == 1 ? 0x02 : 0x03), 0x00}));

    if (options.autoSheetCut == 1) {
        Send(write, Remote("AC", {0x01}));
        if (borderless) Send(write, Remote("SN", {0x84, 0x03}));
    } else {
        Send(write, Remote("AC", {static_cast<uint8_t>(options.drawCutLine == 1 ? 0x02 : 0x00)}));
    }
    Send(write, Remote("AC", {0x40}));

    Send(write, Drying(0x40, (*paper)[kPaperPassDryingTime]));
    Send(write, Drying(0x01, (*paper)[kPaperPageDryingTime]));
    Send(write, Remote("IK", {InkSetLetter(settings.inkCombination)}));
    Send(write, Remote("EX", {0, 0, 0, 0x05, Flag(options.paperSource == 2)}));
    Send(write, Remote("EX", {0, 0, 0, 0x14, Flag(options.drawCutLine == 1)}));
    Send(write, Remote("PH", {field(kPaperThickness)}));
    Send(write, Remote("IR", {0x03}));
    SendRemoteExit(write);
    return Status::kOk;
}

Status SendPageStart(const JobParameters& job, const PrintOptionRecord& options,
                     const OutputCallback& write) {
    const int32_t vertical = job.PrinterVerticalResolution();
    const int32_t horizontal = job.PrinterHorizontalResolution();

    SendReset(write);
    Send(write, Parenthesized('G', 1).Byte(1));
    const int32_t lineUnit = kBaseUnit / vertical;
    Send(write, Parenthesized('U', 5)
                    .Byte(lineUnit)
                    .Byte(lineUnit)
                    .Byte(kBaseUnit / horizontal)
                    .Le16(kBaseUnit));
    Send(write, Command{kEscape, 'U'}.Byte(options.bidirectional != 0 ? '0' : '1'));

    if (options.dotSize == -1) return Status::kFailed;
    Send(write, Parenthesized('e', 2).Byte(0).Byte(options.dotSize));

    // In lines of the printer's vertical resolution. The host's sizes may be anything: the
    // arithmetic is wide, and the printer gets the low 32 bits.
    const int64_t rasterLines = int64_t{job.rasterHeight} * job.verticalFactor;
    const int64_t linesPerPoint = vertical / kPointsPerInch;
    int64_t top = 0;
    int64_t bottom = rasterLines;
    if (options.borderless != 1) {
        top = vertical / kTopMarginResolution * kTopMarginLines;
        const bool cutToLength = options.paperSource == 0 || options.paperSource == 2;
        bottom = cutToLength ? linesPerPoint * job.paperLength - top : top + rasterLines;
    }
    Send(write, Parenthesized('c', 8).Le32(top).Le32(bottom));
    Send(write, Parenthesized('S', 8)
                    .Le32(linesPerPoint * job.paperWidth)
                    .Le32(linesPerPoint * job.paperLength));
    return Status::kOk;
}

void SendReset(const OutputCallback& write) { Send(write, Command{kEscape, '@'}); }

void SendPageEject(const OutputCallback& write) {
    SendRemoteEntry(write);
    Send(write, Remote("AC", {0x41}));
    SendRemoteExit(write);
    Send(write, Command{kFormFeed});
}

void SendJobEnd(const OutputCallback& write) {
    SendRemoteEntry(write);
    Send(write, Remote("IR", {0x02}));
    Send(write, Remote("JE", {}));
    Send(write, Command{'L', 'D'}.Le16(0));
    SendRemoteExit(write);
    SendReset(write);
}

}  // namespace quilset
