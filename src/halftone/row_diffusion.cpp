/*
 * Checks a band's line pointers, zeroes stretches of an error row and repeats input pixels into a
 * context slot for the row engines.
 */
#include "halftone/row_diffusion.h"

#include <algorithm>

namespace quilset::row_diffusion {

EngineStatus CheckLines(const BandRequest& band, int32_t lines) {
    if (band.inputLines.size() < size_t(lines)) return EngineStatus::kInputMissing;
    if (band.outputLines.size() < size_t(lines)) return EngineStatus::kOutputMissing;
    for (int32_t i = 0; i < lines; ++i) {
        // Goes line by line, so a null output 0 is reported before a null input 1.
        if (band.inputLines[i] == nullptr) return EngineStatus::kInputMissing;
        if (band.outputLines[i] == nullptr) return EngineStatus::kOutputMissing;
    }
    return EngineStatus::kOk;
}

void ClearColumns(const HalftoneContext& context, int32_t row, int32_t from, int32_t to) {
    // Clipping lets a window overhang the row: -3 to 5 clears columns 0 to 4.
    from = std::max(from, 0);
    to = std::min(to, context.Width());
    if (from >= to) return;
    int32_t* columns = context.ErrorColumns(row);
    std::fill(columns + from, columns + to, 0);
}

const uint8_t* ReplicatedInput(HalftoneContext& context, const uint8_t* line, int32_t count) {
    const int32_t times = context.planeReplication;
    if (times == 1) return line;
    const int32_t perPixel = BytesPerPixel(context.params.pixelFormat);
    // With count 1440, repeatCode 1 and times 2, 360 source pixels become 720; the repeatCode
    // factor is not expanded here.
    const int32_t pixels = count / ((context.params.repeatCode + 1) * times);
    // The slot must already hold pixels x times x perPixel bytes.
    uint8_t* out = context.slots[kReplicatedLineSlot].bytes.data();
    for (int32_t i = 0; i < pixels; ++i) {
        for (int32_t copy = 0; copy < times; ++copy) {
            out = std::copy_n(line + i * perPixel, perPixel, out);
        }
    }
    return context.slots[kReplicatedLineSlot].bytes.data();
}

}  // namespace quilset::row_diffusion
