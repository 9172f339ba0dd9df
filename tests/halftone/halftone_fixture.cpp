/*
 * Builds small in-memory colour states, parameters, block chains and pixel bands, and takes a
 * halftone context through its set-up with them. A state builder fills its table first and calls
 * PointAtTables last, so that the state refers to finished storage. RunSetup then creates a
 * context from such a state and feeds it blocks from a BlockChain, each looked up by the number
 * that the create or the previous step left. Band supplies the pixel rows for a request, and Code
 * and Fnv1a read results back.
 */
#include "halftone/halftone_fixture.h"

#include <algorithm>

namespace quilset::test {

void OwnedState::PointAtTables() {
    // The state refers to the vector's storage, so this must run after the last resize: later
    // growth could move the bytes and leave the state on freed memory.
    state.lutData = lut;
    state.firstHalftoneBlock = kFirstBlock;
    state.dotTableBlock = kDotTable;
}

// Needs a count of at least 2, since the divisor is count - 1. Division truncates but both ends
// are exact: 17 nodes give 0, 15, 31 and so on, 127 at index 8 and 255 at index 16.
std::vector<uint8_t> EvenNodes(int32_t count) {
    std::vector<uint8_t> nodes;
    nodes.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        nodes.push_back(static_cast<uint8_t>(i * 255 / (count - 1)));
    return nodes;
}

std::unique_ptr<OwnedState> GrayState(int32_t classValue, int32_t darkPercent) {
    constexpr int32_t kNodes = 17;
    constexpr int32_t kInks = 6;
    auto owned = std::make_unique<OwnedState>();
    SeparationState& s = owned->state;
    s.inkCount = kInks;
    s.classValue = classValue;
    s.darkPercent = darkPercent;
    // One node on each of the other axes leaves 17 table entries of 6 bytes; entry 1 has its key
    // value, 15, at index 11.
    s.gridCounts = {kNodes, 1, 1, 1};
    const std::vector<uint8_t> nodes = EvenNodes(kNodes);
    std::ranges::copy(nodes, s.nodeLists[0].begin());
    owned->lut.assign(kNodes * kInks, 0);
    for (int32_t i = 0; i < kNodes; ++i) owned->lut[i * kInks + 5] = nodes[i];
    for (int32_t i = 0; i < 256; ++i) s.outputCurve[i] = static_cast<uint8_t>(255 - i);
    owned->PointAtTables();
    return owned;
}

std::unique_ptr<OwnedState> ThreeChannelState() {
    auto owned = std::make_unique<OwnedState>();
    SeparationState& s = owned->state;
    s.inkCount = 4;
    s.gridCounts = {2, 2, 2, 1};
    for (int32_t axis = 0; axis < 3; ++axis) s.nodeLists[axis] = {0, 255};
    for (int32_t a = 0; a < 2; ++a)
        for (int32_t b = 0; b < 2; ++b)
            for (int32_t c = 0; c < 2; ++c) {
                // One full channel gives 85, two give 170 and three 255, so the division is exact
                // at each corner.
                const int32_t mean = (a + b + c) * 255 / 3;
                for (const int32_t value : {a * 255, b * 255, c * 255, mean}) {
                    owned->lut.push_back(static_cast<uint8_t>(value));
                }
            }
    owned->PointAtTables();
    return owned;
}

namespace {

HalftoneParams Params(PixelFormat format, HalftoneType type, int32_t hRes, int32_t vRes,
                      int32_t bits, int32_t width) {
    return {.pixelFormat = format,
            .halftoneType = type,
            .hRes = hRes,
            .vRes = vRes,
            .bitsPerPixel = bits,
            .width = width};
}

}  // namespace

HalftoneParams GrayParams(int32_t hRes, int32_t vRes, int32_t bits, int32_t width) {
    return Params(PixelFormat::kGray, HalftoneType::kGray, hRes, vRes, bits, width);
}

HalftoneParams ColorParams(int32_t hRes, int32_t vRes, int32_t bits, int32_t width) {
    return Params(PixelFormat::kCmyk, HalftoneType::kCells, hRes, vRes, bits, width);
}

// The three-channel engine serves 360 dpi only.
HalftoneParams ThreeChannelParams(int32_t width) {
    return Params(PixelFormat::kCmyk, HalftoneType::kThreeChannel, 360, 360, 2, width);
}

BlockChain BlockChain::Sample(int32_t firstBlock, int32_t dotEntries) {
    using namespace printer_data;
    BlockChain chain;
    // Written first, so a firstBlock equal to one of the numbers below would lose its list to that
    // block.
    chain.blocks[firstBlock] = SampleHalftoneList();
    chain.blocks[kHalftoneNodeBlock] = SampleNodeBlock();
    chain.blocks[kDitherMatrixBlock] = SampleDitherMatrixBlock();
    chain.blocks[kDotTable] = TripletTableBlock(SampleDotSplits(dotEntries));
    return chain;
}

std::unique_ptr<HalftoneContext> CreatedContext(const HalftoneParams& params,
                                                const SeparationState& state, int32_t& firstBlock) {
    const HalftoneStates states{&state, nullptr};
    std::unique_ptr<HalftoneContext> context;
    if (CreateHalftoneContext(&params, &states, 0, firstBlock, context) != EngineStatus::kOk) {
        return nullptr;
    }
    return context;
}

SetupResult RunSetup(const HalftoneParams& params, const SeparationState& a,
                     const BlockChain& chain, const SeparationState* b) {
    SetupResult result;
    const HalftoneStates states{&a, b};
    int32_t next = kNoBlock;
    result.status = CreateHalftoneContext(&params, &states, 0, next, result.context);
    while (result.status == EngineStatus::kOk && next != kNoBlock) {
        // Recorded before the lookup, so with a missing block the last visited number names it.
        result.visited.push_back(next);
        const auto found = chain.blocks.find(next);
        if (found == chain.blocks.end()) {
            result.status = EngineStatus::kBlockMissing;
            break;
        }
        result.status = StepHalftoneSetup(*result.context, found->second, next);
    }
    return result;
}

// Rows are padded to whole 32-bit words: 33 pixels of 2 bits are 66 bits, hence 12 bytes. The
// request refers to this object's own pointer arrays, so the Band must stay in place while the
// request is in use.
Band::Band(int32_t width, int32_t pixelBytes, int32_t rows, int32_t bits, int32_t lines)
    : rowStride((width * bits + 31) / 32 * 4) {
    for (int32_t line = 0; line < 2; ++line) {
        input[line].assign(size_t(width) * pixelBytes, 0);
        tags[line].assign(width, HalftoneContext::kFirstTableTag);
        output[line].assign(size_t(rowStride) * rows, 0);
        inputPointers[line] = input[line].data();
        outputPointers[line] = output[line].data();
    }
    request.inputLines = inputPointers;
    request.outputLines = outputPointers;
    request.rowStride = rowStride;
    request.count = width;
    request.lines = lines;
}

// The pattern restarts on each line and must not be empty, as its size is the divisor. Bytes are
// overwritten in place, which keeps inputPointers valid.
void Band::Fill(std::span<const uint8_t> pixel) {
    for (auto& line : input) {
        for (size_t i = 0; i < line.size(); ++i) line[i] = pixel[i % pixel.size()];
    }
}

// Pixels are packed from the high bit down. With 2 bits, x = 5 starts at bit 10: byte 1, shifted
// right by 4 and masked with 3. A code must lie within one byte, as with 1, 2, 4 or 8 bits.
uint32_t Band::Code(int32_t line, int32_t row, int32_t x, int32_t bits) const {
    const int32_t bit = x * bits;
    const uint8_t byte = output[line][size_t(row) * rowStride + bit / 8];
    return (byte >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

uint64_t Fnv1a(std::span<const uint8_t> bytes) {
    uint64_t hash = 0xcbf29ce484222325;
    // The product wraps modulo 2^64, as unsigned arithmetic does; an empty span returns the
    // starting value.
    for (const uint8_t byte : bytes) hash = (hash ^ byte) * 0x100000001b3;
    return hash;
}

}  // namespace quilset::test
