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
// Each engine has its own class bounds, kernels and spreads for its pixel grid. The steps of an
// engine exist once per layer (1 to 3; the one-bit engine has layer 1 only): layer 1 screens the
// largest dots freely, and in the denser classes layers 2 and 3 repeat the dots of the layer
// before ("forced"), so that the cumulative layers nest there.
//
// Every step is integer-only: additions, shifts and compares.
#pragma once

#include <cstdint>

#include "halftone/cell_kernels.h"
#include "halftone/cell_lanes.h"

namespace quilset::cells {

// Cell sums count 4080 to a dot (kFullDot). The class bounds below all fall on the steps of the
// threshold table, which a step reads at m >> 6, and are written as whole steps: SumSteps(12) is
// a sum of 768, about three sixteenths of a dot.
constexpr uint32_t kSumStep = 64;
constexpr uint32_t SumSteps(uint32_t steps) { return steps * kSumStep; }
static_assert(kFullCell == SumSteps(255));

// A bound as the lanes compare it: every sum fits an int32_t lane.
constexpr int32_t LaneSum(uint32_t sum) { return static_cast<int32_t>(sum); }

// The cell sums above `from` and up to `to`: the window inside an engine's heavy class.
struct SumRange {
    uint32_t from;
    uint32_t to;

    constexpr bool Holds(uint32_t m) const { return m > from && m <= to; }
    Lanes Holds(Lanes m) const { return (m > LaneSum(from)) & (m <= LaneSum(to)); }
};

// In layer 3 a mid cell's draw raises the thresholds of a and b by this much, in 4080ths of a
// dot.
constexpr int32_t kLayer3MidRaise = 1920;

// What a step works out before its class rules.
struct StepStart {
    CellValues amounts;
    StepDraw draw;
    uint32_t sum;       // m
    uint32_t e;         // the draw
    int32_t threshold;  // by the cell sum
    int32_t jitter;     // added to the threshold of the single-dot classes

    StepStart(CellValues cellAmounts, StepDraw stepDraw, const int16_t* thresholds)
        : amounts(cellAmounts),
          draw(stepDraw),
          sum(static_cast<uint32_t>(amounts.a + amounts.b + amounts.c + amounts.d)),
          e(draw.e),
          threshold(thresholds[sum >> 6]),
          jitter(static_cast<int32_t>(e & 15) * 4) {}

    int32_t Total(const LayerCell& cell) const {
        return cell.Incoming() + static_cast<int32_t>(sum);
    }
    uint32_t RandomPixel() const { return 1U << (e & 3); }

    // The pixels' thresholds, raised where the masks find recent dots in the layer's history.
    CellValues Limits(const LayerCell& cell, const Masks& masks) const {
        return Thresholds(threshold, draw.thresholdRaise, cell.s.history, masks);
    }
    // The same from the jittered threshold of the single-dot classes.
    CellValues JitteredLimits(const LayerCell& cell, const Masks& masks) const {
        return Thresholds(threshold + jitter, draw.thresholdRaise, cell.s.history, masks);
    }
};

// What every engine's layer step does before its own class rules: an empty cell passes its error
// on while the activity register lasts and drops it afterwards; any other cell renews the
// register; a full cell takes four dots without a test and passes what reaches it. `Engine`
// gives its register start, its pass (kPass, or Pass where it differs by layer) and the rules of
// the other classes (Screen).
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

    template <int kLayer>
    static uint32_t Step(LayerState& state, int32_t* row, CellValues amounts, StepDraw draw,
                         const int16_t* thresholds, uint32_t previousDots) {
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
        return Engine::template Screen<kLayer>(cell, step, previousDots);
    }

    // A cell of a single-dot class whose total stays at or below the jittered threshold passes
    // it on without a dot.
    template <int kLayer>
    static bool PassesUndotted(LayerCell& cell, const StepStart& step, int32_t total) {
        if (total > step.threshold + step.jitter) return false;
        Engine::template Pass<kLayer>(cell, total, step);
        return true;
    }
};

// The forced dots of a layer: the dots of the layer before, in layer 2 (and in layer 3 where
// `alsoLayer3`).
template <int kLayer>
constexpr uint32_t ForcedDots(uint32_t previousDots, bool alsoLayer3 = false) {
    return kLayer == 2 || (kLayer == 3 && alsoLayer3) ? previousDots : 0;
}

// The thresholds of a mid cell's pixels: in layer 3 the draw raises a and b further.
template <int kLayer>
CellValues MidLimits(CellValues limits, uint32_t e) {
    if constexpr (kLayer == 3) {
        limits.a += (e & 1) != 0 ? kLayer3MidRaise : 0;
        limits.b += (e & 2) != 0 ? kLayer3MidRaise : 0;
    }
    return limits;
}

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

    // The step in lanes: all but the single dots.
    template <int kLayer>
    static LaneScreened LaneScreen(const LaneCell& cell) {
        const Lanes m = cell.m;
        LaneScreened screened;
        const Lanes single = (m > 0) & (m <= LaneSum(kSingleEnd));
        screened.Take(single & cell.Undotted(),
                      LanePass<kLayer>(cell.total, Lanes{}, cell.state.history));
        const Lanes mid = (m > LaneSum(kSingleEnd)) & (m <= LaneSum(kMidEnd));
        const Lanes midUndotted = mid & (cell.total <= cell.threshold);
        screened.Take(midUndotted, SpreadMidLanes(cell.total, cell.state.history));
        const Lanes dense = (m > LaneSum(kMidEnd)) & (m <= LaneSum(kDenseEnd));
        const Lanes heavy = (m > LaneSum(kDenseEnd)) & (m < LaneSum(kFullCell));
        LaneMasks masks;
        UseMasks(masks, mid | dense, kSameInLastThree);
        Lanes forced{};
        Lanes split{};
        Lanes extraA{};
        Lanes extraB{};
        if constexpr (kLayer < 3) {
            UseMasks(masks, heavy, kTopLeftInThree);
            if constexpr (kLayer == 2) forced = dense | heavy;
        } else {
            const Lanes window = kWindow.Holds(m);
            UseMasks(masks, heavy & window, kSameInLastTwo);
            UseMasks(masks, heavy & ~window, kTopLeftInThree);
            split = heavy;
            forced = heavy;
            extraA = mid & ((cell.e & 1) != 0) & kLayer3MidRaise;
            extraB = mid & ((cell.e & 2) != 0) & kLayer3MidRaise;
        }
        const LaneLimits limits = Limits(cell, cell.threshold, masks, forced, extraA, extraB);
        screened.Take((mid & ~midUndotted) | dense | heavy, KernelK1Lanes(cell, limits, split));
        return screened;
    }

    static LaneOutcome SpreadMidLanes(Lanes total, Lanes history) {
        LaneOutcome outcome;
        outcome.extra = total >> 4;
        outcome.x = total >> 3;
        outcome.y = total >> 3;
        outcome.z = total >> 3;
        outcome.v = total >> 4;
        outcome.addPlus3 = total >> 3;
        outcome.carryTop = total >> 2;
        outcome.carryBottom = total >> 3;
        outcome.history = history << 4;
        return outcome;
    }

    template <int kLayer>
    static uint32_t Screen(LayerCell& cell, const StepStart& step, uint32_t previousDots) {
        const uint32_t m = step.sum;
        if (m <= kSingleEnd) {
            const int32_t total = step.Total(cell);
            if (PassesUndotted<kLayer>(cell, step, total)) return 0;
            if (m <= kLightEnd) {
                SpreadLightDotError1x1(cell, total - kFullDot, m);
                return kLayer == 3 ? step.RandomPixel() : kDotD;
            }
            const uint32_t dot =
                kLayer == 3 ? step.RandomPixel() : ((step.e & 1) != 0 ? kDotB : kDotD);
            SpreadSparseDot<kLayer>(cell, total - kFullDot, m, dot);
            return dot;
        }
        const CellValues any3 = step.Limits(cell, kSameInLastThree);
        if (m <= kMidEnd) {
            const int32_t total = step.Total(cell);
            if (total <= step.threshold) {
                SpreadMid(cell, total);
                cell.s.history <<= 4;
                return 0;
            }
            return KernelK1<false>(cell, step.amounts, MidLimits<kLayer>(any3, step.e), 0);
        }
        if (m <= kDenseEnd)
            return KernelK1<false>(cell, step.amounts, any3, ForcedDots<kLayer>(previousDots));
        // heavy
        if constexpr (kLayer < 3) {
            return KernelK1<false>(cell, step.amounts, step.Limits(cell, kTopLeftInThree),
                                   ForcedDots<kLayer>(previousDots));
        }
        const Masks& masks = kWindow.Holds(m) ? kSameInLastTwo : kTopLeftInThree;
        return KernelK1<true>(cell, step.amounts, step.Limits(cell, masks), previousDots);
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

    // A mid cell without a dot.
    static void SpreadMid(LayerCell& cell, int32_t total) {
        cell.Complete(total >> 4, total >> 3, total >> 3, total >> 3, total >> 4);
        cell.Add(3, total >> 3);
        cell.s.carryTop = total >> 2;
        cell.s.carryBottom = total >> 3;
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

    template <int kLayer>
    static void Pass(LayerCell& cell, int32_t total, const StepStart& /*step*/) {
        PassOn(cell, total, kLayer == 3 ? kPassDown : kPassBelow);
    }

    template <int kLayer>
    static LaneOutcome LanePass(Lanes total, Lanes /*quarters*/, Lanes history) {
        return PassLanes(total, kLayer == 3 ? kPassDown : kPassBelow, history);
    }

    // The step in lanes: all but the single dots.
    template <int kLayer>
    static LaneScreened LaneScreen(const LaneCell& cell) {
        const Lanes m = cell.m;
        LaneScreened screened;
        const Lanes single = (m > 0) & (m <= LaneSum(kSingleEnd));
        screened.Take(single & cell.Undotted(),
                      LanePass<kLayer>(cell.total, Lanes{}, cell.state.history));
        const Lanes mid = (m > LaneSum(kSingleEnd)) & (m <= LaneSum(kMidEnd));
        const Lanes midUndotted = mid & (cell.total <= cell.threshold);
        screened.Take(midUndotted, SpreadMidLanes<kLayer>(cell.total, cell.state.history));
        const Lanes dense = (m > LaneSum(kMidEnd)) & (m <= LaneSum(kDenseEnd));
        const Lanes heavy = (m > LaneSum(kDenseEnd)) & (m < LaneSum(kFullCell));
        const Lanes window = heavy & kWindow.Holds(m);
        LaneMasks masks;
        UseMasks(masks, mid | dense | heavy, kSameInLastThree);
        const Lanes midDotted = mid & ~midUndotted;
        if constexpr (kLayer == 1) {
            const LaneLimits limits = Limits(cell, cell.threshold, masks, Lanes{});
            screened.Take(midDotted, KernelK1Lanes(cell, limits, Lanes{}));
            screened.Take(dense | heavy, KernelK2Lanes(cell, limits));
            return screened;
        }
        if constexpr (kLayer == 2) {
            UseMasks(masks, heavy & ~window, kSameInLastTwo);
            const LaneLimits limits = Limits(cell, cell.threshold, masks, dense | heavy);
            screened.Take(midDotted, KernelK1Lanes(cell, limits, Lanes{}));
            screened.Take(window, KernelK2Lanes(cell, limits));
            screened.Take(dense | (heavy & ~window), KernelK3Lanes(cell, limits, heavy));
            return screened;
        }
        UseMasks(masks, heavy, kSameInLastTwo);
        const LaneLimits limits =
            Limits(cell, cell.threshold, masks, heavy, mid & ((cell.e & 1) != 0) & kLayer3MidRaise,
                   mid & ((cell.e & 2) != 0) & kLayer3MidRaise);
        screened.Take(midDotted | window, KernelK1Lanes(cell, limits, window));
        screened.Take(dense | (heavy & ~window), KernelK3Lanes(cell, limits, heavy));
        return screened;
    }

    template <int kLayer>
    static LaneOutcome SpreadMidLanes(Lanes total, Lanes history) {
        LaneOutcome outcome;
        outcome.carryTop = total >> 2;
        if constexpr (kLayer == 1) {
            outcome.carryBottom = total >> 3;
            outcome.x = total >> 3;
        } else {
            outcome.x = total >> 2;
        }
        outcome.y = total >> 2;
        outcome.z = total >> 3;
        outcome.v = total >> 3;
        outcome.history = kLayer != 2 ? history << 4 : history;
        return outcome;
    }

    template <int kLayer>
    static uint32_t Screen(LayerCell& cell, const StepStart& step, uint32_t previousDots) {
        const uint32_t m = step.sum;
        if (m <= kSingleEnd) {
            const int32_t total = step.Total(cell);
            if (PassesUndotted<kLayer>(cell, step, total)) return 0;
            const int32_t error = total - kFullDot;
            if (m <= kLightEnd) {
                SpreadLightDot<kLayer>(cell, error, m);
                return kLayer == 3 ? step.RandomPixel() : kDotD;
            }
            const int32_t e3 = error >> 3;
            const int32_t e2 = error >> 2;
            cell.s.carryTop = e2;
            cell.s.carryBottom = 0;
            cell.Complete(e2, e3 + e2, 0, e3);
            return kLayer == 3 ? step.RandomPixel() : ((step.e & 1) != 0 ? kDotB : kDotD);
        }
        const CellValues any3 = step.Limits(cell, kSameInLastThree);
        if (m <= kMidEnd) {
            const int32_t total = step.Total(cell);
            if (total <= step.threshold) {
                SpreadMid<kLayer>(cell, total);
                return 0;
            }
            return KernelK1<false>(cell, step.amounts, MidLimits<kLayer>(any3, step.e), 0);
        }
        const uint32_t forced = ForcedDots<kLayer>(previousDots, true);
        if (m <= kDenseEnd) {
            if constexpr (kLayer == 1) return KernelK2(cell, step.amounts, any3, 0);
            return KernelK3<false>(cell, step.amounts, any3, ForcedDots<kLayer>(previousDots),
                                   step.e);
        }
        // heavy
        if constexpr (kLayer == 1) return KernelK2(cell, step.amounts, any3, 0);
        const CellValues any2 = step.Limits(cell, kSameInLastTwo);
        if (!kWindow.Holds(m)) return KernelK3<true>(cell, step.amounts, any2, forced, step.e);
        if constexpr (kLayer == 2) return KernelK2(cell, step.amounts, any3, forced);
        return KernelK1<true>(cell, step.amounts, any2, forced);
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

    // A mid cell without a dot: layer 1 keeps an eighth for c, and layer 2 leaves the history.
    template <int kLayer>
    static void SpreadMid(LayerCell& cell, int32_t total) {
        cell.s.carryTop = total >> 2;
        if constexpr (kLayer == 1) {
            cell.s.carryBottom = total >> 3;
            cell.Complete(total >> 3, total >> 2, total >> 3, total >> 3);
        } else {
            cell.s.carryBottom = 0;
            cell.Complete(total >> 2, total >> 2, total >> 3, total >> 3);
        }
        if constexpr (kLayer != 2) cell.s.history <<= 4;
    }
};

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

    // The step in lanes: all but the single dots.
    template <int kLayer>
    static LaneScreened LaneScreen(const LaneCell& cell) {
        if constexpr (kLayer == 3) return LaneScreenLikeLayer3(cell, false);
        const Lanes m = cell.m;
        LaneScreened screened;
        const Lanes single = (m > 0) & (m <= LaneSum(kSingleEnd));
        screened.Take(single & cell.Undotted(),
                      LanePass<kLayer>(cell.total, Lanes{}, cell.state.history));
        const Lanes mid = (m > LaneSum(kSingleEnd)) & (m <= LaneSum(kMidEnd));
        const Lanes heavy = (m > LaneSum(kMidEnd)) & (m < LaneSum(kFullCell));
        LaneMasks masks;
        UseMasks(masks, mid, kSameInLastThree);
        UseMasks(masks, heavy, kTopLeftInThree);
        const Lanes forced = kLayer == 2 ? mid | heavy : Lanes{};
        screened.Take(mid | heavy,
                      KernelK1Lanes(cell, Limits(cell, cell.threshold, masks, forced), Lanes{}));
        return screened;
    }

    // Layer 3, and the bilevel engine's only layer, in lanes: all but the single light dot.
    static LaneScreened LaneScreenLikeLayer3(const LaneCell& cell, bool bilevel) {
        const Lanes m = cell.m;
        LaneScreened screened;
        const Lanes single = (m > 0) & (m <= LaneSum(kSingleEnd));
        const Lanes undotted = single & cell.Undotted();
        screened.Take(undotted, PassLanes(cell.total, kPassAhead, cell.state.history));
        const Lanes sparse = (m > LaneSum(kLightEnd)) & (m <= LaneSum(kSingleEnd)) & ~undotted;
        const Lanes k6 = (m > LaneSum(kSingleEnd)) & (m <= LaneSum(kWideKernelEnd));
        const Lanes k7 = (m > LaneSum(kWideKernelEnd)) & (m <= LaneSum(kMidEnd));
        const Lanes heavy = (m > LaneSum(kMidEnd)) & (m < LaneSum(kFullCell));
        const Lanes window = bilevel ? heavy : heavy & kWindow.Holds(m);
        LaneMasks masks;
        UseMasks(masks, sparse | k6, kTopRowInThree);
        UseMasks(masks, k7, kSameInLastThree);
        UseMasks(masks, window, kSameInLastTwo);
        UseMasks(masks, heavy & ~window, kTopLeftInThree);
        const Lanes base = cell.threshold + (cell.Jitter() & sparse);
        const LaneLimits limits = Limits(cell, base, masks, bilevel ? Lanes{} : heavy);
        // In layer 3 a cell's inks mostly fall in one or two of the three kernels' classes, and
        // the tests that skip the others follow the page's tones, so they seldom mispredict. The
        // bilevel engine's one layer takes most kernels in most cells: it works out all three.
        const auto needs = [bilevel](Lanes lanes) { return bilevel || AnyLane(lanes); };
        if (needs(sparse | k6)) screened.Take(sparse | k6, KernelK5Lanes(cell, limits, k6));
        if (needs(k7)) screened.Take(k7, KernelK7Lanes(cell, limits, Lanes{}));
        if (needs(heavy)) screened.Take(heavy, KernelK1Lanes(cell, limits, heavy));
        return screened;
    }

    template <int kLayer>
    static uint32_t Screen(LayerCell& cell, const StepStart& step, uint32_t previousDots) {
        const uint32_t m = step.sum;
        if constexpr (kLayer == 3) return ScreenLikeLayer3(cell, step, previousDots);
        if (m <= kSingleEnd) {  // light and sparse
            const int32_t total = step.Total(cell);
            if (PassesUndotted<kLayer>(cell, step, total)) return 0;
            const int32_t error = total - kFullDot;
            if (m <= kLightEnd) {
                SpreadLightDot(cell, error);
                return kDotD;
            }
            SpreadSparseDot(cell, error);
            return (step.e & 1) != 0 ? kDotB : kDotD;
        }
        if (m <= kMidEnd) {  // mid
            return KernelK1<false>(cell, step.amounts, step.Limits(cell, kSameInLastThree),
                                   ForcedDots<kLayer>(previousDots));
        }
        // heavy
        return KernelK1<false>(cell, step.amounts, step.Limits(cell, kTopLeftInThree),
                               ForcedDots<kLayer>(previousDots));
    }

    // Layer 3, which the bilevel engine shares but for its heavy cells: up to four dots in
    // sparse cells, the wide kernels in mid cells, and c's error split in heavy cells, where
    // pixel a looks three cells back outside the window.
    static uint32_t ScreenLikeLayer3(LayerCell& cell, const StepStart& step, uint32_t previousDots,
                                     bool bilevel = false) {
        const uint32_t m = step.sum;
        if (m <= kSingleEnd) {  // light and sparse
            const int32_t total = step.Total(cell);
            if (PassesUndotted<3>(cell, step, total)) return 0;
            if (m <= kLightEnd) {
                SpreadLightDotWide(cell, total - kFullDot, m);
                return step.RandomPixel();
            }
            return KernelK5<false>(cell, step.amounts, step.JitteredLimits(cell, kTopRowInThree));
        }
        if (m <= kWideKernelEnd)
            return KernelK5<true>(cell, step.amounts, step.Limits(cell, kTopRowInThree));
        if (m <= kMidEnd) {
            return KernelK7<false>(cell, step.amounts, step.Limits(cell, kSameInLastThree), 0,
                                   step.e);
        }
        // heavy
        const bool window = bilevel || kWindow.Holds(m);
        return KernelK1<true>(cell, step.amounts,
                              step.Limits(cell, window ? kSameInLastTwo : kTopLeftInThree),
                              previousDots);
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
    static constexpr uint32_t kLightEnd = SumSteps(17);  // 1088
    static constexpr uint32_t kDenseEndLeast = 21;
    static constexpr SumRange kWindow{SumSteps(128), SumSteps(180)};  // 8192 to 11520, layer 3

    // Any dot in the last two cells, and some pixels of the third.
    static constexpr Masks kTwoAndAHalf{0x1ff, 0x3ff, 0x4ff, 0xcff};
    static constexpr Masks kOneAndAHalf{0x1f, 0x3f, 0x4f, 0xcf};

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

    // The step in lanes: all but the single dots.
    template <int kLayer>
    static LaneScreened LaneScreen(const LaneCell& cell) {
        const Lanes m = cell.m;
        LaneScreened screened;
        const Lanes single = (m > 0) & (m <= LaneSum(kLightEnd));
        screened.Take(single & cell.Undotted(),
                      LanePass<kLayer>(cell.total, Lanes{}, cell.state.history));
        const Lanes denseEnd = ((cell.e & 15) + LaneSum(kDenseEndLeast)) * LaneSum(kSumStep);
        const Lanes dense = (m > LaneSum(kLightEnd)) & (m <= denseEnd);
        const Lanes heavy = (m > denseEnd) & (m < LaneSum(kFullCell));
        const Lanes window = kLayer == 3 ? heavy & kWindow.Holds(m) : Lanes{};
        LaneMasks masks;
        UseMasks(masks, dense, kTwoAndAHalf);
        UseMasks(masks, heavy & ~window, kOneAndAHalf);
        UseMasks(masks, window, kSameInLastTwo);
        const Lanes forced = kLayer == 2 ? dense | heavy : kLayer == 3 ? heavy : Lanes{};
        const LaneLimits limits = Limits(cell, cell.threshold, masks, forced);
        screened.Take(dense | (heavy & ~window), KernelK7Lanes(cell, limits, ~Lanes{}));
        screened.Take(window, KernelK1Lanes(cell, limits, window));
        return screened;
    }

    template <int kLayer>
    static uint32_t Screen(LayerCell& cell, const StepStart& step, uint32_t previousDots) {
        const uint32_t m = step.sum;
        if (m <= kLightEnd) {  // light
            const int32_t total = step.Total(cell);
            if (PassesUndotted<kLayer>(cell, step, total)) return 0;
            SpreadLightDot(cell, total - kFullDot, m);
            return kLayer == 3 ? Layer3LightDot(step.e, previousDots) : kDotB;
        }
        const uint32_t denseEnd = SumSteps(kDenseEndLeast + (step.e & 15));  // 1344 to 2304
        if (m <= denseEnd) {
            return KernelK7<true>(cell, step.amounts, step.Limits(cell, kTwoAndAHalf),
                                  ForcedDots<kLayer>(previousDots), step.e);
        }
        // heavy
        if (kLayer == 3 && kWindow.Holds(m)) {
            return KernelK1<true>(cell, step.amounts, step.Limits(cell, kSameInLastTwo),
                                  previousDots);
        }
        return KernelK7<true>(cell, step.amounts, step.Limits(cell, kOneAndAHalf),
                              ForcedDots<kLayer>(previousDots, true), step.e);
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

    // An idle cell of the seventh ink passes its error in four equal shares.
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
    static LaneScreened LaneScreen(const LaneCell& cell) {
        return DiffuseCell2x1::LaneScreenLikeLayer3(cell, true);
    }

    template <int kLayer>
    static uint32_t Screen(LayerCell& cell, const StepStart& step, uint32_t /*previousDots*/) {
        return DiffuseCell2x1::ScreenLikeLayer3(cell, step, 0, true);
    }
};

}  // namespace quilset::cells
