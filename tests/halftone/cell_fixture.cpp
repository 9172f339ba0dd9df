/*
 * Builds a halftone context by hand, without a job setup, and runs small pictures through it. The
 * CellContext constructor sets the parameters first, since the buffer sizes come from them, then
 * fills the colour, threshold, grid and dot tables from the callbacks it is given. ScreenPicture
 * feeds that context pairs of picture lines and gathers the packed ink rows, which Code reads
 * pixel by pixel and Checksum folds into one number. A failed allocation throws, while a failed
 * band is reported in the result's status.
 */
#include "halftone/cell_fixture.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "common/arithmetic.h"
#include "halftone/regrid.h"
#include "halftone/tone_tables.h"

namespace quilset::test {
namespace {

void Allocate(BufferSlot& slot, size_t bytes) {
    if (slot.Allocate(bytes) != EngineStatus::kOk) throw std::bad_alloc();
}

// The node index packs four 5-bit levels, the first in the highest bits: levels 1, 2, 3, 4 give
// 32768 + 2048 + 96 + 4 = 34916. Each node takes 8 bytes, of which the callback supplies seven;
// the eighth is not written here.
void FillTable(BufferSlot& lut, const NodeInks& inks) {
    constexpr size_t kNodes = size_t{1} << 20;
    Allocate(lut, 8 * kNodes);
    for (size_t node = 0; node < kNodes; ++node) {
        const std::array<int32_t, 4> levels{int32_t(node >> 15), int32_t(node >> 10 & 31),
                                            int32_t(node >> 5 & 31), int32_t(node & 31)};
        std::ranges::copy(inks(levels), &lut.bytes[8 * node]);
    }
}

}  // namespace

NodeInks UniformInks(std::array<uint8_t, 7> inks) {
    return [inks](std::array<int32_t, 4> /*levels*/) { return inks; };
}

// The dark and light amounts of a channel add up to its node value v. Up to 127 the light ink
// carries all of it; above that, v = 200 gives dark 145 and light 55.
NodeInks ChannelInks() {
    return [](std::array<int32_t, 4> levels) {
        const auto value = [&](int axis) { return int32_t{kFixedGridNodes[levels[axis]]}; };
        const auto dark = [](int32_t v) { return static_cast<uint8_t>(std::max(0, 2 * v - 255)); };
        const auto light = [](int32_t v) { return static_cast<uint8_t>(std::min(v, 255 - v)); };
        return std::array<uint8_t, 7>{dark(value(0)),
                                      light(value(0)),
                                      dark(value(1)),
                                      light(value(1)),
                                      static_cast<uint8_t>(value(2)),
                                      dark(value(3)),
                                      light(value(3))};
    };
}

// The sizes fill in turn, small and medium up to 1360 each, and large takes the rest, so the three
// always sum to the total. A total of 2000 splits into 1360, 640, 0 and one of 3200 into 1360,
// 1360, 480.
std::array<int32_t, 3> GradedDotSizes(int32_t entry) {
    const int32_t total = std::min(kFullDot, 8 * entry);
    const int32_t large = std::max(0, total - 2720);
    const int32_t medium = std::clamp(total - 1360, 0, 1360);
    return {total - medium - large, medium, large};
}

CellContext::CellContext(const CellJob& job, const NodeInks& inks, const DotSizes& dotSizes)
    : context_(std::make_unique<HalftoneContext>()) {
    HalftoneContext& context = *context_;
    context.params.pixelFormat = PixelFormat::kCmyk;
    context.params.halftoneType = HalftoneType::kCells;
    context.params.hRes = job.hRes;
    context.params.vRes = job.vRes;
    context.params.bitsPerPixel = job.bitsPerPixel;
    context.params.repeatCode = job.repeatCode;
    context.params.singleLine = job.singleLine;
    context.params.width = job.width + 1;
    context.halftoneMode =
        job.bitsPerPixel == 2 ? HalftoneMode::kColor : HalftoneMode::kColorBilevel;
    context.planeReplication = job.planeReplication;
    const int32_t width = context.Width();
    // Halved output consumes two input pixels for each output pixel, so the tag row and the blank
    // line must be twice as long.
    const int32_t perPixel = job.repeatCode == HalftoneParams::kHalved ? 2 : 1;

    BufferSlot& tags = context.slots[kTagRowSlot];
    Allocate(tags, RoundUp(width * perPixel, 4));
    // With this tag everywhere, every pixel looks up the first colour table until a test writes
    // other tags.
    std::ranges::fill(tags.bytes, HalftoneContext::kFirstTableTag);
    context.tagRow = tags.bytes.data();
    BufferSlot& blank = context.slots[kBlankLineSlot];
    Allocate(blank, size_t(width) * perPixel * 4);
    for (size_t i = 0; i < blank.bytes.size(); i += 4) std::fill_n(&blank.bytes[i], 3, 255);
    context.blankLine = blank.bytes.data();
    Allocate(context.slots[kScratchRowsSlot], RoundUp(width * job.bitsPerPixel * 7, 4));
    context.scratchRows = context.slots[kScratchRowsSlot].bytes.data();
    if (context.AllocateCellErrorRows(job.bitsPerPixel == 2 ? kCellLayers : kBilevelCellLayers) !=
        EngineStatus::kOk) {
        throw std::bad_alloc();
    }
    for (int32_t i = 0; i < 2; ++i) {
        Allocate(context.slots[kReplicatedLineSlot + i], 4 * size_t(width));
        Allocate(context.slots[kReplicatedTagsSlot + i], RoundUp(width, 4));
    }

    FillTable(context.slots[kLutASlot], inks);
    context.stateA.inkCount = 8;
    context.stateA.lutData = context.slots[kLutASlot].bytes;
    // Copied only once stateA is complete, so that both states share the ink count and the table
    // until AddSecondTable repoints stateB.
    context.stateB = context.stateA;

    BufferSlot& thresholds = context.slots[kThresholdTableSlot];
    Allocate(thresholds, 1024);
    BuildCellThresholds(job.hRes, job.vRes, thresholds.As<int16_t>().first<256>());
    BufferSlot& grid = context.slots[kGridStepTableSlot];
    Allocate(grid, 512);
    if (BuildGridStepTable(kFixedGridNodes, grid.As<GridStep>().first<256>()) !=
        EngineStatus::kOk) {
        throw std::logic_error("grid");
    }
    BufferSlot& dots = context.slots[kDotTableSlot];
    Allocate(dots, 8192);
    // The sizes start kDotSizeCount entries into the slot; the entries before them are not filled
    // here.
    const std::span<DotSize> sizes = dots.As<DotSize>().subspan(HalftoneContext::kDotSizeCount);
    for (int32_t entry = 0; entry < HalftoneContext::kDotSizeCount; ++entry) {
        const auto [small, medium, large] = dotSizes(entry);
        sizes[entry] = {.t = int16_t(small),
                        .u = int16_t(medium),
                        .c = int16_t(large),
                        .total = int16_t(small + medium + large)};
    }
}

// Only the table pointer changes, as stateB has its ink count from the constructor. The tag row is
// left alone, so the caller has to set the tags that select this table.
void CellContext::AddSecondTable(const NodeInks& inks) {
    FillTable(context_->slots[kLutBSlot], inks);
    context_->stateB.lutData = context_->slots[kLutBSlot].bytes;
    context_->stateCount = 2;
}

Picture FlatPicture(int32_t width, int32_t height, std::array<uint8_t, 4> channels) {
    Picture picture{width, height, std::vector<uint8_t>(4 * size_t(width) * height)};
    for (size_t i = 0; i < picture.pixels.size(); i += 4) {
        std::ranges::copy(channels, &picture.pixels[i]);
    }
    return picture;
}

Picture VariedPicture(int32_t width, int32_t height) {
    Picture picture{width, height, std::vector<uint8_t>(4 * size_t(width) * height)};
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* pixel = picture.Pixel(x, y);
            // The ramp reaches 255 at the last column; the max keeps a picture one pixel wide from
            // dividing by zero.
            pixel[0] = uint8_t(255 * x / std::max(1, width - 1));
            pixel[1] = uint8_t(255 * y / std::max(1, height - 1));
            // The cast wraps at 256, which makes the sharp edges: x + 2y = 36 gives 252 and 37
            // gives 3.
            pixel[2] = uint8_t((x + 2 * y) * 7);
            pixel[3] = uint8_t((x / 5 + y / 3) % 4 == 0 ? 200 : x * y % 64);
        }
    }
    return picture;
}

// Pixels are packed from the high bits down, and bits must divide 8. At 2 bits, pixel 5 lies in
// byte 1 and is shifted down by 8 - 2 * 2 = 4.
uint32_t Screened::Code(int32_t line, int32_t row, int32_t pixel, int32_t bits) const {
    const uint8_t byte = lines[line][size_t(row) * rowStride + size_t(pixel * bits / 8)];
    const int32_t perByte = 8 / bits;
    return (byte >> (8 - bits * (pixel % perByte + 1))) & ((1U << bits) - 1);
}

Screened ScreenPicture(HalftoneContext& context, const Picture& picture, int32_t rowStride) {
    const int32_t count = context.Width() - 1;
    const int32_t bits = context.params.bitsPerPixel;
    Screened screened;
    // The default stride rounds up to whole 32-bit words: 65 pixels at 2 bits are 130 bits, which
    // take 20 bytes.
    screened.rowStride = rowStride != 0 ? rowStride : (count * bits + 31) / 32 * 4;
    screened.lines.assign(size_t(picture.height),
                          std::vector<uint8_t>(7 * size_t(screened.rowStride)));
    // Lines go in pairs, so the last line of an odd height is not screened and its output stays
    // zero.
    for (int32_t line = 0; line + 1 < picture.height; line += 2) {
        const std::array<const uint8_t*, 4> input{
            &picture.pixels[4 * size_t(line) * picture.width],
            &picture.pixels[4 * size_t(line + 1) * picture.width], context.tagRow, context.tagRow};
        const std::array<uint8_t*, 2> output{screened.lines[line].data(),
                                             screened.lines[line + 1].data()};
        const BandRequest band{.inputLines = input,
                               .outputLines = output,
                               .rowStride = screened.rowStride,
                               .count = count,
                               .lineNumber = line};
        const EngineStatus status = HalftoneBand(context, band);
        // Later pairs still run after a failure, but the first bad status is the one kept.
        if (screened.status == EngineStatus::kOk) screened.status = status;
    }
    return screened;
}

// Status and stride are left out of the sum, so a test should check the status separately.
uint64_t Checksum(const Screened& screened) {
    uint64_t hash = 14695981039346656037ULL;
    for (const auto& line : screened.lines) {
        for (const uint8_t byte : line) hash = (hash ^ byte) * 1099511628211ULL;
    }
    return hash;
}

}  // namespace quilset::test
