// The layer steps of the five cell engines: for one dot layer of one ink and one 2 x 2 cell, which
// pixels get a dot and where the error goes (see cell_kernels.h for the cell and its error).
//
// A step sorts the cell by the sum m of its four layer amounts (0 to 16320, 4080 being one dot):
//
//     empty   m = 0         no dot; the error travels on while the activity register lasts
//     light   small m       at most one dot, and its error spread wide along the row
//     sparse  (some)        at most one dot, or per pixel
//     mid, dense, heavy     every pixel tested against its threshold, in the order a, b, c, d
//     full    m = 16320     four dots, no test
//
// An engine is its table of class rules, a table for each layer (1 to 3; the one-bit engine has
// layer 1 only), read by the shared readers of cell_rules.h for the scalar step and for the lanes;
// layer 1 screens the largest dots freely, and in the denser classes layers 2 and 3 repeat the
// dots of the layer before ("forced"), so that the cumulative layers nest there. What the engine
// writes as code is what only it does: its register start, its passes, and where a single dot
// goes and how its error spreads, which the scalar step alone serves.
//
// Every step is integer-only: additions, shifts and compares.
#pragma once

#include <array>
#include <cstdint>

#include "halftone/cell_kernels.h"
#include "halftone/cell_lanes.h"
#include "halftone/cell_rules.h"

namespace quilset::cells {

// What every engine's layer step does around its class rules: an empty cell passes its error on
// while the activity register lasts and drops it afterwards; any other cell renews the register;
// a full cell takes four dots without a test and passes what reaches it. `Engine` gives its
// register start, its pass (kPass, or Pass where it differs by layer), its rules (kRules) and its
// single dots (PlaceSingleDot: the dot and its spread, for a cell whose total passed the
// jittered threshold).
template <typename Engine>
struct LayerStep {
    template <int kLayer>
    static void Pass(LayerCell& cell, int32_t total, const StepStart& /*step*/) {
        PassOn(cell, total, Engine::kPass);
    }

    // The engine's pass in lanes.
    template <int kLayer>
    static LaneOutcome LanePass(Lanes total, Lanes /*quarters*/, Lanes history) {
        return PassLanes(total, Engine::kPass, history);
    }

    // Expanded in place, with every class, in the loops over the inks: a call would move the
    // layer's state out of registers, and the compiler, left to choose, calls the densest class
    // or the whole step.
    template <int kLayer>
    [[gnu::always_inline]] static uint32_t Step(LayerState& state, int32_t* row, CellValues amounts,
                                                StepDraw draw, const int16_t* thresholds,
                                                uint32_t previousDots) {
        LayerCell cell(state, row);
        const StepStart step(amounts, draw, thresholds);
        if (step.sum == 0) {
            return EmptyCell(
                cell, [&](int32_t total) { Engine::template Pass<kLayer>(cell, total, step); });
        }
        state.activity = state.activity >> 1 | Engine::kRegisterStart;
        if (step.sum == kFullCell) {
            Engine::template Pass<kLayer>(cell, cell.Incoming(), step);
            return kAllDots;
        }
        return ScreenByRules<Engine, kLayer>(cell, step, previousDots);
    }

    // The step in lanes: every class but the single dots.
    template <int kLayer>
    [[gnu::always_inline]] static LaneScreened LaneScreen(const LaneCell& cell) {
        return ScreenLanesByRules<Engine, kLayer>(cell);
    }
};

// ---------------------------------------------------------------------------------------------
// hRes = vRes. Error survives five empty cells.
struct DiffuseCell1x1 : LayerStep<DiffuseCell1x1> {
    static constexpr uint32_t kRegisterStart = 16;
    static constexpr int32_t kRaiseBase = 6;
    static constexpr int kLayers = 3;
    static constexpr int32_t kReach = 10;  // columns t - 9 to t + 10
    static constexpr PassShares kPass = kPassQuarters;

    // The classes' upper bounds in cell sums.
    static constexpr uint32_t kLightEnd = SumSteps(6);       // 384
    static constexpr uint32_t kSparseWideEnd = SumSteps(9);  // 576: a sparse dot's error goes wider
    static constexpr uint32_t kSingleEnd = SumSteps(12);     // 768: light and sparse
    static constexpr uint32_t kMidEnd = SumSteps(20);        // 1280
    static constexpr uint32_t kDenseEnd = SumSteps(36);      // 2304; heavy up to the full cell
    static constexpr SumRange kWindow{SumSteps(102), SumSteps(160)};  // 6528 to 10240, layer 3

    // A mid cell without a dot.
    static constexpr UndottedSpread kMidSpread{.extra = kSixteenth,
                                               .x = kEighth,
                                               .y = kEighth,
                                               .z = kEighth,
                                               .v = kSixteenth,
                                               .plus3 = kEighth,
                                               .carryTop = kQuarter,
                                               .carryBottom = kEighth,
                                               .joinsHistory = true};

    static constexpr std::array<LayerRules, kLayers> kRules{{
        {SingleDot(kSingleEnd),
         PerPixel(kMidEnd, Kernel::kK1, kSameInLastThree).SpreadsUndotted(kMidSpread),
         PerPixel(kDenseEnd, Kernel::kK1, kSameInLastThree),
         PerPixel(kBelowFull, Kernel::kK1, kTopLeftInThree)},
        {SingleDot(kSingleEnd),
         PerPixel(kMidEnd, Kernel::kK1, kSameInLastThree).SpreadsUndotted(kMidSpread),
         PerPixel(kDenseEnd, Kernel::kK1, kSameInLastThree).Forced(),
         PerPixel(kBelowFull, Kernel::kK1, kTopLeftInThree).Forced()},
        {SingleDot(kSingleEnd),
         PerPixel(kMidEnd, Kernel::kK1, kSameInLastThree)
             .SpreadsUndotted(kMidSpread)
             .RaisesTopRow(),
         PerPixel(kDenseEnd, Kernel::kK1, kSameInLastThree),
         PerPixel(kBelowFull, Kernel::kK1s, kTopLeftInThree)
             .Forced()
             .Window(kWindow, Kernel::kK1s, kSameInLastTwo)},
    }};

    template <int kLayer>
    static uint32_t PlaceSingleDot(LayerCell& cell, const StepStart& step, int32_t total,
                                   uint32_t /*previousDots*/) {
        const uint32_t m = step.sum;
        if (m <= kLightEnd) {
            SpreadLightDotError1x1(cell, total - kFullDot, m);
            return kLayer == 3 ? step.RandomPixel() : kDotD;
        }
        const uint32_t dot = kLayer == 3 ? step.RandomPixel() : ((step.e & 1) != 0 ? kDotB : kDotD);
        SpreadSparseDot<kLayer>(cell, total - kFullDot, m, dot);
        return dot;
    }

    // The single dot of a light cell: the lighter the cell, the wider its error goes.
    static void SpreadLightDotError1x1(LayerCell& cell, int32_t error, uint32_t m) {
        const int32_t e4 = error >> 4;
        const int32_t e3 = error >> 3;
        cell.Add(-5, e4);
        cell.Add(-3, e3);
        cell.Complete(e3, e3, e3, e3);
        cell.Add(4, e4);
        cell.Add(6, e4);
        cell.s.carryTop = e3;
        cell.s.carryBottom = e4;
        if (m <= 128) {
            cell.Add(-7, e4);
            cell.Add(8, e4);
            cell.s.carryBottom = 0;
            cell.s.pending1 = e4;
        }
        if (m <= 64) {
            cell.Add(-9, e4 >> 1);
            cell.Add(10, e4 >> 1);
            cell.s.pending1 = 0;
        }
    }

    // Deliberate: in layers 1 and 2 a cell of m <= 576 spreads 18/16 of its error.
    template <int kLayer>
    static void SpreadSparseDot(LayerCell& cell, int32_t error, uint32_t m, uint32_t dot) {
        const int32_t e4 = error >> 4;
        const int32_t e3 = error >> 3;
        const int32_t e2 = error >> 2;
        cell.Add(-3, e4);
        cell.Complete(e3, e4 + e2, 0, e3);
        cell.Add(4, e3);
        cell.s.carryTop = e2;
        cell.s.carryBottom = 0;
        if constexpr (kLayer < 3) {
            if (m <= kSparseWideEnd) {
                cell.Add(-5, e4);
                cell.Add(6, e4);
            }
        } else if (m <= kSparseWideEnd || dot == kDotA) {
            cell.Add(6, e4);
            cell.s.pending0 -= e4;
        }
    }
};

// ---------------------------------------------------------------------------------------------
// 2 x hRes = vRes. Error survives four empty cells.
struct DiffuseCell1x2 : LayerStep<DiffuseCell1x2> {
    static constexpr uint32_t kRegisterStart = 8;
    static constexpr int32_t kRaiseBase = 6;
    static constexpr int kLayers = 3;
    static constexpr int32_t kReach = 6;  // columns t - 5 to t + 6

    // The classes' upper bounds in cell sums.
    static constexpr uint32_t kLightEnd = SumSteps(6);    // 384
    static constexpr uint32_t kSingleEnd = SumSteps(13);  // 832: light and sparse
    static constexpr uint32_t kMidEnd = SumSteps(20);     // 1280
    static constexpr uint32_t kDenseEnd = SumSteps(32);   // 2048; heavy up to the full cell
    static constexpr SumRange kWindow{SumSteps(102), SumSteps(180)};  // 6528 to 11520, layers 2, 3

    // A mid cell without a dot: layer 1 keeps an eighth for c, and layer 2 leaves the history.
    static constexpr UndottedSpread kMidSpread1{.x = kEighth,
                                                .y = kQuarter,
                                                .z = kEighth,
                                                .v = kEighth,
                                                .carryTop = kQuarter,
                                                .carryBottom = kEighth,
                                                .joinsHistory = true};
    static constexpr UndottedSpread kMidSpread2{
        .x = kQuarter, .y = kQuarter, .z = kEighth, .v = kEighth, .carryTop = kQuarter};
    static constexpr UndottedSpread kMidSpread3{.x = kQuarter,
                                                .y = kQuarter,
                                                .z = kEighth,
                                                .v = kEighth,
                                                .carryTop = kQuarter,
                                                .joinsHistory = true};

    static constexpr std::array<LayerRules, kLayers> kRules{{
        {SingleDot(kSingleEnd),
         PerPixel(kMidEnd, Kernel::kK1, kSameInLastThree).SpreadsUndotted(kMidSpread1),
         PerPixel(kDenseEnd, Kernel::kK2, kSameInLastThree),
         PerPixel(kBelowFull, Kernel::kK2, kSameInLastThree)},
        {SingleDot(kSingleEnd),
         PerPixel(kMidEnd, Kernel::kK1, kSameInLastThree).SpreadsUndotted(kMidSpread2),
         PerPixel(kDenseEnd, Kernel::kK3, kSameInLastThree).Forced(),
         PerPixel(kBelowFull, Kernel::kK4, kSameInLastTwo)
             .Forced()
             .Window(kWindow, Kernel::kK2, kSameInLastThree)},
        {SingleDot(kSingleEnd),
         PerPixel(kMidEnd, Kernel::kK1, kSameInLastThree)
             .SpreadsUndotted(kMidSpread3)
             .RaisesTopRow(),
         PerPixel(kDenseEnd, Kernel::kK3, kSameInLastThree),
         PerPixel(kBelowFull, Kernel::kK4, kSameInLastTwo)
             .Forced()
             .Window(kWindow, Kernel::kK1s, kSameInLastTwo)},
    }};

    template <int kLayer>
    static void Pass(LayerCell& cell, int32_t total, const StepStart& /*step*/) {
        PassOn(cell, total, kLayer == 3 ? kPassDown : kPassBelow);
    }

    template <int kLayer>
    static LaneOutcome LanePass(Lanes total, Lanes /*quarters*/, Lanes history) {
        return PassLanes(total, kLayer == 3 ? kPassDown : kPassBelow, history);
    }

    template <int kLayer>
    static uint32_t PlaceSingleDot(LayerCell& cell, const StepStart& step, int32_t total,
                                   uint32_t /*previousDots*/) {
        const int32_t error = total - kFullDot;
        if (step.sum <= kLightEnd) {
            SpreadLightDot<kLayer>(cell, error, step.sum);
            return kLayer == 3 ? step.RandomPixel() : kDotD;
        }
        SpreadSparseDot(cell, error);
        return kLayer == 3 ? step.RandomPixel() : ((step.e & 1) != 0 ? kDotB : kDotD);
    }

    template <int kLayer>
    static void SpreadLightDot(LayerCell& cell, int32_t error, uint32_t m) {
        const int32_t e4 = error >> 4;
        const int32_t e3 = error >> 3;
        cell.s.carryTop = e3;
        cell.s.carryBottom = e3;
        if constexpr (kLayer == 1) {
            const bool lightest = m <= 128;
            cell.Complete(e3, lightest ? e3 : error >> 2, e3, e3);
            cell.Add(-3, lightest ? e3 : e4);
            cell.Add(4, lightest ? e3 : e4);
            return;
        }
        cell.Complete(e3, e3, e3, e3);
        if (m > 128) {
            cell.Add(-3, e3);
            cell.Add(4, e3);
        } else {
            for (const int offset : {-5, -3, 4, 6}) cell.Add(offset, e4);
        }
    }

    static void SpreadSparseDot(LayerCell& cell, int32_t error) {
        const int32_t e3 = error >> 3;
        const int32_t e2 = error >> 2;
        cell.s.carryTop = e2;
        cell.s.carryBottom = 0;
        cell.Complete(e2, e3 + e2, 0, e3);
    }
};

// ---------------------------------------------------------------------------------------------
// ---------------------------------------------------------------------------------------------
// The light cells of the bilevel engine and of layer 3 of hRes = 2 x vRes: one dot at a random
// pixel, its error spread over up to 28 columns.
inline void SpreadLightDotWide(LayerCell& cell, int32_t error, uint32_t m) {
    const int32_t e4 = error >> 4;
    const int32_t e3 = error >> 3;
    if (m <= 64) {
        cell.s.carryTop = e4;
        cell.s.carryBottom = 0;
        cell.Complete(e4, e4, 0, e4);
        for (const int offset : {-11, -9, -7, -5, -3, 4, 6, 8, 10, 12, 14, 16})
            cell.Add(offset, e4);
    } else if (m <= 128) {
        cell.s.carryTop = e4;
        cell.s.carryBottom = e4;
        cell.Complete(e4, e4, e4, e4);
        for (const int offset : {-11, -9, -7, -5, -3, 4, 6, 8, 10, 12}) cell.Add(offset, e4);
    } else if (m <= 320) {
        cell.s.carryTop = e3;
        cell.s.carryBottom = e4;
        cell.Complete(e3, e4, e4, e4);
        for (const int offset : {-7, -3, 6, 8}) cell.Add(offset, e4);
        cell.Add(-5, e3);
        cell.Add(4, e3);
    } else {
        cell.s.carryTop = e3;
        cell.s.carryBottom = 0;
        cell.Complete(e3, e3, 0, e4 + 2 * e3);
        for (const int offset : {-5, 4, 6}) cell.Add(offset, e4);
        cell.Add(-3, e3);
    }
}

// hRes = 2 x vRes. Error survives seven empty cells.
struct DiffuseCell2x1 : LayerStep<DiffuseCell2x1> {
    static constexpr uint32_t kRegisterStart = 64;
    static constexpr int32_t kRaiseBase = 6;
    static constexpr int kLayers = 3;
    static constexpr int32_t kReach = 16;  // columns t - 11 to t + 16
    static constexpr PassShares kPass = kPassAhead;

    // The classes' upper bounds in cell sums; there is no dense class.
    static constexpr uint32_t kLightEnd = SumSteps(8);        // 512
    static constexpr uint32_t kSingleEnd = SumSteps(13);      // 832: light and sparse
    static constexpr uint32_t kWideKernelEnd = SumSteps(40);  // 2560: layer 3's first mid kernel
    static constexpr uint32_t kMidEnd = SumSteps(48);         // 3072; heavy up to the full cell
    static constexpr SumRange kWindow{SumSteps(102), SumSteps(180)};  // 6528 to 11520, layer 3

    // Layer 3, which the bilevel engine shares but for its heavy cells: up to four dots in
    // sparse cells, the wide kernels in mid cells, and c's error split in heavy cells, where
    // pixel a looks three cells back outside the window. A cell's inks mostly fall in one or two
    // of its kernels' classes, and the tests that skip the others follow the page's tones, so
    // they seldom mispredict.
    static constexpr LayerRules kWideLayer3 =
        LayerRules{SingleDot(kLightEnd),
                   PerPixel(kSingleEnd, Kernel::kK5, kTopRowInThree).PassesUndotted(),
                   PerPixel(kWideKernelEnd, Kernel::kK6, kTopRowInThree),
                   PerPixel(kMidEnd, Kernel::kK7, kSameInLastThree),
                   PerPixel(kBelowFull, Kernel::kK1s, kTopLeftInThree)
                       .Forced()
                       .Window(kWindow, Kernel::kK1s, kSameInLastTwo)}
            .SkippingIdleKernels();

    static constexpr std::array<LayerRules, kLayers> kRules{{
        {SingleDot(kSingleEnd), PerPixel(kMidEnd, Kernel::kK1, kSameInLastThree),
         PerPixel(kBelowFull, Kernel::kK1, kTopLeftInThree)},
        {SingleDot(kSingleEnd), PerPixel(kMidEnd, Kernel::kK1, kSameInLastThree).Forced(),
         PerPixel(kBelowFull, Kernel::kK1, kTopLeftInThree).Forced()},
        kWideLayer3,
    }};

    template <int kLayer>
    static uint32_t PlaceSingleDot(LayerCell& cell, const StepStart& step, int32_t total,
                                   uint32_t /*previousDots*/) {
        const int32_t error = total - kFullDot;
        if constexpr (kLayer == 3) {
            SpreadLightDotWide(cell, error, step.sum);
            return step.RandomPixel();
        }
        if (step.sum <= kLightEnd) {
            SpreadLightDot(cell, error);
            return kDotD;
        }
        SpreadSparseDot(cell, error);
        return (step.e & 1) != 0 ? kDotB : kDotD;
    }

    static void SpreadLightDot(LayerCell& cell, int32_t error) {
        const int32_t e4 = error >> 4;
        const int32_t e3 = error >> 3;
        cell.Add(-7, e4);
        cell.Add(-5, e3);
        cell.Add(-3, e4);
        cell.Complete(e3, e4, e4, e4);
        cell.Add(4, e3);
        cell.Add(6, e4);
        cell.Add(8, e4);
        cell.s.carryTop = e3;
        cell.s.carryBottom = e4;
    }

    static void SpreadSparseDot(LayerCell& cell, int32_t error) {
        const int32_t e4 = error >> 4;
        const int32_t e3 = error >> 3;
        cell.Add(-5, e4);
        cell.Add(-3, e3);
        cell.Complete(e4 + e3, e3, 0, e4 + e3);
        cell.Add(4, e3);
        cell.Add(6, e4);
        cell.s.carryTop = e3;
        cell.s.carryBottom = 0;
    }
};

// ---------------------------------------------------------------------------------------------
// 2880 x 720, columns four times closer than lines. Error survives twelve empty cells; light cells
// reach a quarter dot, and the lighter they are the further their error goes, up to 36 columns.
struct DiffuseCell4x1 : LayerStep<DiffuseCell4x1> {
    static constexpr uint32_t kRegisterStart = 2048;
    static constexpr int32_t kRaiseBase = 12;
    static constexpr int kLayers = 3;
    static constexpr int32_t kReach = 18;  // columns t - 17 to t + 18

    // The classes' upper bounds in cell sums; there is no sparse and no mid class, and the dense
    // class ends at a bound drawn each step, 21 to 36 steps of the sum.
    static constexpr uint32_t kLightEnd = SumSteps(17);       // 1088
    static constexpr uint32_t kDenseEndLeast = SumSteps(21);  // 1344, and up to 2304 by the draw
    static constexpr SumRange kWindow{SumSteps(128), SumSteps(180)};  // 8192 to 11520, layer 3

    // Any dot in the last two cells, and some pixels of the third.
    static constexpr Masks kTwoAndAHalf{0x1ff, 0x3ff, 0x4ff, 0xcff};
    static constexpr Masks kOneAndAHalf{0x1f, 0x3f, 0x4f, 0xcf};

    static constexpr std::array<LayerRules, kLayers> kRules{{
        {SingleDot(kLightEnd), PerPixel(kDenseEndLeast, Kernel::kK8, kTwoAndAHalf).EndDrawn(),
         PerPixel(kBelowFull, Kernel::kK8, kOneAndAHalf)},
        {SingleDot(kLightEnd),
         PerPixel(kDenseEndLeast, Kernel::kK8, kTwoAndAHalf).EndDrawn().Forced(),
         PerPixel(kBelowFull, Kernel::kK8, kOneAndAHalf).Forced()},
        {SingleDot(kLightEnd), PerPixel(kDenseEndLeast, Kernel::kK8, kTwoAndAHalf).EndDrawn(),
         PerPixel(kBelowFull, Kernel::kK8, kOneAndAHalf)
             .Forced()
             .Window(kWindow, Kernel::kK1s, kSameInLastTwo)},
    }};

    template <int kLayer>
    static void Pass(LayerCell& cell, int32_t total, const StepStart& /*step*/) {
        if constexpr (kLayer == 3) {
            PassOnLayer3(cell, total);
        } else {
            PassOnLayer12(cell, total);
        }
    }

    // The passes add to the row beyond the columns that every cell finishes.
    template <int kLayer>
    static LaneOutcome LanePass(Lanes total, Lanes /*quarters*/, Lanes history) {
        LaneOutcome outcome;
        outcome.history = history;
        if constexpr (kLayer == 3) {
            const Lanes w8 = total >> 3;
            const Lanes w3 = w8 + (w8 >> 1);
            outcome.addMinus4 = w3;
            outcome.addPlus4 = w3;
            outcome.extra = w3;
            outcome.y = w8;
            outcome.v = w8;
            outcome.carryTop = w3;
        } else {
            outcome.addMinus3 = total >> 2;
            outcome.addPlus4 = total >> 2;
            outcome.x = total >> 3;
            outcome.y = total >> 3;
            outcome.v = total >> 3;
            outcome.carryTop = total >> 3;
        }
        return outcome;
    }

    template <int kLayer>
    static uint32_t PlaceSingleDot(LayerCell& cell, const StepStart& step, int32_t total,
                                   uint32_t previousDots) {
        SpreadLightDot(cell, total - kFullDot, step.sum);
        return kLayer == 3 ? Layer3LightDot(step.e, previousDots) : kDotB;
    }

    // A layer-3 dot keeps off the pixel that layer 2 dotted, unless the draw moves it anyway.
    static uint32_t Layer3LightDot(uint32_t e, uint32_t previousDots) {
        const bool down = (e & 2) != 0;
        if ((e & 1) != 0) return down || (previousDots & kDotB) != 0 ? kDotD : kDotB;
        return down || (previousDots & kDotA) != 0 ? kDotC : kDotA;
    }

    static void PassOnLayer12(LayerCell& cell, int32_t total) {
        cell.Add(-3, total >> 2);
        cell.Complete(total >> 3, total >> 3, 0, total >> 3);
        cell.Add(4, total >> 2);
        cell.s.carryTop = total >> 3;
        cell.s.carryBottom = 0;
    }

    static void PassOnLayer3(LayerCell& cell, int32_t total) {
        const int32_t w8 = total >> 3;
        const int32_t w3 = w8 + (w8 >> 1);
        cell.Add(-4, w3);
        cell.Complete(w3, 0, w8, 0, w8);
        cell.Add(4, w3);
        cell.s.carryTop = w3;
        cell.s.carryBottom = 0;
    }

    // The shares of a light dot's error E that its spreads use.
    struct LightShares {
        int32_t e3, e4, e5, e6;  // E >> 3 to E >> 6
        int32_t h;               // e4 + e6
        int32_t q;               // e4 >> 1
        int32_t qp;              // e5 + (e5 >> 1)
        int32_t zq;              // (e3 + e5) >> 2

        explicit LightShares(int32_t error)
            : e3(error >> 3),
              e4(error >> 4),
              e5(error >> 5),
              e6(error >> 6),
              h(e4 + e6),
              q(e4 >> 1),
              qp(e5 + (e5 >> 1)),
              zq((e3 + e5) >> 2) {}
    };

    static void SetCarries(LayerCell& cell, int32_t top, int32_t bottom) {
        cell.s.carryTop = top;
        cell.s.carryBottom = bottom;
    }

    // In 64ths of the error every row passes on 64, except 448 < m <= 704, which passes 63. The
    // lighter the cell, the further the error goes: columns t - 9 to t + 10 at most above
    // m = 256, up to t - 17 to t + 18 below it.
    static void SpreadLightDot(LayerCell& cell, int32_t error, uint32_t m) {
        const LightShares shares(error);
        if (m > 256) {
            SpreadNearLightDot(cell, shares, m);
        } else {
            SpreadFarLightDot(cell, shares, m);
        }
    }

    static void SpreadNearLightDot(LayerCell& cell, const LightShares& shares, uint32_t m) {
        const auto [e3, e4, e5, e6, h, q, qp, zq] = shares;
        if (m > 704) {
            SetCarries(cell, e3, e3 - e5);
            cell.Complete(e3 - e5, e3, e3 - e5, e3);
            cell.Add(-3, e4);
            cell.Add(4, e4 + e3 - e5);
            cell.Add(6, e3);
        } else if (m > 448) {
            SetCarries(cell, e6 + e3, h);
            cell.Complete(q + e4, h, h, h);
            cell.Add(-5, q);
            cell.Add(-3, e4);
            cell.Add(4, e3 + e5);
            cell.Add(6, e3);
            cell.Add(8, e4);
        } else if (m > 320) {
            SetCarries(cell, e3, e4 + e6);
            cell.Complete(e4 + e6, e4 + e5, e4 + e6, e4 + e6);
            cell.Add(-7, q);
            cell.Add(-5, e4 - (e4 >> 2));
            cell.Add(-3, e4);
            cell.Add(4, e6 + e3);
            cell.Add(6, e3 - e6);
            cell.Add(8, e4 + e6);
        } else if (m > 256) {
            SetCarries(cell, e3 - e6, e4);
            cell.Complete(e4, h, e4, e4);
            cell.Add(-9, e4 - e6);
            cell.Add(-7, e4 - (e6 >> 1));
            cell.Add(-5, e4);
            cell.Add(-3, e4 + (e6 >> 1));
            cell.Add(4, e4 + q);
            cell.Add(6, e4 + q);
            cell.Add(8, h);
            cell.Add(10, e4);
        }
    }

    static void SpreadFarLightDot(LayerCell& cell, const LightShares& shares, uint32_t m) {
        const auto [e3, e4, e5, e6, h, q, qp, zq] = shares;
        if (m > 192) {
            SetCarries(cell, e4, e4);
            cell.Complete(e4, e4, e4, e4);
            cell.Add(-11, h >> 1);
            cell.Add(-9, e4 - e6);
            cell.Add(-7, e4 - e6);
            cell.Add(-5, e4 - (e6 >> 1));
            cell.Add(-3, e4);
            cell.Add(4, e4 + q);
            cell.Add(6, h + (e6 >> 1));
            cell.Add(8, h);
            cell.Add(10, e4);
            cell.Add(12, e4 - (e6 >> 1));
        } else if (m > 128) {
            SetCarries(cell, e4, e4);
            cell.Complete(e4, e4, e4, e4);
            cell.Add(-13, e5);
            for (const int offset : {-11, -9, -7, -5, -3}) cell.Add(offset, qp);
            cell.Add(4, h);
            cell.Add(6, h);
            cell.Add(8, e4);
            cell.Add(10, e4);
            cell.Add(12, qp);
            cell.Add(14, e5);
        } else if (m > 64) {
            SetCarries(cell, e4, e4);
            cell.Complete(e4, e4, e4, e4);
            cell.Add(-15, e5);
            cell.Add(-13, e5);
            for (const int offset : {-11, -9, -7, -5, -3}) cell.Add(offset, qp);
            cell.Add(4, e4);
            cell.Add(6, e4);
            for (const int offset : {8, 10, 12}) cell.Add(offset, qp);
            cell.Add(14, e5);
            cell.Add(16, e5);
        } else {
            SetCarries(cell, e4, e4 - e6);
            cell.Complete(e4, e4, e4 - e6, e4);
            for (const int offset : {-17, -15, -13}) cell.Add(offset, e5);
            cell.Add(-11, zq);
            cell.Add(-9, zq);
            for (const int offset : {-7, -5, -3}) cell.Add(offset, qp);
            cell.Add(4, e4);
            cell.Add(6, e4);
            cell.Add(8, qp);
            cell.Add(10, zq);
            cell.Add(12, zq);
            for (const int offset : {14, 16, 18}) cell.Add(offset, e5);
        }
    }
};

// ---------------------------------------------------------------------------------------------
// One dot size, at any resolution: a single layer an ink, screened like layer 3 of hRes = 2 x vRes
// without forced dots, and with c's error split in every heavy cell. Error survives seven empty
// cells.
struct DiffuseCellBilevel : LayerStep<DiffuseCellBilevel> {
    static constexpr uint32_t kRegisterStart = 64;
    static constexpr int32_t kRaiseBase = 6;
    static constexpr int kLayers = 1;
    static constexpr int32_t kReach = DiffuseCell2x1::kReach;

    // The one layer takes most kernels in most cells: the lanes work out all of them.
    static constexpr std::array<LayerRules, kLayers> kRules{
        DiffuseCell2x1::kWideLayer3.WithoutForcedDots()
            .WithDensestMasks(kSameInLastTwo)
            .SkippingIdleKernels(false)};

    template <int kLayer>
    static void Pass(LayerCell& cell, int32_t total, const StepStart& step) {
        PassOn(cell, total, step.draw.quarters ? kPassQuarters : kPassAhead);
    }

    template <int kLayer>
    static LaneOutcome LanePass(Lanes total, Lanes quarters, Lanes history) {
        return SelectOutcome(quarters, PassLanes(total, kPassQuarters, history),
                             PassLanes(total, kPassAhead, history));
    }

    template <int kLayer>
    static uint32_t PlaceSingleDot(LayerCell& cell, const StepStart& step, int32_t total,
                                   uint32_t previousDots) {
        return DiffuseCell2x1::PlaceSingleDot<3>(cell, step, total, previousDots);
    }
};

}  // namespace quilset::cells
