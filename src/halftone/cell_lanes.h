// The layer step of the seven inks of one layer at once: one lane an ink, eight 32-bit lanes.
//
// The inks never share error, so the same step runs side by side. Each layer's seven error rows
// are stored interleaved (CellErrorRows), one entry of every ink a column, so that the entries of
// column t are one load:
//
//     column      t-2                 t-1                 t                   t+1
//               ┌──────────────────┬──────────────────┬──────────────────┬──────────────────┐
//     entries   │ k0 k1 k2 ... k6 ·│ k0 k1 k2 ... k6 ·│ k0 k1 k2 ... k6 ·│ k0 k1 k2 ... k6 ·│
//               └──────────────────┴──────────────────┴──────────────────┴──────────────────┘
//                 written            written            read               read
//
// Every lane works out the empty and the full cell, a single-dot cell that stays below its
// threshold, and each per-pixel kernel of the engine (the engine's rules table says which cell
// sums take which, cell_rules.h), and keeps the one its cell asks for; a kernel that no lane takes
// may be skipped. A lane whose cell places a single dot, whose error spreads wide along the row, is
// stepped alone afterwards by the engine's scalar step on its own entries: a few in a thousand
// steps. Lane 7 holds no ink and always sees an empty cell.
//
// The step is written once with the compiler's vector types and built twice, for the baseline
// processor and for one with AVX2. Integer operations only, so the dots never depend on the
// processor.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "halftone/cell_kernels.h"

// Lanes travel by value between inlined functions only; the warning about the ABI of 32-byte
// vectors on processors without AVX does not concern them.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace quilset::cells {

using Lanes = int32_t __attribute__((vector_size(32)));
using LaneBits = uint32_t __attribute__((vector_size(32)));

constexpr int kLaneCount = 8;

[[gnu::always_inline]] inline Lanes LoadLanes(const int32_t* at) {
    Lanes lanes;
    std::memcpy(&lanes, at, sizeof(lanes));
    return lanes;
}

[[gnu::always_inline]] inline void StoreLanes(int32_t* at, Lanes lanes) {
    std::memcpy(at, &lanes, sizeof(lanes));
}

// Sixteen-bit values of the first pass, widened.
[[gnu::always_inline]] inline Lanes WidenLanes(const int16_t* at) {
    using Narrow = int16_t __attribute__((vector_size(16)));
    Narrow narrow;
    std::memcpy(&narrow, at, sizeof(narrow));
    return __builtin_convertvector(narrow, Lanes);
}

// Where `keep` is all ones, `chosen`; elsewhere `other`. A mask is all ones or all zeros a lane,
// so its sign says which: one blend where the processor has it.
[[gnu::always_inline]] inline Lanes Select(Lanes keep, Lanes chosen, Lanes other) {
    return keep < 0 ? chosen : other;
}

// Whether any lane of a mask is set.
[[gnu::always_inline]] inline bool AnyLane(Lanes mask) {
    using Quads = uint64_t __attribute__((vector_size(32)));
    Quads quads;
    std::memcpy(&quads, &mask, sizeof(quads));
    return ((quads[0] | quads[1]) | (quads[2] | quads[3])) != 0;
}

// One bit a lane, lane 0 in bit 0.
[[gnu::always_inline]] inline uint32_t LaneMaskBits(Lanes mask) {
    uint32_t bits = 0;
    for (int lane = 0; lane < kLaneCount; ++lane) bits |= (mask[lane] != 0 ? 1U : 0U) << lane;
    return bits;
}

// The LayerState of seven inks, one a lane.
struct LaneState {
    Lanes activity{};
    Lanes history{};
    Lanes pending0{};
    Lanes pending1{};
    Lanes pending2{};
    Lanes carryTop{};
    Lanes carryBottom{};

    // One lane of each field, read from a copy so that the state itself stays in registers.
    [[gnu::always_inline]] LayerState Lane(int lane) const {
        const auto at = [lane](Lanes lanes) {
            std::array<int32_t, kLaneCount> entries;
            std::memcpy(entries.data(), &lanes, sizeof(lanes));
            return entries[static_cast<size_t>(lane)];
        };
        return {.activity = static_cast<uint32_t>(at(activity)),
                .history = static_cast<uint32_t>(at(history)),
                .pending0 = at(pending0),
                .pending1 = at(pending1),
                .pending2 = at(pending2),
                .carryTop = at(carryTop),
                .carryBottom = at(carryBottom)};
    }
    [[gnu::always_inline]] void SetLane(int lane, const LayerState& state) {
        activity[lane] = static_cast<int32_t>(state.activity);
        history[lane] = static_cast<int32_t>(state.history);
        pending0[lane] = state.pending0;
        pending1[lane] = state.pending1;
        pending2[lane] = state.pending2;
        carryTop[lane] = state.carryTop;
        carryBottom[lane] = state.carryBottom;
    }
};

// A shift right that lanes do as unsigned values: the activity register and the history.
[[gnu::always_inline]] inline Lanes ShiftRightUnsigned(Lanes lanes, int count) {
    return __builtin_convertvector(__builtin_convertvector(lanes, LaneBits) >> count, Lanes);
}

// What a lane step knows of its cell: the layer amounts of a, b, c and d, the cell sum, the draw
// and the raise, the threshold by the cell sum, the error of the row at t and t+1, the error that
// reaches the cell and that error with the cell sum (the total of the single-dot classes), the
// layer's state and the dots of the layer before.
struct LaneCell {
    Lanes a, b, c, d;
    Lanes m;
    Lanes e;
    Lanes raise;
    Lanes threshold;
    Lanes rowT, rowT1;
    Lanes incoming;
    Lanes total;
    Lanes previous;
    LaneState state;

    Lanes Jitter() const { return (e & 15) * 4; }
    // A cell of a single-dot class whose total stays at or below the jittered threshold.
    Lanes Undotted() const { return total <= threshold + Jitter(); }
};

// What a lane's cell hands on: the error for the next cell and the next pair, and its dots.
// "Complete" as in cell_kernels.h: column t-2 gets pending0 + extra, t-1 gets pending1 + x, and
// then pending0 = pending2 + y, pending1 = z, pending2 = v. A few rules also add to the row at
// t-4, t-3, t+3 or t+4.
struct LaneOutcome {
    Lanes extra{};
    Lanes x{};
    Lanes y{};
    Lanes z{};
    Lanes v{};
    Lanes carryTop{};
    Lanes carryBottom{};
    Lanes history{};
    Lanes dots{};
    Lanes addMinus4{};
    Lanes addMinus3{};
    Lanes addPlus3{};
    Lanes addPlus4{};
};

[[gnu::always_inline]] inline LaneOutcome SelectOutcome(Lanes keep, const LaneOutcome& chosen,
                                                        const LaneOutcome& other) {
    return {Select(keep, chosen.extra, other.extra),
            Select(keep, chosen.x, other.x),
            Select(keep, chosen.y, other.y),
            Select(keep, chosen.z, other.z),
            Select(keep, chosen.v, other.v),
            Select(keep, chosen.carryTop, other.carryTop),
            Select(keep, chosen.carryBottom, other.carryBottom),
            Select(keep, chosen.history, other.history),
            Select(keep, chosen.dots, other.dots),
            Select(keep, chosen.addMinus4, other.addMinus4),
            Select(keep, chosen.addMinus3, other.addMinus3),
            Select(keep, chosen.addPlus3, other.addPlus3),
            Select(keep, chosen.addPlus4, other.addPlus4)};
}

// The outcome of the lanes that a rule screens, and which lanes those are.
struct LaneScreened {
    Lanes use{};
    LaneOutcome outcome;

    // The lanes in `keep` (of those not yet taken) take `chosen`.
    void Take(Lanes keep, const LaneOutcome& chosen) {
        outcome = SelectOutcome(keep, chosen, outcome);
        use |= keep;
    }
};

[[gnu::always_inline]] inline Lanes ShareLanes(Lanes total, uint8_t parts) {
    Lanes share{};
    if ((parts & kHalf) != 0) share += total >> 1;
    if ((parts & kQuarter) != 0) share += total >> 2;
    if ((parts & kEighth) != 0) share += total >> 3;
    if ((parts & kSixteenth) != 0) share += total >> 4;
    return share;
}

// A pass of `total` with the given shares; the history stays.
[[gnu::always_inline]] inline LaneOutcome PassLanes(Lanes total, const PassShares& pass,
                                                    Lanes history) {
    LaneOutcome outcome;
    outcome.x = ShareLanes(total, pass.x);
    outcome.y = ShareLanes(total, pass.y);
    outcome.v = ShareLanes(total, pass.v);
    outcome.carryTop = ShareLanes(total, pass.carryTop);
    outcome.history = history;
    return outcome;
}

// An empty cell after the activity has run out: what reaches it is abandoned; carryBottom and
// pending1 stay.
[[gnu::always_inline]] inline LaneOutcome DropLanes(const LaneState& state) {
    LaneOutcome outcome;
    outcome.z = state.pending1;
    outcome.carryBottom = state.carryBottom;
    outcome.history = state.history;
    return outcome;
}

// The masks of Masks, one set a lane.
struct LaneMasks {
    Lanes a{}, b{}, c{}, d{};
};

// Lanes in `keep` take `chosen`.
[[gnu::always_inline]] inline void UseMasks(LaneMasks& masks, Lanes keep, const Masks& chosen) {
    const auto pick = [&](Lanes current, uint32_t mask) {
        return Select(keep, Lanes{} + static_cast<int32_t>(mask), current);
    };
    masks.a = pick(masks.a, chosen.a);
    masks.b = pick(masks.b, chosen.b);
    masks.c = pick(masks.c, chosen.c);
    masks.d = pick(masks.d, chosen.d);
}

// The thresholds and forced dots with which a kernel screens each lane's pixels.
struct LaneLimits {
    Lanes a{}, b{}, c{}, d{};
    Lanes forced{};  // dot bits placed without a test
};

// Thresholds from a base (thr, or thr + J), raised where the history meets the masks, and a and
// b raised further by `extraA` and `extraB`.
[[gnu::always_inline]] inline LaneLimits Limits(const LaneCell& cell, Lanes base,
                                                const LaneMasks& masks, Lanes forced,
                                                Lanes extraA = Lanes{}, Lanes extraB = Lanes{}) {
    const auto raised = [&](Lanes mask) {
        return base + (cell.raise & ((cell.state.history & mask) != 0));
    };
    return {.a = raised(masks.a) + extraA,
            .b = raised(masks.b) + extraB,
            .c = raised(masks.c),
            .d = raised(masks.d),
            .forced = cell.previous & forced};
}

// The pixels of a kernel in the order a, b, c, d, as PixelScreen does it one lane at a time.
class LanePixelScreen {
public:
    LanePixelScreen(const LaneCell& cell, const LaneLimits& limits)
        : cell_(cell), limits_(limits) {}

    Lanes A() { return Screen(cell_.a + cell_.rowT + cell_.state.carryTop, limits_.a, kDotA); }
    Lanes B(Lanes sent) { return Screen(cell_.b + cell_.rowT1 + sent, limits_.b, kDotB); }
    Lanes C(Lanes sent) {
        return Screen(cell_.c + cell_.state.carryBottom + sent, limits_.c, kDotC);
    }
    Lanes D(Lanes sent) { return Screen(cell_.d + sent, limits_.d, kDotD); }

    Lanes Dots() const { return dots_; }

    // The outcome with the cell's dots, which join the history.
    LaneOutcome Outcome() const {
        LaneOutcome outcome;
        outcome.dots = dots_;
        outcome.history = (cell_.state.history << 4) | dots_;
        return outcome;
    }

private:
    Lanes Screen(Lanes total, Lanes limit, uint32_t pixel) {
        const auto bit = static_cast<int32_t>(pixel);
        const Lanes dot = (total > limit) | ((limits_.forced & bit) != 0);  // all ones if dotted
        dots_ |= dot & bit;
        return total - (dot & kFullDot);
    }

    const LaneCell& cell_;
    const LaneLimits& limits_;
    Lanes dots_{};
};

// The kernels of cell_kernels.h, lane by lane; where a kernel has two forms, `variant` chooses
// the second form in its lanes.

// K1, and K1s in the `split` lanes.
[[gnu::always_inline]] inline LaneOutcome KernelK1Lanes(const LaneCell& cell,
                                                        const LaneLimits& limits, Lanes split) {
    LanePixelScreen pixels(cell, limits);
    const Lanes ea = pixels.A() >> 2;
    const Lanes eb = pixels.B(ea + (ea >> 1)) >> 2;
    const Lanes c = pixels.C(eb + ea + (ea >> 1));
    const Lanes c4 = c >> 2;
    const Lanes c32 = (c >> 5) & split;
    const Lanes ed = pixels.D(c4 + c32 + eb + ea) >> 2;
    LaneOutcome outcome = pixels.Outcome();
    outcome.x = c4 - c32;
    outcome.y = c4 + c32 + (ed >> 1);
    outcome.z = c4 - c32 + ed;
    outcome.v = ed;
    outcome.carryTop = eb + (ed >> 1);
    outcome.carryBottom = eb + ed;
    return outcome;
}

// K2.
[[gnu::always_inline]] inline LaneOutcome KernelK2Lanes(const LaneCell& cell,
                                                        const LaneLimits& limits) {
    LanePixelScreen pixels(cell, limits);
    const Lanes ea = pixels.A() >> 2;
    const Lanes b = pixels.B(ea + (ea >> 1));
    const Lanes b3 = (b >> 2) + (b >> 3);
    const Lanes ec = pixels.C(b3 + ea + (ea >> 1)) >> 2;
    const Lanes d = pixels.D(ec + ea + b3);
    const Lanes d3 = (d >> 2) + (d >> 3);
    LaneOutcome outcome = pixels.Outcome();
    outcome.carryTop = b >> 3;
    outcome.carryBottom = (b >> 3) + (d >> 3);
    outcome.x = ec;
    outcome.y = ec + d3;
    outcome.z = ec + d3;
    outcome.v = d >> 3;
    return outcome;
}

// K3, and K4 in the `steered` lanes.
[[gnu::always_inline]] inline LaneOutcome KernelK3Lanes(const LaneCell& cell,
                                                        const LaneLimits& limits, Lanes steered) {
    LanePixelScreen pixels(cell, limits);
    const Lanes a = pixels.A();
    const Lanes b = pixels.B(a >> 2);
    const Lanes c = pixels.C((a >> 1) + (b >> 3));
    const Lanes d = pixels.D((a >> 2) + (b >> 1) + (c >> 2));
    LaneOutcome outcome = pixels.Outcome();
    outcome.x = c >> 2;
    outcome.v = d >> 3;
    // K3, and K4 with a dot at d and e & 3 zero, share their carries.
    const Lanes dotD = (pixels.Dots() & static_cast<int32_t>(kDotD)) != 0;
    const Lanes drawn = (cell.e & 3) != 0;
    const Lanes steeredD = steered & dotD;
    outcome.carryTop = Select(steered & ~dotD, b >> 2, (b >> 2) + (d >> 3));
    outcome.carryBottom = (b >> 3) + Select(steeredD & drawn, d >> 2, d >> 3);
    outcome.y = (c >> 2) + (c >> 3) + Select(steered, d >> 2, d >> 3);
    const Lanes steeredZ = (c >> 3) + Select(dotD, (d >> 2) + ((d >> 3) & ~drawn), d >> 1);
    outcome.z = Select(steered, steeredZ, (c >> 3) + (d >> 1));
    return outcome;
}

// K5, and K6 in the `k6` lanes; neither has forced dots.
[[gnu::always_inline]] inline LaneOutcome KernelK5Lanes(const LaneCell& cell,
                                                        const LaneLimits& limits, Lanes k6) {
    LanePixelScreen pixels(cell, limits);
    const Lanes a = pixels.A();
    const Lanes b = pixels.B((a >> 2) + (a >> 3));
    const Lanes c = pixels.C((a >> 2) + (b >> 2));
    const Lanes fromB = (b >> 3) + ((b >> 4) & ~k6);
    const Lanes d = pixels.D((a >> 2) + (a >> 3) + fromB + (c >> 2) + (c >> 3));
    LaneOutcome outcome = pixels.Outcome();
    outcome.carryTop = (b >> 2) + (b >> 3) + (c >> 3) + (d >> 3);
    outcome.addPlus3 = d >> 3;
    outcome.extra = c >> 3;
    outcome.x = d >> 3;
    outcome.z = (c >> 2) + (d >> 3);
    outcome.carryBottom =
        Select(k6, (b >> 2) + (d >> 3) + (d >> 4), (b >> 3) + (b >> 4) + (d >> 2));
    outcome.y = (d >> 3) + ((c >> 3) & k6);
    outcome.v = (d >> 3) + ((d >> 4) & k6);
    outcome.addMinus4 = (c >> 3) & ~k6;
    return outcome;
}

// K7, and K8 in the `k8` lanes.
[[gnu::always_inline]] inline LaneOutcome KernelK7Lanes(const LaneCell& cell,
                                                        const LaneLimits& limits, Lanes k8) {
    LanePixelScreen pixels(cell, limits);
    const Lanes a = pixels.A();
    const Lanes b = pixels.B(a >> 1);
    const Lanes c = pixels.C((a >> 2) + (b >> 2));
    const Lanes narrow = ((pixels.Dots() & static_cast<int32_t>(kDotC)) != 0) & ((cell.e & 2) != 0);
    const Lanes toD = Select(narrow, (c >> 2) + (c >> 3), c >> 1);
    const Lanes toNext = Select(narrow, toD, c >> 2);
    const Lanes d = pixels.D(toD + (b >> 3) + Select(k8, a >> 2, a >> 3));
    LaneOutcome outcome = pixels.Outcome();
    outcome.carryTop = (b >> 2) + (b >> 3) + (d >> 2);
    outcome.carryBottom = (b >> 2) + (d >> 2);
    outcome.x = toNext + ((a >> 3) & ~k8);
    outcome.y = (c >> 3) + (d >> 2);
    outcome.z = (c >> 3) + (d >> 3);
    outcome.v = d >> 3;
    return outcome;
}

}  // namespace quilset::cells
