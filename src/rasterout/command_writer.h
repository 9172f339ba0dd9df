// The printer's raster commands: one call writes one command, its fixed bytes from a table of
// templates and its arguments from the job's state. Each sender answers false, with
// kCommandFailed in the job, when its command cannot be built or written.
#pragma once

#include <cstdint>
#include <span>

#include "rasterout/raster_context.h"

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

[[nodiscard]] bool SendColorSelect(RasterJobContext& job, int32_t plane);
// Fails without touching the status when there are more than 255 rows.
[[nodiscard]] bool SendRasterHeader(RasterJobContext& job, int32_t widthBytes, int32_t rows,
                                    int32_t plane, bool compressed);
[[nodiscard]] bool SendRasterData(RasterJobContext& job, std::span<const uint8_t> bytes);
[[nodiscard]] bool SendRasterResolution(RasterJobContext& job);
[[nodiscard]] bool SendFeed(RasterJobContext& job, int64_t lines);
[[nodiscard]] bool SendEndOfPass(RasterJobContext& job);
[[nodiscard]] bool SendCarriageReturn(RasterJobContext& job);
[[nodiscard]] bool SendFormFeed(RasterJobContext& job);
// The horizontal start of the job is added.
[[nodiscard]] bool SendHorizontalMove(RasterJobContext& job, int64_t position);
[[nodiscard]] bool SendDotPosition(RasterJobContext& job, int32_t value);
[[nodiscard]] bool SendDirection(RasterJobContext& job);
[[nodiscard]] bool SendMonoFlag(RasterJobContext& job, bool mono);
[[nodiscard]] bool SendPageStartData(RasterJobContext& job);

}  // namespace quilset
