// The class rules of a cell engine's layer step as data, and the two readers of that data: the
// scalar step of one ink, and the lanes of seven inks at once.
//
// A step sorts the cell by the sum m of its four layer amounts. Between the empty cell (m = 0)
// and the full cell (m = 16320), which every engine treats alike, an engine's layer has a few
// classes, each up to a cell sum, and a class says:
//
//     kernel      how its pixels hand their error on (cell_kernels.h), or a single dot that the
//                 engine places and spreads by its own rules
//     masks       which earlier dots of the layer's history raise each pixel's threshold
//     forced      whether a pixel that the layer before dotted is dotted again without a test
//     threshold   plain, or with the draw's jitter
//     undotted    whether a cell whose total stays at or below its threshold gets no dot (and is
//                 passed on, or spread the class's own way) before any pixel is tested
//     raise       in layer 3's mid cells, the draw raises the thresholds of a and b further
//     window      a range of sums inside the class with another kernel or other masks
//
// The scalar reader branches to the class of its one cell; the lane reader works out every class
// in every lane and keeps, lane by lane, the one its cell asks for, with one run of each kernel
// for all the classes that use it. Both read the same table at compile time, so what an engine
// does is written once and both paths give the same dots.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <type_traits>
#include <utility>

#include "halftone/cell_kernels.h"
#include "halftone/cell_lanes.h"

namespace quilset::cells {

// Cell sums count 4080 to a dot (kFullDot). The engines' class bounds all fall on the steps of the
// threshold table, which a step reads at m >> 6, and are written as whole steps: SumSteps(12) is
// a sum of 768, about three sixteenths of a dot.
constexpr uint32_t kSumStep = 64;
constexpr uint32_t SumSteps(uint32_t steps) { return steps * kSumStep; }
static_assert(kFullCell == SumSteps(255));

// The end of the densest class: every sum below the full cell.
constexpr uint32_t kBelowFull = kFullCell - 1;

// A bound as the lanes compare it: every sum fits an int32_t lane.
constexpr int32_t LaneSum(uint32_t sum) { return static_cast<int32_t>(sum); }

// The cell sums above `from` and up to `to`.
struct SumRange {
    uint32_t from = 0;
    uint32_t to = 0;

    constexpr bool Holds(uint32_t m) const { return m > from && m <= to; }
    Lanes Holds(Lanes m) const { return (m > LaneSum(from)) & (m <= LaneSum(to)); }
};

// In layer 3 a mid cell's draw raises the thresholds of a and b by this much, in 4080ths of a
// dot.
constexpr int32_t kLayer3MidRaise = 1920;

// The kernels, with the second form of each pair named apart; one lane kernel serves both forms.
enum class Kernel : uint8_t {
    kSingleDot,  // at most one dot, placed and spread by the engine's own step
    kK1,
    kK1s,  // K1 with c's error split
    kK2,
    kK3,
    kK4,  // K3 steered
    kK5,
    kK6,
    kK7,
    kK8,
};

constexpr bool IsSecondForm(Kernel kernel) {
    return kernel == Kernel::kK1s || kernel == Kernel::kK4 || kernel == Kernel::kK6 ||
           kernel == Kernel::kK8;
}

// The first form of a kernel's pair: the lane kernel that runs it.
constexpr Kernel LaneKernelOf(Kernel kernel) {
    switch (kernel) {
    case Kernel::kK1s: return Kernel::kK1;
    case Kernel::kK4: return Kernel::kK3;
    case Kernel::kK6: return Kernel::kK5;
    case Kernel::kK8: return Kernel::kK7;
    default: return kernel;
    }
}

// The base of a class's thresholds: thr by the cell sum, or thr + J with the draw's jitter.
enum class Threshold : uint8_t { kPlain, kJittered };

// What a class does with a cell whose total (its error and its sum) stays at or below the base
// threshold, before any pixel is tested.
enum class Undotted : uint8_t {
    kScreened,  // nothing: the kernel screens every cell of the class
    kPassed,    // no dot, and the engine's pass
    kSpread,    // no dot, and the class's own spread
};

// Where a cell without a dot sends its total W, each field a share of W (kHalf to kSixteenth):
// "complete" with extra to column t-2, x, y, z and v; the row at t+3; the two carries. And
// whether the cell joins the history as one without dots.
struct UndottedSpread {
    uint8_t extra = 0;
    uint8_t x = 0;
    uint8_t y = 0;
    uint8_t z = 0;
    uint8_t v = 0;
    uint8_t plus3 = 0;
    uint8_t carryTop = 0;
    uint8_t carryBottom = 0;
    bool joinsHistory = false;
};

// Sums inside a class where another kernel, or other masks, take over.
struct SumWindow {
    SumRange sums;
    Kernel kernel = Kernel::kSingleDot;
    Masks masks{};

    constexpr bool Exists() const { return sums.to > sums.from; }
};

// One class of a layer: the sums up to `end`, and how its cells are screened. Built from
// SingleDot or PerPixel and the changes below, so that a table reads a class a line.
struct ClassRule {
    uint32_t end = 0;
    bool drawnEnd = false;  // the end moves up by (draw & 15) steps of the sum
    Kernel kernel = Kernel::kSingleDot;
    Masks masks{};
    bool forced = false;
    Threshold threshold = Threshold::kPlain;
    Undotted undotted = Undotted::kScreened;
    UndottedSpread spread{};
    bool raisesTopRow = false;  // layer 3's mid raise of a and b
    SumWindow window{};

    constexpr uint32_t End(uint32_t e) const { return end + (drawnEnd ? SumSteps(e & 15) : 0); }
    Lanes End(Lanes e) const {
        return drawnEnd ? (e & 15) * LaneSum(kSumStep) + LaneSum(end) : Lanes{} + LaneSum(end);
    }

    constexpr ClassRule Forced(bool forcedDots = true) const {
        ClassRule rule = *this;
        rule.forced = forcedDots;
        return rule;
    }
    // A pretest against the jittered threshold, which a cell that stays at or below it passes.
    constexpr ClassRule PassesUndotted() const {
        ClassRule rule = *this;
        rule.threshold = Threshold::kJittered;
        rule.undotted = Undotted::kPassed;
        return rule;
    }
    // A pretest against the plain threshold, below which the cell spreads its total so.
    constexpr ClassRule SpreadsUndotted(UndottedSpread undottedSpread) const {
        ClassRule rule = *this;
        rule.undotted = Undotted::kSpread;
        rule.spread = undottedSpread;
        return rule;
    }
    constexpr ClassRule RaisesTopRow(bool raises = true) const {
        ClassRule rule = *this;
        rule.raisesTopRow = raises;
        return rule;
    }
    constexpr ClassRule EndDrawn() const {
        ClassRule rule = *this;
        rule.drawnEnd = true;
        return rule;
    }
    constexpr ClassRule Window(SumRange sums, Kernel windowKernel, Masks windowMasks) const {
        ClassRule rule = *this;
        rule.window = {sums, windowKernel, windowMasks};
        return rule;
    }
};

// At most one dot, which the engine's PlaceSingleDot places and spreads; a cell whose total stays
// at or below the jittered threshold passes it on.
constexpr ClassRule SingleDot(uint32_t end) { return ClassRule{.end = end}.PassesUndotted(); }

// Every pixel tested, in the order a, b, c, d, by `kernel` with `masks`.
constexpr ClassRule PerPixel(uint32_t end, Kernel kernel, Masks masks) {
    return {.end = end, .kernel = kernel, .masks = masks};
}

// The classes of one layer in rising sums; the last ends at kBelowFull.
struct LayerRules {
    static constexpr int kMostClasses = 5;

    std::array<ClassRule, kMostClasses> classes{};
    int count = 0;
    // In lanes, a kernel that no lane takes is skipped: worth its test where a cell's inks mostly
    // fall in one or two of a layer's kernels.
    bool skipsIdleKernels = false;

    constexpr LayerRules(std::initializer_list<ClassRule> rules) {
        for (const ClassRule& rule : rules) classes.at(static_cast<size_t>(count++)) = rule;
    }

    constexpr LayerRules SkippingIdleKernels(bool skips = true) const {
        LayerRules rules = *this;
        rules.skipsIdleKernels = skips;
        return rules;
    }
    constexpr LayerRules WithoutForcedDots() const {
        LayerRules rules = *this;
        for (ClassRule& rule : rules.classes) rule.forced = false;
        return rules;
    }
    // The densest class with these masks at every sum.
    constexpr LayerRules WithDensestMasks(Masks masks) const {
        LayerRules rules = *this;
        ClassRule& densest = rules.classes.at(static_cast<size_t>(count - 1));
        densest.masks = masks;
        densest.window = {};
        return rules;
    }
};

// An engine's rules for one layer.
template <typename Engine, int kLayer>
constexpr const LayerRules& kRulesOf = Engine::kRules[kLayer - 1];

// Whether the rules make sense: classes in rising sums up to the full cell, single dots only
// with their pretest, no forced dots for the kernels without them.
constexpr bool RulesHold(const LayerRules& rules) {
    if (rules.count < 1 ||
        rules.classes.at(static_cast<size_t>(rules.count - 1)).end != kBelowFull) {
        return false;
    }
    uint32_t below = 0;
    for (int index = 0; index < rules.count; ++index) {
        const ClassRule& rule = rules.classes.at(static_cast<size_t>(index));
        const uint32_t least = rule.End(0);
        if (least <= below || rule.End(15) > kBelowFull) return false;
        below = rule.End(15);
        const bool single = rule.kernel == Kernel::kSingleDot;
        if (single && rule.undotted != Undotted::kPassed) return false;
        const bool noForced = LaneKernelOf(rule.kernel) == Kernel::kK5 ||
                              LaneKernelOf(rule.window.kernel) == Kernel::kK5;
        if ((single || noForced) && rule.forced) return false;
        if (rule.window.Exists() && rule.window.kernel == Kernel::kSingleDot) return false;
    }
    return true;
}

// Runs body(std::integral_constant<int, i>) for i = 0 to kCount - 1, each with its index known at
// compile time.
template <int kCount, typename Body>
[[gnu::always_inline]] inline void ForEachClass(Body&& body) {
    [&]<int... kIndex>(std::integer_sequence<int, kIndex...>) __attribute__((always_inline)) {
        (body(std::integral_constant<int, kIndex>{}), ...);
    }
    (std::make_integer_sequence<int, kCount>{});
}

// ---------------------------------------------------------------------------------------------
// The scalar step of one ink.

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
    int32_t Base(Threshold base) const {
        return base == Threshold::kJittered ? threshold + jitter : threshold;
    }
};

inline void SpreadUndotted(LayerCell& cell, int32_t total, const UndottedSpread& spread) {
    cell.Complete(Share(total, spread.extra), Share(total, spread.x), Share(total, spread.y),
                  Share(total, spread.z), Share(total, spread.v));
    if (spread.plus3 != 0) cell.Add(3, Share(total, spread.plus3));
    cell.s.carryTop = Share(total, spread.carryTop);
    cell.s.carryBottom = Share(total, spread.carryBottom);
    if (spread.joinsHistory) cell.s.history <<= 4;
}

template <Kernel kKernel>
[[gnu::always_inline]] inline uint32_t RunKernel(LayerCell& cell, const StepStart& step,
                                                 CellValues limits, uint32_t forced) {
    if constexpr (kKernel == Kernel::kK1 || kKernel == Kernel::kK1s) {
        return KernelK1<kKernel == Kernel::kK1s>(cell, step.amounts, limits, forced);
    } else if constexpr (kKernel == Kernel::kK2) {
        return KernelK2(cell, step.amounts, limits, forced);
    } else if constexpr (kKernel == Kernel::kK3 || kKernel == Kernel::kK4) {
        return KernelK3<kKernel == Kernel::kK4>(cell, step.amounts, limits, forced, step.e);
    } else if constexpr (kKernel == Kernel::kK5 || kKernel == Kernel::kK6) {
        return KernelK5<kKernel == Kernel::kK6>(cell, step.amounts, limits);
    } else {
        static_assert(kKernel == Kernel::kK7 || kKernel == Kernel::kK8);
        return KernelK7<kKernel == Kernel::kK8>(cell, step.amounts, limits, forced, step.e);
    }
}

// One cell of a class that is neither empty nor full.
template <typename Engine, int kLayer, int kClass>
[[gnu::always_inline]] inline uint32_t ScreenClass(LayerCell& cell, const StepStart& step,
                                                   uint32_t previousDots) {
    constexpr ClassRule kRule = kRulesOf<Engine, kLayer>.classes[kClass];
    const int32_t base = step.Base(kRule.threshold);
    if constexpr (kRule.undotted != Undotted::kScreened) {
        const int32_t total = step.Total(cell);
        if (total <= base) {
            if constexpr (kRule.undotted == Undotted::kPassed) {
                Engine::template Pass<kLayer>(cell, total, step);
            } else {
                SpreadUndotted(cell, total, kRule.spread);
            }
            return 0;
        }
        if constexpr (kRule.kernel == Kernel::kSingleDot) {
            return Engine::template PlaceSingleDot<kLayer>(cell, step, total, previousDots);
        }
    }
    if constexpr (kRule.kernel != Kernel::kSingleDot) {
        const uint32_t forced = kRule.forced ? previousDots : 0;
        const auto limits = [&](const Masks& masks) {
            return Thresholds(base, step.draw.thresholdRaise, cell.s.history, masks);
        };
        if constexpr (kRule.window.Exists()) {
            if (kRule.window.sums.Holds(step.sum)) {
                return RunKernel<kRule.window.kernel>(cell, step, limits(kRule.window.masks),
                                                      forced);
            }
        }
        CellValues thresholds = limits(kRule.masks);
        if constexpr (kRule.raisesTopRow) {
            thresholds.a += (step.e & 1) != 0 ? kLayer3MidRaise : 0;
            thresholds.b += (step.e & 2) != 0 ? kLayer3MidRaise : 0;
        }
        return RunKernel<kRule.kernel>(cell, step, thresholds, forced);
    }
}

// The classes from kClass on: the first whose end the cell sum does not pass.
template <typename Engine, int kLayer, int kClass = 0>
[[gnu::always_inline]] inline uint32_t ScreenByRules(LayerCell& cell, const StepStart& step,
                                                     uint32_t previousDots) {
    constexpr const LayerRules& kRules = kRulesOf<Engine, kLayer>;
    static_assert(RulesHold(kRules));
    if constexpr (kClass + 1 < kRules.count) {
        if (step.sum > kRules.classes[kClass].End(step.e)) {
            return ScreenByRules<Engine, kLayer, kClass + 1>(cell, step, previousDots);
        }
    }
    return ScreenClass<Engine, kLayer, kClass>(cell, step, previousDots);
}

// ---------------------------------------------------------------------------------------------
// The lanes of seven inks.

[[gnu::always_inline]] inline LaneOutcome SpreadUndottedLanes(Lanes total,
                                                              const UndottedSpread& spread,
                                                              Lanes history) {
    LaneOutcome outcome;
    outcome.extra = ShareLanes(total, spread.extra);
    outcome.x = ShareLanes(total, spread.x);
    outcome.y = ShareLanes(total, spread.y);
    outcome.z = ShareLanes(total, spread.z);
    outcome.v = ShareLanes(total, spread.v);
    outcome.addPlus3 = ShareLanes(total, spread.plus3);
    outcome.carryTop = ShareLanes(total, spread.carryTop);
    outcome.carryBottom = ShareLanes(total, spread.carryBottom);
    outcome.history = spread.joinsHistory ? history << 4 : history;
    return outcome;
}

template <Kernel kLaneKernel>
[[gnu::always_inline]] inline LaneOutcome RunLaneKernel(const LaneCell& cell,
                                                        const LaneLimits& limits,
                                                        Lanes secondForm) {
    if constexpr (kLaneKernel == Kernel::kK1) {
        return KernelK1Lanes(cell, limits, secondForm);
    } else if constexpr (kLaneKernel == Kernel::kK2) {
        return KernelK2Lanes(cell, limits);
    } else if constexpr (kLaneKernel == Kernel::kK3) {
        return KernelK3Lanes(cell, limits, secondForm);
    } else if constexpr (kLaneKernel == Kernel::kK5) {
        return KernelK5Lanes(cell, limits, secondForm);
    } else {
        static_assert(kLaneKernel == Kernel::kK7);
        return KernelK7Lanes(cell, limits, secondForm);
    }
}

// The lanes of one class of a layer, worked out where they are needed: the compiler merges the
// repeats, and the masks stay in registers.
template <typename Engine, int kLayer, int kClass>
struct ClassLanes {
    static constexpr ClassRule kRule = kRulesOf<Engine, kLayer>.classes[kClass];

    // The lanes whose cell sum falls in the class.
    [[gnu::always_inline]] static Lanes All(const LaneCell& cell) {
        const Lanes upTo = cell.m <= kRule.End(cell.e);
        if constexpr (kClass == 0) {
            return (cell.m > 0) & upTo;
        } else {
            return (cell.m > kRulesOf<Engine, kLayer>.classes[kClass - 1].End(cell.e)) & upTo;
        }
    }
    // Those whose total stays at or below the class's threshold, where the class tests that.
    [[gnu::always_inline]] static Lanes Undotted(const LaneCell& cell) {
        if constexpr (kRule.undotted == Undotted::kScreened) {
            return Lanes{};
        } else {
            const Lanes base = kRule.threshold == Threshold::kJittered
                                   ? cell.threshold + cell.Jitter()
                                   : cell.threshold;
            return All(cell) & (cell.total <= base);
        }
    }
    // Those that the class's window takes.
    [[gnu::always_inline]] static Lanes Window(const LaneCell& cell) {
        if constexpr (kRule.window.Exists()) {
            return All(cell) & kRule.window.sums.Holds(cell.m) & ~Undotted(cell);
        } else {
            return Lanes{};
        }
    }
    // Those that the class's own kernel screens.
    [[gnu::always_inline]] static Lanes Screened(const LaneCell& cell) {
        if constexpr (kRule.kernel == Kernel::kSingleDot) {
            return Lanes{};
        } else {
            Lanes lanes = All(cell);
            if constexpr (kRule.undotted != Undotted::kScreened) lanes &= ~Undotted(cell);
            if constexpr (kRule.window.Exists()) lanes &= ~kRule.window.sums.Holds(cell.m);
            return lanes;
        }
    }
};

// Every class but the single dots in lanes: the lanes it screens, and what they hand on.
template <typename Engine, int kLayer>
[[gnu::always_inline]] inline LaneScreened ScreenLanesByRules(const LaneCell& cell) {
    constexpr const LayerRules& kRules = kRulesOf<Engine, kLayer>;
    static_assert(RulesHold(kRules));
    constexpr int kCount = kRules.count;

    // The cells that stay undotted: passed on, or spread by their class.
    LaneScreened result;
    Lanes passed{};
    ForEachClass<kCount>([&](auto index) __attribute__((always_inline)) {
        using Class = ClassLanes<Engine, kLayer, decltype(index)::value>;
        if constexpr (Class::kRule.undotted == Undotted::kPassed) {
            passed |= Class::Undotted(cell);
        } else if constexpr (Class::kRule.undotted == Undotted::kSpread) {
            result.Take(Class::Undotted(cell),
                        SpreadUndottedLanes(cell.total, Class::kRule.spread, cell.state.history));
        }
    });
    constexpr bool kPassesUndotted = [&] {
        for (int index = 0; index < kCount; ++index) {
            if (kRules.classes[index].undotted == Undotted::kPassed) return true;
        }
        return false;
    }();
    if constexpr (kPassesUndotted) {
        result.Take(passed,
                    Engine::template LanePass<kLayer>(cell.total, Lanes{}, cell.state.history));
    }

    // One set of masks a lane: those of the densest class where no other class says otherwise,
    // and each other set once for all the classes that use it.
    constexpr Masks kDensestMasks = kRules.classes[kCount - 1].masks;
    LaneMasks masks{.a = Lanes{} + static_cast<int32_t>(kDensestMasks.a),
                    .b = Lanes{} + static_cast<int32_t>(kDensestMasks.b),
                    .c = Lanes{} + static_cast<int32_t>(kDensestMasks.c),
                    .d = Lanes{} + static_cast<int32_t>(kDensestMasks.d)};
    ForEachClass<kCount>([&](auto index) __attribute__((always_inline)) {
        using Class = ClassLanes<Engine, kLayer, decltype(index)::value>;
        constexpr int kClass = decltype(index)::value;
        constexpr ClassRule kRule = Class::kRule;
        constexpr bool kFirstOfItsMasks = [] {
            for (int earlier = 0; earlier < kClass; ++earlier) {
                const ClassRule& rule = kRulesOf<Engine, kLayer>.classes[earlier];
                if (rule.kernel != Kernel::kSingleDot && rule.masks == Class::kRule.masks) {
                    return false;
                }
            }
            return true;
        }();
        if constexpr (kRule.kernel != Kernel::kSingleDot && kFirstOfItsMasks &&
                      !(kRule.masks == kDensestMasks)) {
            Lanes lanes{};
            ForEachClass<kCount>([&](auto other) __attribute__((always_inline)) {
                using Other = ClassLanes<Engine, kLayer, decltype(other)::value>;
                if constexpr (Other::kRule.kernel != Kernel::kSingleDot &&
                              Other::kRule.masks == kRule.masks) {
                    lanes |= Other::All(cell);
                }
            });
            UseMasks(masks, lanes, kRule.masks);
        }
        if constexpr (kRule.window.Exists() && !(kRule.window.masks == kRule.masks)) {
            UseMasks(masks, Class::All(cell) & kRule.window.sums.Holds(cell.m), kRule.window.masks);
        }
    });

    // The thresholds' base, the raise of a and b, and the forced dots, where the classes ask.
    Lanes jittered{};
    Lanes raised{};
    Lanes forced{};
    ForEachClass<kCount>([&](auto index) __attribute__((always_inline)) {
        using Class = ClassLanes<Engine, kLayer, decltype(index)::value>;
        constexpr ClassRule kRule = Class::kRule;
        if constexpr (kRule.kernel != Kernel::kSingleDot) {
            if constexpr (kRule.threshold == Threshold::kJittered) jittered |= Class::All(cell);
            if constexpr (kRule.raisesTopRow) raised |= Class::All(cell);
            if constexpr (kRule.forced) forced |= Class::All(cell);
        }
    });
    const auto raise = [&](int32_t bit) {
        return raised & ((cell.e & bit) != 0) & kLayer3MidRaise;
    };
    const LaneLimits limits = Limits(cell, cell.threshold + (cell.Jitter() & jittered), masks,
                                     forced, raise(1), raise(2));

    // Each lane kernel once, for the lanes of every class (and window) that uses one of its
    // forms; `secondForm` marks the lanes of its second form.
    ForEachClass<5>([&](auto kernelIndex) __attribute__((always_inline)) {
        constexpr Kernel kLaneKernel = std::array{Kernel::kK1, Kernel::kK2, Kernel::kK3,
                                                  Kernel::kK5, Kernel::kK7}[kernelIndex];
        constexpr auto kUses = [](Kernel kernel) { return LaneKernelOf(kernel) == kLaneKernel; };
        constexpr std::pair<int, int> kForms = [&] {
            std::pair<int, int> forms{};  // classes and windows of the first form, the second
            const auto count = [&](Kernel kernel) {
                if (kUses(kernel)) (IsSecondForm(kernel) ? forms.second : forms.first) += 1;
            };
            for (int index = 0; index < kCount; ++index) {
                const ClassRule& rule = kRules.classes[index];
                count(rule.kernel);
                if (rule.window.Exists()) count(rule.window.kernel);
            }
            return forms;
        }();
        if constexpr (kForms.first + kForms.second > 0) {
            Lanes lanes{};
            Lanes second{};
            ForEachClass<kCount>([&](auto index) __attribute__((always_inline)) {
                using Class = ClassLanes<Engine, kLayer, decltype(index)::value>;
                constexpr ClassRule kRule = Class::kRule;
                if constexpr (kRule.kernel != Kernel::kSingleDot && kUses(kRule.kernel)) {
                    lanes |= Class::Screened(cell);
                    if constexpr (IsSecondForm(kRule.kernel)) second |= Class::Screened(cell);
                }
                if constexpr (kRule.window.Exists() && kUses(kRule.window.kernel)) {
                    lanes |= Class::Window(cell);
                    if constexpr (IsSecondForm(kRule.window.kernel)) second |= Class::Window(cell);
                }
            });
            // Where one form serves all, the kernel needs no mask to tell them apart.
            const Lanes secondForm = kForms.first == 0    ? ~Lanes{}
                                     : kForms.second == 0 ? Lanes{}
                                                          : second;
            if (!kRules.skipsIdleKernels || AnyLane(lanes)) {
                result.Take(lanes, RunLaneKernel<kLaneKernel>(cell, limits, secondForm));
            }
        }
    });
    return result;
}

}  // namespace quilset::cells
