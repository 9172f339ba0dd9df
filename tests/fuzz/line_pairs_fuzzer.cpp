// The band calls of the colour modes, in every form a caller can give them. The first bytes of an
// input choose the engine, the repeat code, repeated planes, one input line or two, one colour
// table or two, and up to three calls' counts, columns, first pixels, row strides, line counts and
// line numbers; the rest fills the pixels and tags.
// Every line and row is exactly as long as the call form asks, so a read or write past what the
// caller gave is caught.

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "halftone/cell_fixture.h"
#include "halftone/halftone.h"

namespace quilset::fuzz {
namespace {

using namespace test;

constexpr int32_t kWidth = 40;  // as the params give it
constexpr std::array<int32_t, 4> kRepeatCodes{0, 1, 3, HalftoneParams::kHalved};

struct Engine {
    int32_t hRes;
    int32_t vRes;
    int32_t bits;
};

constexpr std::array<Engine, 6> kEngines{
    {{720, 720, 2}, {720, 1440, 2}, {1440, 720, 2}, {2880, 720, 2}, {720, 720, 1}, {1440, 360, 2}}};

// One context an engine, made once; its tag row and blank line fit a halved raster.
HalftoneContext& ContextFor(size_t engine) {
    static std::array<std::unique_ptr<CellContext>, kEngines.size()> contexts;
    if (!contexts[engine]) {
        const Engine& e = kEngines[engine];
        contexts[engine] =
            std::make_unique<CellContext>(CellJob{.hRes = e.hRes,
                                                  .vRes = e.vRes,
                                                  .bitsPerPixel = e.bits,
                                                  .repeatCode = HalftoneParams::kHalved,
                                                  .width = kWidth});
    }
    return **contexts[engine];
}

class Reader {
public:
    explicit Reader(ByteSpan input) : input_(input) {}
    int32_t Next(int32_t below) {
        const uint8_t byte = at_ < input_.size() ? input_[at_++] : 0;
        return byte % below;
    }
    uint8_t Byte() { return at_ < input_.size() ? input_[at_++] : 0; }

private:
    ByteSpan input_;
    size_t at_ = 0;
};

}  // namespace

void Run(ByteSpan input) {
    Reader reader(input);
    HalftoneContext& context = ContextFor(size_t(reader.Next(kEngines.size())));
    context.params.repeatCode = kRepeatCodes[size_t(reader.Next(4))];
    context.params.singleLine = reader.Next(2);
    // A horizontal factor of 8 reaches the engines as repeat code 3 with repeated planes.
    context.planeReplication = context.params.repeatCode == 3 ? 1 + reader.Next(2) : 1;
    context.stateCount = 1 + reader.Next(2);
    context.lastLineNumber = 0;
    context.lastEndColumn = 0;
    const int32_t calls = 1 + reader.Next(3);
    for (int32_t call = 0; call < calls; ++call) {
        const int32_t startColumn = reader.Next(kWidth + 2) - 1;
        const int32_t count = reader.Next(kWidth + 3) - 1;
        const int32_t lines = reader.Next(4);
        const int32_t rowStride = reader.Next(16);
        BandRequest band{.rowStride = rowStride,
                         .firstPixel = reader.Next(34) - 1,
                         .count = count,
                         .startColumn = startColumn,
                         .lines = lines,
                         .lineNumber = reader.Next(40) - 1};

        // What the call form asks of the caller: the pixels that the count and the repeat code
        // cover, and a row stride's bytes for each of the seven rows.
        const int32_t repeat = context.params.repeatCode;
        const int32_t wanted = std::max(count, 0);
        const int32_t pixels = repeat == HalftoneParams::kHalved ? 2 * wanted
                               : context.planeReplication == 2   ? wanted / 8
                                                                 : (wanted + repeat) / (repeat + 1);
        std::array<std::vector<uint8_t>, 2> lineBytes;
        std::array<std::vector<uint8_t>, 2> tagBytes;
        for (size_t line = 0; line < 2; ++line) {
            lineBytes[line].resize(4 * size_t(pixels));
            for (uint8_t& byte : lineBytes[line]) byte = reader.Byte();
            tagBytes[line].resize(size_t(pixels));
            for (uint8_t& tag : tagBytes[line]) tag = reader.Next(2) == 0 ? 85 : 0;
        }
        std::array<std::vector<uint8_t>, 2> output;
        for (auto& line : output) line.assign(7 * size_t(rowStride), 0);
        const std::array<const uint8_t*, 4> inputLines{lineBytes[0].data(), lineBytes[1].data(),
                                                       tagBytes[0].data(), tagBytes[1].data()};
        const std::array<uint8_t*, 2> outputLines{output[0].data(), output[1].data()};
        band.inputLines = inputLines;
        band.outputLines = std::span(outputLines).first(lines == 1 ? 1 : 2);
        static_cast<void>(HalftoneBand(context, band));
    }
}

std::vector<test::Bytes> Seeds() {
    std::vector<test::Bytes> seeds;
    for (uint8_t engine = 0; engine < uint8_t{kEngines.size()}; ++engine) {
        for (uint8_t repeat = 0; repeat < 4; ++repeat) {
            // A whole line at column 0, two lines, first pixel 0, a wide enough stride.
            test::Bytes seed{engine, repeat, 0};
            if (kRepeatCodes[repeat] == 3) seed.push_back(0);  // planes not repeated
            seed.insert(seed.end(), {0, 1, 1, kWidth + 1, 2, 15, 1, 3});
            seed.resize(seed.size() + 4 * 2 * 2 * kWidth, 0x80);
            seeds.push_back(seed);
        }
    }
    return seeds;
}

}  // namespace quilset::fuzz
