#include "halftone/line_pairs.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>

#include "common/arithmetic.h"

namespace quilset {
namespace {

using CellEngine = EngineStatus (*)(HalftoneContext&, const BandRequest&);

// The engine for the job's resolutions; 2880 x 720 is the only 4 : 1 grid that mode 7 serves.
CellEngine SelectCellEngine(const HalftoneContext& context) {
    if (context.halftoneMode == HalftoneMode::kColorBilevel) return DiffuseLinePairBilevel;
    const int32_t hRes = context.params.hRes;
    const int32_t vRes = context.params.vRes;
    if (hRes == 2 * vRes) return DiffuseLinePair2x1;
    if (hRes == 2880 && vRes == 720) return DiffuseLinePair4x1;
    if (hRes == vRes) return DiffuseLinePair1x1;
    if (2 * hRes == vRes) return DiffuseLinePair1x2;
    return nullptr;
}

// Repeats each input pixel (or tag) planeReplication times into `buffer`, so that the engine sees
// at most two output pixels to an input pixel of its own. A line whose count the repetition does
// not divide has its last output pixels from the last whole input pixel.
const uint8_t* ExpandPlanes(const HalftoneContext& context, const uint8_t* line,
                            std::span<uint8_t> buffer, bool isTag, int32_t count) {
    const int32_t repeats = context.planeReplication;
    if (repeats == 1 || line == nullptr) return line;
    const auto bytes = static_cast<size_t>(isTag ? 1 : BytesPerPixel(context.params.pixelFormat));
    const auto perInput = static_cast<uint32_t>((context.params.repeatCode + 1) * repeats);
    const uint32_t inputs = static_cast<uint32_t>(count) / perInput;
    // What the engine reads: one pixel for each repeatCode + 1 output pixels.
    const size_t needed = std::min<size_t>(
        DivideRoundingUp(static_cast<uint32_t>(count), context.params.repeatCode + 1),
        buffer.size() / bytes);
    size_t written = 0;
    for (uint32_t input = 0; input < inputs && written < needed; ++input) {
        for (int32_t copy = 0; copy < repeats && written < needed; ++copy, ++written) {
            std::memcpy(buffer.data() + written * bytes, line + input * bytes, bytes);
        }
    }
    for (; written < needed; ++written) {
        uint8_t* pixel = buffer.data() + written * bytes;
        if (written == 0) {
            std::fill_n(pixel, bytes, isTag ? HalftoneContext::kFirstTableTag : 0);
        } else {
            std::memcpy(pixel, pixel - bytes, bytes);
        }
    }
    return buffer.data();
}

// The output rows of a one-line call's second line, which nobody reads, fit any row stride.
EngineStatus PrepareScratchRows(HalftoneContext& context, int32_t rowStride) {
    const int64_t needed = int64_t{kInkCount} * std::max(rowStride, 0);
    BufferSlot& slot = context.slots[kScratchRowsSlot];
    if (static_cast<int64_t>(slot.bytes.size()) < needed) {
        const EngineStatus allocated = slot.Allocate(static_cast<size_t>(RoundUp(needed, 4)));
        if (allocated != EngineStatus::kOk) return allocated;
    }
    context.scratchRows = slot.bytes.data();
    return EngineStatus::kOk;
}

// The odd last pixel of a line, with a filler pixel of full ink beside it.
struct TwoPixelCell {
    std::array<std::array<uint8_t, 16>, 2> lines{};
    std::array<std::array<uint8_t, 16>, 2> tags{};
    std::array<uint8_t, 2 * kInkCount> output{};  // row stride 1
};

// Copies the codes of the last pixel from the cell's output. Two-bit rows also get the filler
// pixel's code in the position after the line's end when the byte has room (deliberately: the
// byte then holds both codes of the cell). One-bit rows get the last pixel's bit alone.
void MergeLastPixel(const HalftoneContext& context, const BandRequest& band,
                    std::span<uint8_t* const, 2> output, const TwoPixelCell& cell,
                    int32_t position) {
    const bool bilevel = context.halftoneMode == HalftoneMode::kColorBilevel;
    const int32_t pixelsPerByte = bilevel ? 8 : 4;
    const int32_t byte = position / pixelsPerByte;
    const int32_t within = position % pixelsPerByte;
    if (byte >= band.rowStride) return;
    for (int32_t line = 0; line < 2; ++line) {
        for (int32_t row = 0; row < kInkCount; ++row) {
            const uint8_t codes = cell.output[line * kInkCount + row];
            uint8_t& target = output[line][static_cast<ptrdiff_t>(row) * band.rowStride + byte];
            if (bilevel) {
                const auto bit = static_cast<uint8_t>(0x80 >> within);
                target = static_cast<uint8_t>((target & ~bit) | ((codes & 0x80) >> within));
            } else if (within == 0) {
                target = codes;
            } else {
                target = static_cast<uint8_t>(target | codes >> (2 * within));
            }
        }
    }
}

// What the band routine takes from its caller before any engine runs: the columns, one or two
// lines, and a first pixel within the first output word.
EngineStatus CheckBand(const HalftoneContext& context, const BandRequest& band) {
    if (!FitsWidth(context, band.startColumn, band.count)) return EngineStatus::kTooWide;
    if (band.lines != 1 && band.lines != 2) return EngineStatus::kUnsupported;
    // The engines refuse a first pixel beyond the first output word too, but the last pixel of
    // an odd count is placed here, even when no engine has seen the call's first pixel.
    const int32_t wordPixels = context.halftoneMode == HalftoneMode::kColor ? 16 : 32;
    if (band.firstPixel < 0 || band.firstPixel >= wordPixels) return EngineStatus::kUnsupported;
    return EngineStatus::kOk;
}

// Repeated pixels need their buffers, which set-up step 1 allocates.
bool HoldsReplicationBuffers(const HalftoneContext& context) {
    if (context.planeReplication == 1) return true;
    const auto lineBytes =
        static_cast<size_t>(BytesPerPixel(context.params.pixelFormat)) * context.Width();
    for (int32_t i = 0; i < 2; ++i) {
        const bool tagsMissing =
            context.stateCount == 2 && context.slots[kReplicatedTagsSlot + i].bytes.size() <
                                           static_cast<size_t>(context.Width());
        if (context.slots[kReplicatedLineSlot + i].bytes.size() < lineBytes || tagsMissing) {
            return false;
        }
    }
    return true;
}

// The two lines and two tag rows that the engines screen: repeated where the job repeats
// pixels, the blank line and the common tag row where the call has none of its own.
struct PairInput {
    std::array<const uint8_t*, 2> lines;
    std::array<const uint8_t*, 2> tags;
};

PairInput PrepareInput(HalftoneContext& context, const BandRequest& band) {
    const bool twoLines = band.lines == 2;
    const auto expand = [&](size_t entry, int32_t slot, bool isTag) {
        return ExpandPlanes(context, InputLine(band, entry), context.slots[slot].bytes, isTag,
                            band.count);
    };
    PairInput input{
        .lines = {expand(0, kReplicatedLineSlot, false),
                  twoLines ? expand(1, kReplicatedLineSlot + 1, false) : context.blankLine},
        .tags = {context.tagRow, context.tagRow}};
    if (context.stateCount == 2) {
        input.tags = {expand(2, kReplicatedTagsSlot, true),
                      twoLines ? expand(3, kReplicatedTagsSlot + 1, true) : context.tagRow};
    }
    return input;
}

// The odd last pixel of the band, at column `even`, screened beside a filler pixel and merged
// into the band's output.
EngineStatus ScreenLastPixel(HalftoneContext& context, CellEngine engine, const BandRequest& band,
                             BandRequest pair, const PairInput& input,
                             std::span<uint8_t* const, 2> output, int32_t even) {
    if (context.params.repeatCode > 0) return EngineStatus::kUnsupported;
    const bool single = context.params.singleLine == 1;
    const bool halved = context.params.repeatCode == HalftoneParams::kHalved;
    const size_t pixelBytes = halved ? 8 : 4;
    const size_t tagBytes = halved ? 2 : 1;
    TwoPixelCell cell;
    std::array<const uint8_t*, 4> cellInput{};
    for (size_t line = 0; line < 2; ++line) {
        // A missing line or tag row stays missing, for the engine to refuse.
        if (input.lines[line] != nullptr && !(single && line == 1)) {
            std::memcpy(cell.lines[line].data(), input.lines[line] + even * pixelBytes, pixelBytes);
            std::fill_n(cell.lines[line].data() + pixelBytes, pixelBytes, 0xFF);
            cellInput[line] = cell.lines[line].data();
        }
        if (input.tags[line] != nullptr) {
            std::memcpy(cell.tags[line].data(), input.tags[line] + even * tagBytes, tagBytes);
            std::fill_n(cell.tags[line].data() + tagBytes, tagBytes,
                        HalftoneContext::kFirstTableTag);
            cellInput[2 + line] = cell.tags[line].data();
        }
    }
    if (single) cellInput[1] = cellInput[2];
    const std::array<uint8_t*, 2> cellOutput{cell.output.data(), cell.output.data() + kInkCount};
    pair.inputLines = cellInput;
    pair.outputLines = cellOutput;
    pair.rowStride = 1;
    pair.firstPixel = 0;
    pair.count = 2;
    pair.startColumn = band.startColumn + even;
    const EngineStatus status = engine(context, pair);
    if (status != EngineStatus::kOk) return status;
    MergeLastPixel(context, band, output, cell, even + band.firstPixel);
    return EngineStatus::kOk;
}

}  // namespace

EngineStatus HalftoneLinePairs(HalftoneContext& context, const BandRequest& band) {
    const EngineStatus checked = CheckBand(context, band);
    if (checked != EngineStatus::kOk) return checked;
    if (!HoldsReplicationBuffers(context)) return EngineStatus::kBadBlock;
    const PairInput input = PrepareInput(context, band);
    const bool twoLines = band.lines == 2;
    if (!twoLines) {
        const EngineStatus prepared = PrepareScratchRows(context, band.rowStride);
        if (prepared != EngineStatus::kOk) return prepared;
    }
    const std::array<uint8_t*, 2> output{OutputLine(band, 0),
                                         twoLines ? OutputLine(band, 1) : context.scratchRows};

    const CellEngine engine = SelectCellEngine(context);
    if (engine == nullptr) return EngineStatus::kUnsupported;

    // With one input line for both lines of a pair, the engines read the tags from entry 1.
    const bool single = context.params.singleLine == 1;
    const std::array<const uint8_t*, 4> pairInput{
        input.lines[0], single ? input.tags[0] : input.lines[1], input.tags[0], input.tags[1]};
    BandRequest pair = band;
    pair.inputLines = pairInput;
    pair.outputLines = output;
    pair.lines = 2;
    pair.spare = 0;
    const int32_t even = band.count & ~1;
    if (even != 0) {
        pair.count = even;
        const EngineStatus status = engine(context, pair);
        if (status != EngineStatus::kOk) return status;
    }
    if (even == band.count) return EngineStatus::kOk;
    return ScreenLastPixel(context, engine, band, pair, input, output, even);
}

}  // namespace quilset
