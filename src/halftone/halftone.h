// Halftoning: rows of 8-bit samples become 2-bit or 1-bit dot codes by error diffusion.
//
// A job creates one context, completes it with a chain of set-up steps (one numbered data block
// each, every step naming the next block, -1 ending the chain), screens each pair of lines with
// HalftoneBand and destroys the context:
//
//     const HalftoneStates states{&state, nullptr};
//     int32_t next = kNoBlock;
//     std::unique_ptr<HalftoneContext> context;
//     status = CreateHalftoneContext(&params, &states, 0, next, context);
//     while (status == EngineStatus::kOk && next != kNoBlock)
//         status = StepHalftoneSetup(*context, LoadDataBlock(next), next);
//     ... HalftoneBand(*context, band) for each pair of lines ...
//     status = DestroyHalftoneContext(context);
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "common/bytes.h"
#include "common/halftone_params.h"
#include "common/separation_state.h"
#include "common/status.h"
#include "halftone/halftone_context.h"

namespace quilset {

// The colour states of a job: a second one is optional, and its pixels are chosen by tag bytes.
struct HalftoneStates {
    const SeparationState* a = nullptr;
    const SeparationState* b = nullptr;
};

// One band call: up to two lines in, their ink rows out.
struct BandRequest {
    // Line 0, line 1, and in the colour modes the tag rows of the two lines (null for none).
    // Pixels of BytesPerPixel(pixelFormat) bytes.
    std::span<const uint8_t* const> inputLines;
    // One pointer a line, at its first ink row; the ink rows follow rowStride bytes apart.
    std::span<uint8_t* const> outputLines;
    int32_t rowStride = 0;
    int32_t firstPixel = 0;  // codes that come before the first one produced in each row
    int32_t count = 0;       // pixels to produce
    int32_t startColumn = 0;
    int32_t lines = 2;  // 1 or 2
    int32_t lineNumber = 0;
    int32_t spare = 0;
    int32_t flag = 0;
};

// Entry `index` of a call's input or output lines, or null where the call has none.
inline const uint8_t* InputLine(const BandRequest& band, size_t index) {
    return index < band.inputLines.size() ? band.inputLines[index] : nullptr;
}
inline uint8_t* OutputLine(const BandRequest& band, size_t index) {
    return index < band.outputLines.size() ? band.outputLines[index] : nullptr;
}

// Bytes an input pixel has in a pixel format.
int32_t BytesPerPixel(PixelFormat format);

// The copies of `params` and of the states are the context's own, so neither need outlive the
// call (the states' tables must outlive the context). firstBlock names the first set-up block.
EngineStatus CreateHalftoneContext(const HalftoneParams* params, const HalftoneStates* states,
                                   int32_t flag, int32_t& firstBlock,
                                   std::unique_ptr<HalftoneContext>& context);

// Consumes one data block and names the next, kNoBlock when the set-up is complete.
EngineStatus StepHalftoneSetup(HalftoneContext& context, ByteSpan block, int32_t& nextBlock);

// Screens one or two lines. A failure leaves the context usable.
EngineStatus HalftoneBand(HalftoneContext& context, const BandRequest& band);

// Releases the context and everything it holds; `context` is empty afterwards.
EngineStatus DestroyHalftoneContext(std::unique_ptr<HalftoneContext>& context);

}  // namespace quilset
