// The cell engines against plain Floyd-Steinberg over the same 21 planes: the counter
// "vsFloydSteinberg" is the engine's speed as a share of the reference's, both measured here.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "halftone/cell_screen.h"
#include "halftone/halftone.h"
#include "printer_data/halftone_blocks.h"
#include "printer_data/sample_blocks.h"
#include "setup/workspace.h"

namespace quilset {
namespace {

constexpr int32_t kWidth = 4032;  // a raster of 1001 pixels at a horizontal factor of 4
constexpr int32_t kLines = 64;
constexpr int32_t kNodes = 17;

// A colour table of seven inks, each driven by one channel.
struct ColorTable {
    ColorTable() {
        state.inkCount = 8;
        for (int32_t axis = 0; axis < 4; ++axis) {
            state.gridCounts[axis] = kNodes;
            for (int32_t node = 0; node < kNodes; ++node) {
                // Without the min, the last node, 16 * 16 = 256, would wrap to 0 in a byte.
                state.nodeLists[axis][node] = uint8_t(std::min(255, node * 16));
            }
        }
        // Eight bytes for each of the 17^4 = 83521 nodes, 668168 bytes in all. The last channel
        // runs fastest: node (a, b, c, d) starts at (((a * 17 + b) * 17 + c) * 17 + d) * 8, so (0,
        // 0, 1, 2) starts at byte 152.
        lut.resize(size_t(kNodes) * kNodes * kNodes * kNodes * 8);
        size_t at = 0;
        for (int32_t a = 0; a < kNodes; ++a) {
            for (int32_t b = 0; b < kNodes; ++b) {
                for (int32_t c = 0; c < kNodes; ++c) {
                    for (int32_t d = 0; d < kNodes; ++d) {
                        const std::array<int32_t, 4> v{a * 16, b * 16, c * 16, d * 16};
                        // The dark ink stays at 0 up to the middle and then climbs twice as fast
                        // as its channel: 112 gives 0, 192 gives 129, 256 gives 255.
                        const auto dark = [](int32_t x) { return std::clamp(2 * x - 255, 0, 255); };
                        // The light ink rises to the middle and falls away again: 64 gives 64, 128
                        // gives 127, 192 gives 63. At 256 it is -1, which the clamp below turns
                        // into 0; a bare cast to a byte would make it 255, full ink.
                        const auto light = [](int32_t x) { return std::min(x, 255 - x); };
                        for (const int32_t ink :
                             {dark(v[0]), light(v[0]), dark(v[1]), light(v[1]), std::min(v[2], 255),
                              dark(v[3]), light(v[3]), 0}) {
                            lut[at++] = uint8_t(std::clamp(ink, 0, 255));
                        }
                    }
                }
            }
        }
        state.lutData = lut;
        // These are block numbers, not data: the loop in SetUp builds the block when the set-up
        // asks for its number.
        state.firstHalftoneBlock = printer_data::kColorHalftoneList;
        state.dotTableBlock = printer_data::kColorDotTable;
    }

    std::vector<uint8_t> lut;
    SeparationState state;
};

// Makes a context and feeds it its blocks. Gives null when the creation or a step is refused,
// which the caller has to test.
std::unique_ptr<HalftoneContext> SetUp(int32_t hRes, int32_t vRes, int32_t bits) {
    using namespace printer_data;
    // Static, so that the table is filled once and the pointer to its state outlasts every context
    // made here.
    static const ColorTable table;
    const HalftoneParams params{.pixelFormat = PixelFormat::kCmyk,
                                .halftoneType = HalftoneType::kCells,
                                .hRes = hRes,
                                .vRes = vRes,
                                .bitsPerPixel = bits,
                                .width = kWidth};
    const HalftoneStates states{&table.state, nullptr};
    std::unique_ptr<HalftoneContext> context;
    int32_t next = kNoBlock;
    if (CreateHalftoneContext(&params, &states, 0, next, context) != EngineStatus::kOk) return {};
    // All four matrix entries name the same block, so each request for it is answered with the
    // same 64 by 64 matrix.
    const int list[] = {kHalftoneNodeBlock, kDitherMatrixBlock, kDitherMatrixBlock,
                        kDitherMatrixBlock, kDitherMatrixBlock};
    // `next` names the block wanted now; each step takes that block and replaces `next` with the
    // following request, until kNoBlock. A number that matches no test leaves the block empty, and
    // the step's status then decides.
    while (next != kNoBlock) {
        Bytes block;
        if (next == kColorHalftoneList) block = BlockNumberListBlock(list);
        if (next == kHalftoneNodeBlock) block = NodePositionsBlock(SampleNodePositions());
        if (next == kDitherMatrixBlock) block = DitherMatrixBlock(64, 64, DispersedMatrix(6));
        if (next == kColorDotTable) block = TripletTableBlock(SampleDotSplits(512));
        if (StepHalftoneSetup(*context, block, next) != EngineStatus::kOk) return {};
    }
    return context;
}

// Screens the ramp pair by pair through `screen` and gives the speed as a share of the
// reference's. The pairs name the context's tag row for their last two lines where they go
// straight to an engine, which reads them; the band routine fills them in itself.
template <typename Screen>
void TimeLinePairs(benchmark::State& state, int32_t hRes, int32_t vRes, int32_t bits,
                   bool straightToEngine, Screen screen) {
    // Static, since the benchmark library may call this function several times with growing
    // iteration counts. The picture and the reference are made once for each type of `screen`, so
    // the path benchmarks share one reference and the band benchmarks another.
    static const std::vector<uint8_t> picture = bench::RampPicture(kWidth, kLines);
    static const double reference = bench::FloydSteinbergSeconds(picture, kWidth, kLines);
    const std::unique_ptr<HalftoneContext> context = SetUp(hRes, vRes, bits);
    if (!context) {
        state.SkipWithError("set-up failed");
        return;
    }
    const uint8_t* const tags = straightToEngine ? context->tagRow : nullptr;
    // Rows are padded to whole 32-bit words: 4032 pixels take 1008 bytes at 2 bits and 504 at 1
    // bit.
    const int32_t rowStride = (kWidth * bits + 31) / 32 * 4;
    // One buffer for each line of a pair, with room for seven planes of one row. Every pair is
    // given the same two buffers.
    std::array<std::vector<uint8_t>, 2> output{std::vector<uint8_t>(7 * size_t(rowStride)),
                                               std::vector<uint8_t>(7 * size_t(rowStride))};
    const std::array<uint8_t*, 2> outputLines{output[0].data(), output[1].data()};
    // Each call starts from the same std::rand sequence, so code that draws from it repeats its
    // choices.
    std::srand(1);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        // One pass is 32 pairs. kLines has to stay even, because the last pair also takes line +
        // 1. The context is not rebuilt between passes, so whatever state it keeps runs on from
        // the last pair of one pass to the first of the next.
        for (int32_t line = 0; line < kLines; line += 2) {
            const std::array<const uint8_t*, 4> input{&picture[4 * size_t(line) * kWidth],
                                                      &picture[4 * size_t(line + 1) * kWidth], tags,
                                                      tags};
            const BandRequest pair{.inputLines = input,
                                   .outputLines = outputLines,
                                   .rowStride = rowStride,
                                   .count = kWidth,
                                   .lineNumber = line};
            if (screen(*context, pair) != EngineStatus::kOk) {
                state.SkipWithError("screening failed");
                return;
            }
        }
        benchmark::DoNotOptimize(output[0].data());
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The reference is for one pass, so it is scaled by the number of passes: a reference of 0.010
    // s and 50 passes in 0.25 s give 2.0, twice the reference's speed.
    state.counters["vsFloydSteinberg"] = reference * double(state.iterations()) / seconds;
}

// The engines' paths side by side: the steps one ink at a time, and the lanes built for the
// baseline processor and for AVX2; each pair goes straight to the engine.
void CellPathOf(benchmark::State& state, cells::CellEngine engine, cells::CellPath path,
                int32_t hRes, int32_t vRes, int32_t bits) {
    // Tested before the engine is called, since an AVX2 instruction on a processor without it
    // would end the process, and the benchmarks still to come with it.
    if (path == cells::CellPath::kLanesAvx2 && !__builtin_cpu_supports("avx2")) {
        state.SkipWithError("no AVX2");
        return;
    }
    // The engine is named outright, while hRes, vRes and bits only shape the context, so a
    // registration has to give values that belong together, such as k2x1 with 1440 by 720.
    TimeLinePairs(state, hRes, vRes, bits, true,
                  [&](HalftoneContext& context, const BandRequest& pair) {
                      return cells::DiffuseLinePairOn(path, engine, context, pair);
                  });
}

// Each engine as a job reaches it, through the band routine.
void CellEngine(benchmark::State& state, int32_t hRes, int32_t vRes, int32_t bits) {
    // No engine is named on this route: the resolutions and the bit depth are all that tell one
    // registration from another.
    TimeLinePairs(state, hRes, vRes, bits, false, HalftoneBand);
}

// The labels give the horizontal by the vertical resolution in units of 720, so 2880 by 720 is
// 4x1.
BENCHMARK_CAPTURE(CellEngine, 1x1, 720, 720, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CellEngine, 1x2, 720, 1440, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CellEngine, 2x1, 1440, 720, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CellEngine, 4x1, 2880, 720, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CellEngine, bilevel, 720, 720, 1)->Unit(benchmark::kMillisecond);

using cells::CellEngine::k1x1;
using cells::CellEngine::k1x2;
using cells::CellEngine::k2x1;
using cells::CellEngine::k4x1;
using cells::CellEngine::kBilevel;
using cells::CellPath::kLanes;
using cells::CellPath::kLanesAvx2;
using cells::CellPath::kSteps;
BENCHMARK_CAPTURE(CellPathOf, 1x1 steps, k1x1, kSteps, 720, 720, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CellPathOf, 1x1 lanes, k1x1, kLanes, 720, 720, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CellPathOf, 1x1 lanes AVX2, k1x1, kLanesAvx2, 720, 720, 2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CellPathOf, 1x2 steps, k1x2, kSteps, 720, 1440, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CellPathOf, 1x2 lanes, k1x2, kLanes, 720, 1440, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CellPathOf, 1x2 lanes AVX2, k1x2, kLanesAvx2, 720, 1440, 2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CellPathOf, 2x1 steps, k2x1, kSteps, 1440, 720, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CellPathOf, 2x1 lanes, k2x1, kLanes, 1440, 720, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CellPathOf, 2x1 lanes AVX2, k2x1, kLanesAvx2, 1440, 720, 2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CellPathOf, 4x1 steps, k4x1, kSteps, 2880, 720, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CellPathOf, 4x1 lanes, k4x1, kLanes, 2880, 720, 2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CellPathOf, 4x1 lanes AVX2, k4x1, kLanesAvx2, 2880, 720, 2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CellPathOf, bilevel steps, kBilevel, kSteps, 720, 720, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CellPathOf, bilevel lanes, kBilevel, kLanes, 720, 720, 1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CellPathOf, bilevel lanes AVX2, kBilevel, kLanesAvx2, 720, 720, 1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quilset

// Supplies main; running with --benchmark_filter=CellPathOf leaves only the comparison of paths.
BENCHMARK_MAIN();
