// The printer's raster commands: one call writes one command, its fixed bytes from a table of
// templates and its arguments from the job's state. Each sender answers kDone, or kCommandFailed
// when its command cannot be built or written.
#pragma once

#include <cstdint>
#include <span>

#include "rasterout/raster_context.h"
#include "rasterout/step_result.h"

namespace quilset {

enum class CommandType : int32_t {
    kColorSelect = 0,        // ESC r
    kColorSelectPair = 1,    // ESC ( r
    kData = 3,               // raw bytes
    kRasterHeader = 4,       // ESC .
    kPageStartByte = 5,      // ESC ( i, one byte
    kShortFeed = 7,          // ESC ( v, 2 bytes
    kRelativeMove = 9,       // ESC \ .
    kFineRelativeMove = 10,  // ESC ( \ .
    kFormFeed = 11,
    kCarriageReturn = 12,
    kEndOfPass = 13,          // 1B 06
    kDotPosition = 15,        // ESC ( e
    kRasterResolution = 16,   // ESC ( D
    kRasterHeaderCoded = 17,  // ESC i
    kLongFeed = 19,           // ESC ( v, 4 bytes
    kAbsoluteMove = 20,       // ESC ( $
    kMonoFlag = 21,           // ESC ( K
    kDirection = 22,          // ESC U
    kPageStartData = 23,      // ESC ( i with a count
};

// Writes a command with these argument bytes. False for a type the job's raster form refuses.
[[nodiscard]] bool WriteCommand(RasterJobContext& job, CommandType type,
                                std::span<const uint8_t> args);

StepResult SendColorSelect(RasterJobContext& job, int32_t plane);
// kRefused, which leaves the status as it was, when there are more than 255 rows.
StepResult SendRasterHeader(RasterJobContext& job, int32_t widthBytes, int32_t rows, int32_t plane,
                            bool compressed);
StepResult SendRasterData(RasterJobContext& job, std::span<const uint8_t> bytes);
StepResult SendRasterResolution(RasterJobContext& job);
StepResult SendFeed(RasterJobContext& job, int64_t lines);
StepResult SendEndOfPass(RasterJobContext& job);
StepResult SendCarriageReturn(RasterJobContext& job);
StepResult SendFormFeed(RasterJobContext& job);
// The horizontal start of the job is added.
StepResult SendHorizontalMove(RasterJobContext& job, int64_t position);
StepResult SendDotPosition(RasterJobContext& job, int32_t value);
StepResult SendDirection(RasterJobContext& job);
StepResult SendMonoFlag(RasterJobContext& job, bool mono);
StepResult SendPageStartData(RasterJobContext& job);

}  // namespace quilset
