// The inks of a layer stepped side by side in lanes give what stepping them one by one gives:
// the same dots, the same error rows and the same draws, on every build the processor runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <random>
#include <vector>

#include "halftone/cell_fixture.h"
#include "halftone/cell_screen.h"

namespace quilset::test {
namespace {

using cells::CellEngine;
using cells::CellPath;

struct Engine {
    const char* name;
    CellEngine engine;
    int32_t hRes;
    int32_t vRes;
    int32_t bitsPerPixel;
};

constexpr std::array<Engine, 5> kEngines{{
    {"1x1", CellEngine::k1x1, 720, 720, 2},
    {"1x2", CellEngine::k1x2, 720, 1440, 2},
    {"2x1", CellEngine::k2x1, 1440, 720, 2},
    {"4x1", CellEngine::k4x1, 2880, 720, 2},
    {"bilevel", CellEngine::kBilevel, 720, 720, 1},
}};

// An amount of every weight: none, a trace, light, mid, heavy, full, each often enough that every
// cell class and kernel of every layer turns up.
uint8_t AnyAmount(uint32_t draw) {
    switch (draw % 6) {
    case 0: return 0;
    case 1: return uint8_t(draw >> 8 & 7);
    case 2: return uint8_t(draw >> 8 & 63);
    case 3: return uint8_t(64 + (draw >> 8 & 127));
    case 4: return uint8_t(192 + (draw >> 8 & 63));
    default: return 255;
    }
}

uint32_t Mix(uint32_t value) {
    value ^= value >> 16;
    value *= 0x7feb352dU;
    value ^= value >> 15;
    value *= 0x846ca68bU;
    return value ^ value >> 16;
}

NodeInks RandomInks() {
    return [](std::array<int32_t, 4> levels) {
        const uint32_t node =
            uint32_t(levels[0] << 15 | levels[1] << 10 | levels[2] << 5 | levels[3]);
        std::array<uint8_t, 7> inks{};
        for (uint32_t ink = 0; ink < 7; ++ink) inks[ink] = AnyAmount(Mix(node * 7 + ink));
        return inks;
    };
}

// Dot sizes split at random, up to a full dot.
std::array<int32_t, 3> RandomDotSizes(int32_t entry) {
    const uint32_t draw = Mix(uint32_t(entry) + 1000);
    const int32_t total =
        entry == 510 ? kFullDot : std::min(kFullDot, 8 * entry + int32_t(draw % 64));
    const int32_t large = int32_t(draw >> 8) % (total + 1);
    const int32_t medium = int32_t(draw >> 20) % (total - large + 1);
    return {total - large - medium, medium, large};
}

// Two lines of noise with flat patches that both lines share, so that flat cells (smoothed or
// not, with idle inks or without) and busy cells all occur.
std::array<std::vector<uint8_t>, 2> RandomLines(std::mt19937& random, int32_t width) {
    std::array<std::vector<uint8_t>, 2> lines{std::vector<uint8_t>(4 * size_t(width)),
                                              std::vector<uint8_t>(4 * size_t(width))};
    std::array<uint8_t, 4> patch{};
    for (int32_t x = 0; x < width; ++x) {
        if (x % 16 == 0) {
            for (uint8_t& channel : patch) channel = uint8_t(random() % 250);
        }
        const bool flat = (x / 16) % 2 == 0;
        for (std::vector<uint8_t>& line : lines) {
            for (int32_t k = 0; k < 4; ++k) {
                line[4 * size_t(x) + k] =
                    flat ? uint8_t(patch[k] + random() % 5) : uint8_t(random());
            }
        }
    }
    return lines;
}

// What a call leaves behind.
struct Result {
    EngineStatus status = EngineStatus::kOk;
    std::array<std::vector<uint8_t>, 2> output;
    std::vector<std::vector<int32_t>> rows;
    int32_t lastLineNumber = 0;
    int32_t lastEndColumn = 0;
    int nextDraw = 0;

    bool operator==(const Result&) const = default;
};

// Every ink's row of every layer, margins included, and last the entries that belong to no ink.
std::vector<std::vector<int32_t>> Rows(const HalftoneContext& context) {
    const CellErrorRows rows = context.CellRows();
    const int32_t width = context.Width();
    std::vector<std::vector<int32_t>> all;
    for (int32_t layer = 0; layer < rows.Layers(); ++layer) {
        for (int32_t ink = 0; ink < CellErrorRows::kEntriesPerColumn; ++ink) {
            std::vector<int32_t>& row = all.emplace_back();
            for (int32_t column = -kErrorMargin; column < width + kErrorMargin; ++column) {
                row.push_back(rows.At(ink, layer, column));
            }
        }
    }
    return all;
}

void Restore(HalftoneContext& context, const Result& before) {
    const CellErrorRows rows = context.CellRows();
    for (size_t row = 0; row < before.rows.size(); ++row) {
        const auto ink = static_cast<int32_t>(row % CellErrorRows::kEntriesPerColumn);
        const auto layer = static_cast<int32_t>(row / CellErrorRows::kEntriesPerColumn);
        for (size_t entry = 0; entry < before.rows[row].size(); ++entry) {
            rows.At(ink, layer, static_cast<int32_t>(entry) - kErrorMargin) =
                before.rows[row][entry];
        }
    }
    context.lastLineNumber = before.lastLineNumber;
    context.lastEndColumn = before.lastEndColumn;
}

struct Call {
    int32_t startColumn;
    int32_t count;
    int32_t firstPixel;
    int32_t lineNumber;
    bool shortRows = false;  // rows a byte too short for the call's codes: the last word is cut
};

// Input pixels per output pixel, in eighths.
int32_t InputEighths(int32_t repeatCode) {
    return repeatCode == HalftoneParams::kHalved ? 16 : 8 / (repeatCode + 1);
}

Result Screen(HalftoneContext& context, CellPath path, CellEngine engine, const Call& call,
              const std::array<std::vector<uint8_t>, 2>& input, unsigned seed) {
    Result result;
    const int32_t bits = context.params.bitsPerPixel;
    const int32_t rowStride = call.shortRows ? (call.firstPixel + call.count) * bits / 8 - 1
                                             : 4 * ((call.firstPixel + call.count) / 8 + 2);
    for (auto& line : result.output) line.assign(7 * size_t(rowStride), 0xA5);
    const size_t firstInput =
        size_t(call.startColumn) * size_t(InputEighths(context.params.repeatCode)) / 8;
    const std::array<const uint8_t*, 4> lines{input[0].data() + 4 * firstInput,
                                              input[1].data() + 4 * firstInput, context.tagRow,
                                              context.tagRow};
    const std::array<uint8_t*, 2> output{result.output[0].data(), result.output[1].data()};
    const BandRequest pair{.inputLines = lines,
                           .outputLines = output,
                           .rowStride = rowStride,
                           .firstPixel = call.firstPixel,
                           .count = call.count,
                           .startColumn = call.startColumn,
                           .lineNumber = call.lineNumber};
    std::srand(seed);
    result.status = cells::DiffuseLinePairOn(path, engine, context, pair);
    result.nextDraw = std::rand();
    result.rows = Rows(context);
    result.lastLineNumber = context.lastLineNumber;
    result.lastEndColumn = context.lastEndColumn;
    return result;
}

TEST(CellLanes, GiveWhatTheStepsGive) {
    constexpr int32_t kWidth = 200;
    std::vector<CellPath> paths{CellPath::kLanes};
    if (__builtin_cpu_supports("avx2")) paths.push_back(CellPath::kLanesAvx2);
    // Whole lines, short and odd stretches, first pixels inside the word, rows too short for the
    // last word, line numbers that keep, cut and restart the rows.
    const std::vector<Call> calls{
        {0, 200, 0, 0},   {0, 200, 0, 2},        {0, 64, 3, 4},         {64, 136, 0, 4},
        {10, 2, 15, 6},   {0, 200, 0, 8},        {100, 98, 7, 8},       {0, 200, 0, 15},
        {0, 34, 31, 16},  {0, 200, 0, 18},       {0, 192, 0, 20, true}, {2, 196, 1, 22},
        {0, 200, 0, 100}, {6, 58, 6, 102, true},
    };
    for (const Engine& engine : kEngines) {
        for (const int32_t repeatCode : {0, 1, 3, HalftoneParams::kHalved}) {
            SCOPED_TRACE(testing::Message() << engine.name << ", repeat code " << repeatCode);
            CellContext context({.hRes = engine.hRes,
                                 .vRes = engine.vRes,
                                 .bitsPerPixel = engine.bitsPerPixel,
                                 .repeatCode = repeatCode,
                                 .width = kWidth},
                                RandomInks(), RandomDotSizes);
            std::mt19937 random(5);
            const int32_t inputWidth = kWidth * InputEighths(repeatCode) / 8 + 1;
            for (const Call& call : calls) {
                if (engine.bitsPerPixel == 2 && call.firstPixel >= 16) continue;
                SCOPED_TRACE(testing::Message() << "line " << call.lineNumber << " from "
                                                << call.startColumn << ", " << call.count);
                const std::array<std::vector<uint8_t>, 2> input = RandomLines(random, inputWidth);
                const auto seed = static_cast<unsigned>(random());
                // Error of any size reaches the call, so that every threshold and raise is tested.
                // The entries that belong to no ink stay 0 on every path.
                Result before;
                before.rows = Rows(*context);
                for (size_t row = 0; row < before.rows.size(); ++row) {
                    if (row % CellErrorRows::kEntriesPerColumn == kInkCount) {
                        ASSERT_TRUE(std::ranges::all_of(before.rows[row],
                                                        [](int32_t e) { return e == 0; }));
                        continue;
                    }
                    for (int32_t& entry : before.rows[row]) {
                        entry += int32_t(random() % 8001) - 4000;
                    }
                }
                before.lastLineNumber = context->lastLineNumber;
                before.lastEndColumn = context->lastEndColumn;
                Restore(*context, before);
                const Result steps =
                    Screen(*context, CellPath::kSteps, engine.engine, call, input, seed);
                ASSERT_EQ(steps.status, EngineStatus::kOk);
                for (const CellPath path : paths) {
                    SCOPED_TRACE(path == CellPath::kLanes ? "lanes" : "lanes, AVX2");
                    Restore(*context, before);
                    const Result lanes = Screen(*context, path, engine.engine, call, input, seed);
                    ASSERT_EQ(lanes.output, steps.output);
                    ASSERT_EQ(lanes.rows, steps.rows);
                    ASSERT_EQ(lanes.nextDraw, steps.nextDraw);
                    ASSERT_TRUE(lanes == steps);
                }
            }
        }
    }
}

}  // namespace
}  // namespace quilset::test
