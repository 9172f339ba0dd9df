#include "halftone/cell_steps.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdlib>
#include <numeric>
#include <random>

namespace quilset::cells {
namespace {

constexpr int32_t kColumn = 40;  // of the cell, in a row of 80 entries
constexpr int32_t kUnitThreshold = 300;

struct Trial {
    LayerState state;
    std::array<int32_t, 80> row{};
    CellValues amounts;
    StepDraw draw;
    uint32_t previousDots = 0;
};

// A step reads and writes its ink's row inside the interleaved rows of a layer, every
// kEntriesPerColumn-th entry; the other inks' entries around it must stay as they are.
constexpr int32_t kStride = CellErrorRows::kEntriesPerColumn;
constexpr int32_t kLane = 5;

template <typename Engine, int kLayer>
uint32_t RunStepWith(Trial& trial, const int16_t* thresholds) {
    std::array<int32_t, 80 * kStride> interleaved{};
    for (size_t entry = 0; entry < interleaved.size(); ++entry) {
        interleaved[entry] = entry % kStride == kLane ? trial.row[entry / kStride]
                                                      : static_cast<int32_t>(entry) * 7919;
    }
    const uint32_t dots =
        Engine::template Step<kLayer>(trial.state, interleaved.data() + kStride * kColumn + kLane,
                                      trial.amounts, trial.draw, thresholds, trial.previousDots);
    for (size_t entry = 0; entry < interleaved.size(); ++entry) {
        if (entry % kStride == kLane) {
            trial.row[entry / kStride] = interleaved[entry];
        } else {
            EXPECT_EQ(interleaved[entry], static_cast<int32_t>(entry) * 7919) << entry;
        }
    }
    return dots;
}

// The step with every threshold at kUnitThreshold.
template <typename Engine, int kLayer>
uint32_t RunStep(Trial& trial) {
    std::array<int16_t, 256> thresholds{};
    thresholds.fill(kUnitThreshold);
    return RunStepWith<Engine, kLayer>(trial, thresholds.data());
}

Trial RandomTrial(std::mt19937& random, uint32_t registerStart) {
    Trial trial;
    const auto between = [&](int32_t low, int32_t high) {
        return std::uniform_int_distribution<int32_t>(low, high)(random);
    };
    for (int32_t& entry : trial.row) entry = between(-3000, 3000);
    trial.row[kColumn - 2] = trial.row[kColumn - 1] = 0;  // finished by the step
    trial.state = {.activity = registerStart,
                   .history = static_cast<uint32_t>(random()),
                   .pending0 = between(-2000, 2000),
                   .pending1 = between(-2000, 2000),
                   .pending2 = between(-2000, 2000),
                   .carryTop = between(-2000, 2000),
                   .carryBottom = between(-2000, 2000)};
    // Cell sums of every class: small amounts often, full pixels now and then.
    const int32_t top = std::array{20, 100, 300, 1100, 4080}[between(0, 4)];
    trial.amounts = {between(0, top), between(0, top), between(0, top), between(0, top)};
    if (between(0, 15) == 0) trial.amounts = {kFullDot, kFullDot, kFullDot, kFullDot};
    const auto e = static_cast<uint8_t>(between(0, 31));
    trial.draw = {.e = e, .thresholdRaise = static_cast<int16_t>((e + 6) * 32)};
    trial.previousDots = static_cast<uint32_t>(between(0, 15));
    return trial;
}

// All the error a layer holds, but that of the row at t and t + 1, which the cell reads.
int64_t HeldError(const Trial& trial) {
    int64_t held = std::accumulate(trial.row.begin(), trial.row.end(), int64_t{0});
    held -= trial.row[kColumn] + trial.row[kColumn + 1];
    const LayerState& s = trial.state;
    return held + s.pending0 + s.pending1 + s.pending2 + s.carryTop + s.carryBottom;
}

uint32_t Sum(CellValues v) { return static_cast<uint32_t>(v.a + v.b + v.c + v.d); }

// Every step hands on the whole error that reaches it (the error of the row at t and t+1, the
// carries and the cell's amounts, less a full dot for each dot), up to the rounding of the
// shifts. A single wrong weight breaks this by hundreds.
template <typename Engine, int kLayer>
void ExpectErrorConserved(uint32_t skipFrom = 1, uint32_t skipTo = 0) {
    SCOPED_TRACE(kLayer);
    std::mt19937 random(kLayer);
    for (int trialNumber = 0; trialNumber < 20000; ++trialNumber) {
        Trial trial = RandomTrial(random, Engine::kRegisterStart);
        const int64_t before =
            HeldError(trial) + trial.row[kColumn] + trial.row[kColumn + 1] + Sum(trial.amounts);
        const uint32_t dots = RunStep<Engine, kLayer>(trial);
        const uint32_t m = Sum(trial.amounts);
        if (dots != 0 && m >= skipFrom && m <= skipTo) continue;  // deliberately not whole
        const int64_t after = HeldError(trial) + int64_t{kFullDot} * std::popcount(dots);
        ASSERT_LE(std::abs(after - before), 40) << "trial " << trialNumber << " m " << m << " e "
                                                << int{trial.draw.e} << " dots " << dots;
    }
}

TEST(CellSteps, HandOnTheWholeError) {
    {
        SCOPED_TRACE("1x1");
        // Sparse cells up to 576 spread 18/16 of their error in layers 1 and 2.
        ExpectErrorConserved<DiffuseCell1x1, 1>(385, 576);
        ExpectErrorConserved<DiffuseCell1x1, 2>(385, 576);
        ExpectErrorConserved<DiffuseCell1x1, 3>();
    }
    {
        SCOPED_TRACE("1x2");
        ExpectErrorConserved<DiffuseCell1x2, 1>();
        ExpectErrorConserved<DiffuseCell1x2, 2>();
        ExpectErrorConserved<DiffuseCell1x2, 3>();
    }
    {
        SCOPED_TRACE("2x1");
        ExpectErrorConserved<DiffuseCell2x1, 1>();
        ExpectErrorConserved<DiffuseCell2x1, 2>();
        ExpectErrorConserved<DiffuseCell2x1, 3>();
    }
    {
        SCOPED_TRACE("4x1");
        // Light cells between 448 and 704 keep back 1/64 of their error.
        ExpectErrorConserved<DiffuseCell4x1, 1>(449, 704);
        ExpectErrorConserved<DiffuseCell4x1, 2>(449, 704);
        ExpectErrorConserved<DiffuseCell4x1, 3>(449, 704);
    }
    {
        SCOPED_TRACE("bilevel");
        ExpectErrorConserved<DiffuseCellBilevel, 1>();
    }
}

// Pins every layer step of every engine: random cells of every class, with random histories,
// draws and dots of the layer before, and thresholds that change with the cell sum. Each step's
// dots, its layer's state and the whole row go into one sum, so that a change to any class
// bound, kernel, mask, forced dot, pretest or spread shows here.
template <typename Engine, int kLayer>
uint64_t StepsChecksum() {
    std::array<int16_t, 256> thresholds{};
    for (size_t step = 0; step < thresholds.size(); ++step) {
        thresholds[step] = static_cast<int16_t>(100 + (step * 37) % 900);
    }
    std::mt19937 random(7 + kLayer);
    uint64_t hash = 0xcbf29ce484222325;
    const auto fold = [&](uint32_t value) { hash = (hash ^ value) * 0x100000001b3; };
    for (int trialNumber = 0; trialNumber < 20000; ++trialNumber) {
        Trial trial = RandomTrial(random, Engine::kRegisterStart);
        fold(RunStepWith<Engine, kLayer>(trial, thresholds.data()));
        const LayerState& s = trial.state;
        for (const int32_t value : {s.pending0, s.pending1, s.pending2, s.carryTop, s.carryBottom})
            fold(static_cast<uint32_t>(value));
        fold(s.activity);
        fold(s.history);
        for (const int32_t entry : trial.row) fold(static_cast<uint32_t>(entry));
    }
    return hash;
}

TEST(CellSteps, StepsArePinned) {
    const struct {
        const char* name;
        uint64_t (*checksum)();
        uint64_t expected;
    } cases[] = {
        {"1x1 layer 1", StepsChecksum<DiffuseCell1x1, 1>, 7217179989131674731ULL},
        {"1x1 layer 2", StepsChecksum<DiffuseCell1x1, 2>, 5533301483220847938ULL},
        {"1x1 layer 3", StepsChecksum<DiffuseCell1x1, 3>, 10039855717215191478ULL},
        {"1x2 layer 1", StepsChecksum<DiffuseCell1x2, 1>, 18309953120050713028ULL},
        {"1x2 layer 2", StepsChecksum<DiffuseCell1x2, 2>, 17427030556624195689ULL},
        {"1x2 layer 3", StepsChecksum<DiffuseCell1x2, 3>, 10236560294081744105ULL},
        {"2x1 layer 1", StepsChecksum<DiffuseCell2x1, 1>, 16815712585731657308ULL},
        {"2x1 layer 2", StepsChecksum<DiffuseCell2x1, 2>, 2454191990714993040ULL},
        {"2x1 layer 3", StepsChecksum<DiffuseCell2x1, 3>, 4826310454125380932ULL},
        {"4x1 layer 1", StepsChecksum<DiffuseCell4x1, 1>, 7209309098729335188ULL},
        {"4x1 layer 2", StepsChecksum<DiffuseCell4x1, 2>, 5836890565762375226ULL},
        {"4x1 layer 3", StepsChecksum<DiffuseCell4x1, 3>, 5619190901721362322ULL},
        {"bilevel", StepsChecksum<DiffuseCellBilevel, 1>, 1780111119010191312ULL},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(test.checksum(), test.expected);
    }
}

// After a cell with ink, empty cells carry the error on as long as the engine's register lasts,
// then drop it.
template <typename Engine, int kLayer>
int32_t EmptyCellsThatCarry() {
    Trial trial;
    trial.state.activity = Engine::kRegisterStart;
    trial.amounts = {100, 100, 100, 100};
    RunStep<Engine, kLayer>(trial);
    trial.amounts = {};
    for (int32_t carried = 0; carried < 40; ++carried) {
        trial.row[kColumn] = 800;
        trial.state.carryTop = trial.state.carryBottom = 0;
        RunStep<Engine, kLayer>(trial);
        if (trial.state.carryTop == 0) return carried;
    }
    return -1;
}

TEST(CellSteps, EmptyCellsCarryErrorWhileTheRegisterLasts) {
    EXPECT_EQ((EmptyCellsThatCarry<DiffuseCell1x1, 1>()), 5);
    EXPECT_EQ((EmptyCellsThatCarry<DiffuseCell1x1, 3>()), 5);
    EXPECT_EQ((EmptyCellsThatCarry<DiffuseCell1x2, 2>()), 4);
    EXPECT_EQ((EmptyCellsThatCarry<DiffuseCell2x1, 3>()), 7);
    EXPECT_EQ((EmptyCellsThatCarry<DiffuseCell4x1, 1>()), 12);
    EXPECT_EQ((EmptyCellsThatCarry<DiffuseCellBilevel, 1>()), 7);
}

// Where a cell without dots sends an incoming error of 800: the next cell's a, and the next
// pair's columns t - 4 to t + 2 (pending0 and pending2 stand for t and t + 2), and this pair's
// column t + 4.
TEST(CellSteps, EachEnginePassesAnEmptyCellItsOwnWay) {
    const struct {
        const char* name;
        uint32_t (*step)(Trial&);
        bool quarters;
        std::array<int32_t, 8> expected;  // carryTop, t-4, t-3, t-2, t-1, t, t+2, t+4
    } cases[] = {
        {"1x1", RunStep<DiffuseCell1x1, 2>, false, {200, 0, 0, 0, 200, 200, 200, 0}},
        {"1x2 layer 1", RunStep<DiffuseCell1x2, 1>, false, {100, 0, 0, 0, 100, 300, 300, 0}},
        {"1x2 layer 3", RunStep<DiffuseCell1x2, 3>, false, {100, 0, 0, 0, 200, 400, 100, 0}},
        {"2x1", RunStep<DiffuseCell2x1, 3>, false, {300, 0, 0, 0, 300, 100, 100, 0}},
        {"4x1 layer 2", RunStep<DiffuseCell4x1, 2>, false, {100, 0, 200, 0, 100, 100, 100, 200}},
        {"4x1 layer 3", RunStep<DiffuseCell4x1, 3>, false, {150, 150, 0, 150, 0, 100, 100, 150}},
        {"bilevel", RunStep<DiffuseCellBilevel, 1>, false, {300, 0, 0, 0, 300, 100, 100, 0}},
        {"bilevel, idle seventh ink",
         RunStep<DiffuseCellBilevel, 1>,
         true,
         {200, 0, 0, 0, 200, 200, 200, 0}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        Trial trial;
        trial.state.activity = 1;
        trial.row[kColumn] = 800;
        trial.draw.quarters = test.quarters;
        EXPECT_EQ(test.step(trial), 0U);
        const std::array<int32_t, 8> got{trial.state.carryTop,   trial.row[kColumn - 4],
                                         trial.row[kColumn - 3], trial.row[kColumn - 2],
                                         trial.row[kColumn - 1], trial.state.pending0,
                                         trial.state.pending2,   trial.row[kColumn + 4]};
        EXPECT_EQ(got, test.expected);
        EXPECT_EQ(trial.state.carryBottom, 0);
        EXPECT_EQ(trial.state.pending1, 0);
    }
}

}  // namespace
}  // namespace quilset::cells
