// The last step of the colour table: at most one adjustment of the inks.
//
//     a curve block given by the caller          per-ink curves over the table and output curve
//     else the media's calibration file          the curves of its matching slot, applied alike
//     else (after any ink-ID correction) the output gain
//
// A curve block ("ink-count code", 1, then 256-byte curves): code 4 carries 8 curves, 3 six and
// 2 four. Curve 0 is the key ink's. Channels take curves in the ink order of the table:
//
//     code 4    channel 0..7 <- curve 1 4 2 5 3 0 6 7
//     code 3    channel 0..5 <- curve 1 4 2 5 3 0
//     code 2    channel 0..3 <- curve 1 2 3 0       (applied in the density domain)
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "common/bytes.h"
#include "common/status.h"
#include "separation/separation_context.h"

namespace quilset {

// kUnsupported when the block's code does not belong to the state's ink count.
EngineStatus ApplyCurveBlock(ByteSpan block, SeparationContext& engine);

// Nothing when the property list has no curve block.
std::optional<EngineStatus> ApplyCurveBlockProperty(SeparationContext& engine);
// Nothing when the property list has no calibration file.
std::optional<EngineStatus> ApplyCalibration(SeparationContext& engine);

// What a calibration slot row must hold to match a job.
struct SlotKeys {
    int32_t hRes = 0;
    int32_t vRes = 0;
    int32_t separationKey = 0;
    int32_t planeType = 0;
    int32_t bitsPerPixel = 0;
};

struct SlotMatch {
    EngineStatus status = EngineStatus::kOk;
    int32_t slot = 0;  // 0 also when no row matches
    size_t headerLength = 0;
};

// Reads the slot rows of a calibration file's text header.
SlotMatch FindCalibrationSlot(const SlotKeys& keys, std::string_view header);

EngineStatus ApplyOutputGain(SeparationContext& engine);

}  // namespace quilset
