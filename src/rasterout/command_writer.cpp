/*
 * Turns each request for a printer command into its exact bytes and writes them to the job's
 * output channel. A sender works out the argument bytes from the job's options, resolutions and
 * current stage, then passes them through Send to WriteCommand, which checks the raster form,
 * finds the template and appends the arguments. Some senders answer kDone without writing anything
 * when an option or the pass form has no use for their command. Distances too long for one command
 * go out as several. Of the job's own fields, only totalFeed is changed here, by SendFeed.
 */
#include "rasterout/command_writer.h"

#include <algorithm>
#include <array>
#include <optional>

#include "rasterout/pass_schedule.h"

namespace quilset {
namespace {

struct CommandTemplate {
    CommandType type;
    std::array<uint8_t, 7> prefix;
    // Needed because a shorter prefix is filled up with zeros, and a zero can also be a real byte:
    // 1B 28 72 02 00 has length 5.
    uint8_t prefixLength;
    uint8_t argumentCount;  // bytes taken from the arguments
};

// The fixed bytes of each command, and how many argument bytes follow them.
constexpr CommandTemplate kCommandTemplateTable[] = {
    {CommandType::kColorSelect, {0x1B, 0x72}, 2, 1},
    {CommandType::kColorSelectPair, {0x1B, 0x28, 0x72, 0x02, 0x00}, 5, 2},
    {CommandType::kRasterHeader, {0x1B, 0x2E}, 2, 6},
    {CommandType::kPageStartByte, {0x1B, 0x28, 0x69, 0x01, 0x00}, 5, 1},
    {CommandType::kShortFeed, {0x1B, 0x28, 0x76, 0x02, 0x00}, 5, 2},
    {CommandType::kRelativeMove, {0x1B, 0x5C}, 2, 2},
    {CommandType::kFineRelativeMove, {0x1B, 0x28, 0x5C, 0x04, 0x00, 0xA0, 0x05}, 7, 2},
    {CommandType::kFormFeed, {0x0C}, 1, 0},
    {CommandType::kCarriageReturn, {0x0D}, 1, 0},
    {CommandType::kEndOfPass, {0x1B, 0x06}, 2, 0},
    {CommandType::kDotPosition, {0x1B, 0x28, 0x65, 0x02, 0x00}, 5, 2},
    {CommandType::kRasterResolution, {0x1B, 0x28, 0x44, 0x04, 0x00}, 5, 4},
    {CommandType::kRasterHeaderCoded, {0x1B, 0x69}, 2, 8},
    {CommandType::kLongFeed, {0x1B, 0x28, 0x76, 0x04, 0x00}, 5, 4},
    {CommandType::kAbsoluteMove, {0x1B, 0x28, 0x24, 0x04, 0x00}, 5, 4},
    {CommandType::kMonoFlag, {0x1B, 0x28, 0x4B, 0x03, 0x00, 0x00}, 6, 2},
    {CommandType::kDirection, {0x1B, 0x55}, 2, 1},
};

// 16383, the longest step of a 2-byte feed or a relative move; longer distances are split.
constexpr int32_t kLongestMove = 0x3FFF;
constexpr int64_t kLongestLongFeed = 0x7FFFFFF;
// Exclusive bound, one more than kLongestLongFeed, so a distance that reaches it still leaves at
// least 1 after a full step is taken off.
constexpr int64_t kFarthestPosition = 0x8000000;

// What a 16-bit count of a command can say.
constexpr int64_t kLargestCount = 0xFFFF;
constexpr int32_t kLargestRowCount = 0xFF;  // of the ESC . header

// The units in which the raster headers state the dot spacing: 1/3600 inch for ESC ., and
// 1/14400 inch for ESC ( D, which also sends its base.
constexpr int32_t kHeaderUnitsPerInch = 3600;
constexpr int32_t kResolutionBase = 14400;

// At this horizontal resolution moves go in the finer units of their own command.
constexpr int32_t kFineMoveResolution = 1440;

// Job option 0's value for ESC ( r colour selection.
constexpr int32_t kColorSelectByPairs = 12;

// The two raster forms exclude each other's commands. With option value 0 the header is ESC . and
// the resolution command is refused; with any other value the header is ESC i, which carries the
// colour itself, so the separate colour selections are refused too.
bool Refused(const RasterJobContext& job, CommandType type) {
    const bool rasterForm1 = job.jobOptions[kOptionRasterForm] != 0;
    if (rasterForm1) {
        return type == CommandType::kColorSelect || type == CommandType::kColorSelectPair ||
               type == CommandType::kRasterHeader;
    }
    return type == CommandType::kRasterResolution || type == CommandType::kRasterHeaderCoded;
}

bool Write(RasterJobContext& job, CommandType type, ByteSpan bytes) {
    const CommandKind kind =
        type == CommandType::kFormFeed ? CommandKind::kFormFeed : CommandKind::kOther;
    return WriteOutput(job.channel.get(), kind, bytes);
}

// A refused type, too few arguments and a failed write all become the same kCommandFailed here, so
// callers cannot tell them apart.
StepResult Send(RasterJobContext& job, CommandType type, std::span<const uint8_t> args) {
    return WriteCommand(job, type, args) ? StepResult::kDone : StepResult::kCommandFailed;
}

// Low byte first: 0x3FFF becomes FF 3F. Higher bits are dropped, so the caller must have checked
// the range.
std::array<uint8_t, 2> Le16(int64_t value) {
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
}

std::array<uint8_t, 4> Le32(int64_t value) {
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

uint8_t Low(int64_t value) { return static_cast<uint8_t>(value); }

// The columns that the current stage packs into one byte.
int32_t ColumnCount(const RasterJobContext& job) {
    // At least 1, because callers divide by it.
    return std::max(job.params[job.currentStage].columnCount, 1);
}

}  // namespace

bool WriteCommand(RasterJobContext& job, CommandType type, std::span<const uint8_t> args) {
    if (Refused(job, type)) return false;
    // Raw data has no prefix and may be longer than the local buffer, so it goes out straight from
    // the caller's span.
    if (type == CommandType::kData) return Write(job, type, args);
    std::array<uint8_t, 32> bytes{};
    if (type == CommandType::kPageStartData) {
        if (args.size() < 2) return false;
        const int32_t count = static_cast<int16_t>(args[0] | args[1] << 8);
        // The sign is tested before the cast to size_t, which would turn a negative count into a
        // huge one. A count of 0 sends the two count bytes and no data.
        const size_t data =
            count > 0 ? std::min<size_t>(static_cast<size_t>(count), kMaxPageStartData) : 0;
        if (args.size() < 2 + data) return false;
        const std::array<uint8_t, 5> prefix{0x1B, '(', 'i', args[0], args[1]};
        std::ranges::copy(prefix, bytes.begin());
        std::copy_n(args.begin() + 2, data, bytes.begin() + 5);
        return Write(job, type, ByteSpan(bytes.data(), 5 + data));
    }
    const auto found = std::ranges::find(kCommandTemplateTable, type, &CommandTemplate::type);
    // kData and kPageStartData have no template and were dealt with above; any other type without
    // one fails here.
    if (found == std::end(kCommandTemplateTable)) return false;
    std::copy_n(found->prefix.begin(), found->prefixLength, bytes.begin());
    size_t length = found->prefixLength;
    if (type == CommandType::kRasterHeaderCoded) {
        // The fourth argument byte has no place in the command.
        if (args.size() < 8) return false;
        for (const size_t i : {0, 1, 2, 4, 5, 6, 7}) bytes[length++] = args[i];
        return Write(job, type, ByteSpan(bytes.data(), length));
    }
    // Too few arguments fail before anything is written. Extra ones are accepted and ignored.
    if (args.size() < found->argumentCount) return false;
    std::copy_n(args.begin(), found->argumentCount, bytes.begin() + length);
    length += found->argumentCount;
    return Write(job, type, ByteSpan(bytes.data(), length));
}

// Both ways of selecting fall back to zeros for a plane outside their list, so an unknown plane
// still sends a command instead of failing.
StepResult SendColorSelect(RasterJobContext& job, int32_t plane) {
    if (job.jobOptions[kOptionColorSelect] == kColorSelectByPairs) {
        // The list of pairs ends with the sixth plane; the seventh takes (1, 0).
        constexpr std::array<std::array<uint8_t, 2>, 7> kPairs = {
            {{0, 0}, {0, 2}, {0, 1}, {0, 4}, {1, 2}, {1, 1}, {1, 0}}};
        const auto pair = plane >= 0 && plane < 7 ? kPairs[plane] : std::array<uint8_t, 2>{};
        return Send(job, CommandType::kColorSelectPair, pair);
    }
    constexpr std::array<uint8_t, 3> kThreeColors = {2, 1, 4};
    constexpr std::array<uint8_t, 4> kColors = {0, 2, 1, 4};
    uint8_t color = 0;
    // Mode 2 has no plane with colour 0, so its codes start one place earlier: plane 0 sends 2,
    // which plane 1 sends in the other modes.
    if (job.mode == 2 && plane >= 0 && plane < 3) color = kThreeColors[plane];
    if (job.mode != 2 && plane >= 0 && plane < 4) color = kColors[plane];
    return Send(job, CommandType::kColorSelect, std::array{color});
}

// Builds one of two headers, chosen by the raster form. Both state the width after packing: the
// line's bytes are divided by the stage's column count. The ESC i form takes its row count from
// the stage's parameters instead of `rows`, and puts the plane's colour code in the header.
StepResult SendRasterHeader(RasterJobContext& job, int32_t widthBytes, int32_t rows, int32_t plane,
                            bool compressed) {
    constexpr int32_t kCodedPlanes = 7;  // that the ESC i colour codes name
    const int32_t columns = ColumnCount(job);
    const uint8_t compression = compressed ? 1 : 0;
    if (job.jobOptions[kOptionRasterForm] == 0) {
        // The row count has a single byte in this command, so 256 rows would be sent as 0.
        if (rows > kLargestRowCount) return StepResult::kRefused;
        // With 100 bytes and 2 columns this gives 400 dots. The product is 64-bit so that a wide
        // line cannot overflow before the range check.
        const int64_t dots = int64_t{widthBytes} * 8 / columns;
        if (dots > kLargestCount) return StepResult::kCommandFailed;
        const auto n = Le16(dots);
        const std::array<uint8_t, 6> args{compression,
                                          Low(kHeaderUnitsPerInch / (job.vRes / job.interleave)),
                                          Low(columns * kHeaderUnitsPerInch / job.hRes),
                                          Low(rows),
                                          n[0],
                                          n[1]};
        return Send(job, CommandType::kRasterHeader, args);
    }
    const int64_t bytes = widthBytes / columns;
    const int32_t sentRows = CurrentParams(job).SentRows();
    // The plane is checked here because it indexes kCodes below. A line narrower than one packed
    // byte gives 0 bytes and fails as well.
    if (bytes > kLargestCount || bytes == 0 || sentRows == 0 || plane < 0 ||
        plane >= kCodedPlanes) {
        return StepResult::kCommandFailed;
    }
    constexpr std::array<std::array<uint8_t, kCodedPlanes>, 2> kCodes = {
        {{0x00, 0x02, 0x01, 0x04, 0x12, 0x11, 0x24}, {0x00, 0x02, 0x01, 0x04, 0x12, 0x11, 0x10}}};
    const int32_t table = job.jobOptions[kOptionColorCodes];
    // The option picks a row of kCodes, so only 0 and 1 are possible. The rows differ just in the
    // last plane, 0x24 against 0x10.
    if (table != 0 && table != 1) return StepResult::kCommandFailed;
    const auto u = Le16(bytes);
    const auto m = Le16(sentRows);
    const std::array<uint8_t, 8> args{
        kCodes[table][plane], compression, Low(job.bitsPerDot), 0, u[0], u[1], m[0], m[1]};
    return Send(job, CommandType::kRasterHeaderCoded, args);
}

// Data is not split: a block of more than 65535 bytes fails as a whole.
StepResult SendRasterData(RasterJobContext& job, std::span<const uint8_t> bytes) {
    if (bytes.size() > kLargestCount) return StepResult::kCommandFailed;
    return Send(job, CommandType::kData, bytes);
}

// Uses the body stage's column count, whichever stage is current. The base 14400 is 0x3840, sent
// as 40 38. At vRes 720, interleave 6, hRes 720 and 2 columns the spacings are 120 and 40.
// WriteCommand refuses this command in the ESC . form.
StepResult SendRasterResolution(RasterJobContext& job) {
    const int32_t columns = std::max(job.params[kBodyStage].columnCount, 1);
    const auto base = Le16(kResolutionBase);
    const std::array<uint8_t, 4> args{base[0], base[1],
                                      Low(kResolutionBase / (job.vRes / job.interleave)),
                                      Low(columns * kResolutionBase / job.hRes)};
    return Send(job, CommandType::kRasterResolution, args);
}

// Moves the paper by `lines`, in as many commands as the distance needs. Zero writes nothing, and
// a negative distance fails before any byte is sent.
StepResult SendFeed(RasterJobContext& job, int64_t lines) {
    if (job.jobOptions[kOptionLongFeeds] != 0) {
        if (lines < 0) return StepResult::kCommandFailed;
        int64_t rest = lines;
        while (rest >= kFarthestPosition) {
            if (const StepResult sent = Send(job, CommandType::kLongFeed, Le32(kLongestLongFeed));
                Failed(sent))
                return sent;
            rest -= kLongestLongFeed;
        }
        if (rest > 0) {
            if (const StepResult sent = Send(job, CommandType::kLongFeed, Le32(rest)); Failed(sent))
                return sent;
        }
    } else {
        // The whole distance, in steps that a 2-byte feed can carry.
        if (lines < 0) return StepResult::kCommandFailed;
        int64_t rest = lines;
        // 40000 lines go out as 16383, 16383 and 7234. A rest of exactly 16383 leaves the loop and
        // is sent by the step below.
        while (rest > kLongestMove) {
            if (const StepResult sent = Send(job, CommandType::kShortFeed, Le16(kLongestMove));
                Failed(sent))
                return sent;
            rest -= kLongestMove;
        }
        if (rest > 0) {
            if (const StepResult sent = Send(job, CommandType::kShortFeed, Le16(rest));
                Failed(sent))
                return sent;
        }
    }
    // Counted once for the whole distance, and only after the last step has been written.
    job.totalFeed += lines;
    return StepResult::kDone;
}

// Only the woven pass form has an end-of-pass command; for other forms this is a successful no-op.
StepResult SendEndOfPass(RasterJobContext& job) {
    if (job.passForm != kWovenPassForm) return StepResult::kDone;
    return Send(job, CommandType::kEndOfPass, {});
}

StepResult SendCarriageReturn(RasterJobContext& job) {
    if (job.jobOptions[kOptionReturnAfterColor] == 0) return StepResult::kDone;
    return Send(job, CommandType::kCarriageReturn, {});
}

StepResult SendFormFeed(RasterJobContext& job) { return Send(job, CommandType::kFormFeed, {}); }

// Adds the job's start to `position` and sends the sum as one absolute move or as a chain of
// relative ones. At 1440 the start is first brought to the finer unit, while `position` is
// expected in that unit already.
StepResult SendHorizontalMove(RasterJobContext& job, int64_t position) {
    const int64_t start = job.hStartUnits;
    if (start == 0 && position == 0) return StepResult::kDone;
    if (job.jobOptions[kOptionAbsoluteMoves] != 0) {
        const bool fine =
            job.hRes == kFineMoveResolution && job.jobOptions[kOptionUnscaledOffsets] == 0;
        // With hRes 1440, vRes 720, start 100 and position 50, the scaled start is 200 and the
        // value 250. kOptionUnscaledOffsets leaves the start as it is, giving 150.
        const int64_t value = (fine ? start * kFineMoveResolution / job.vRes : start) + position;
        if (value >= kFarthestPosition || value < 0) return StepResult::kRefused;
        return Send(job, CommandType::kAbsoluteMove, Le32(value));
    }
    const bool fine = job.hRes == kFineMoveResolution;
    const CommandType type = fine ? CommandType::kFineRelativeMove : CommandType::kRelativeMove;
    int64_t rest = fine ? position + 2 * start : start + position;
    if (rest < 0) return StepResult::kCommandFailed;
    // Relative moves add up, so 20000 is sent as 16383 and then 3617.
    while (rest >= kLongestMove + 1) {
        if (const StepResult sent = Send(job, type, Le16(kLongestMove)); Failed(sent)) return sent;
        rest -= kLongestMove;
    }
    // A start and position that cancel out need no move, so nothing is sent.
    return rest == 0 ? StepResult::kDone : Send(job, type, Le16(rest));
}

// Below 1440 the value is multiplied by 1440 / vRes, so 2 at vRes 720 is sent as 4. Only the low
// byte goes into the command.
StepResult SendDotPosition(RasterJobContext& job, int32_t value) {
    const int64_t scaled =
        job.hRes != kFineMoveResolution ? int64_t{value} * (kFineMoveResolution / job.vRes) : value;
    const std::array<uint8_t, 2> args{Low(scaled), Low(job.dotPositionByte)};
    return Send(job, CommandType::kDotPosition, args);
}

StepResult SendDirection(RasterJobContext& job) {
    if (job.jobOptions[kOptionDirection] == 0 || !job.planeOffsetsGiven) return StepResult::kDone;
    // The parity of passCounter alone decides the direction: even passes send 0x31, odd ones 0x33.
    const uint8_t direction = job.passCounter % 2 == 0 ? 0x31 : 0x33;
    return Send(job, CommandType::kDirection, std::array{direction});
}

StepResult SendMonoFlag(RasterJobContext& job, bool mono) {
    // The command's length of 3 counts the zero that ends its template as well as these two bytes.
    const std::array<uint8_t, 2> args{static_cast<uint8_t>(mono ? 1 : 0), Low(job.monoFlagByte)};
    return Send(job, CommandType::kMonoFlag, args);
}

StepResult SendPageStartData(RasterJobContext& job) {
    switch (job.jobOptions[kOptionPageStartForm]) {
    case 0: return StepResult::kDone;
    case 1: return Send(job, CommandType::kPageStartByte, std::array{job.pageStartData[0]});
    case 2: {
        std::array<uint8_t, 18> args{};
        const auto count = Le16(job.pageStartDataCount);
        args[0] = count[0];
        args[1] = count[1];
        // The whole array is copied behind the count; WriteCommand then sends only as many bytes
        // as the count asks for.
        std::ranges::copy(job.pageStartData, args.begin() + 2);
        return Send(job, CommandType::kPageStartData, args);
    }
    default: return StepResult::kRefused;
    }
}

}  // namespace quilset
