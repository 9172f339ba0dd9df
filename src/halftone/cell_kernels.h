// The parts that the cell engines' layer steps are built from: the error state of one layer, the
// ways a cell hands its error on, and the per-pixel kernels.
//
// A layer step screens one dot layer of one ink over the 2 x 2 cell at column t of a line pair:
//
//            t     t+1
//          +-----+-----+
//   line 0 |  a  |  b  |   error of the previous pair arrives through row[t] and row[t+1]
//          +-----+-----+
//   line 1 |  c  |  d  |   error for the next pair leaves through row[t-2] ... row[t+2]
//          +-----+-----+
//
// The next cell of the pair gets error through carryTop (into a) and carryBottom (into c). In the
// error row, the entries left of t already belong to the next pair, and the entries right of t+1
// still hold the previous pair's error for the cells ahead, so an addition there reaches a later
// cell of this pair. Columns t-2 and t-1 are finished at each cell; what the cell sends to the
// next pair's columns t, t+1 and t+2 waits in pending0..2 until they are finished in turn.
//
// Every fraction is an arithmetic shift of a signed value: e >> 4 is floor(e / 16).
#pragma once

#include <cstdint>

#include "halftone/halftone_context.h"
#include "halftone/tone_tables.h"

namespace quilset::cells {

constexpr uint32_t kFullCell = 4 * kFullDot;

// A cell's four pixels in the order a, b, c, d: layer amounts, totals or thresholds.
struct CellValues {
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
    int32_t d = 0;
};

// The dots of a cell, one bit a pixel.
constexpr uint32_t kDotA = 1;
constexpr uint32_t kDotB = 2;
constexpr uint32_t kDotC = 4;
constexpr uint32_t kDotD = 8;
constexpr uint32_t kAllDots = 15;

// What one layer carries from cell to cell within a call.
struct LayerState {
    uint32_t activity = 0;  // a set bit: error still travels through empty cells
    uint32_t history = 0;   // the dot patterns of the previous cells, the newest in bits 0-3
    int32_t pending0 = 0;   // error bound for the next pair's columns t, t+1 and t+2
    int32_t pending1 = 0;
    int32_t pending2 = 0;
    int32_t carryTop = 0;     // into the next cell's a
    int32_t carryBottom = 0;  // into the next cell's c
};

// The random draw that a layer step gets: only the low five bits of the pool are ever read.
struct StepDraw {
    uint8_t e = 0;               // the pool value & 31
    bool quarters = false;       // an idle cell that passes its error in four equal shares
    int16_t thresholdRaise = 0;  // added to the threshold of pixels with recent dots
};

// One layer of one ink at the cell of column t. `row` points at the ink's entry for column t in
// its layer of the interleaved error rows (halftone_context.h), where the ink's next column is
// kEntriesPerColumn entries on. The state is the caller's local copy, so that the compiler keeps
// it in registers: nothing the row pointer reaches can alias it.
class LayerCell {
public:
    static constexpr int32_t kStride = CellErrorRows::kEntriesPerColumn;

    LayerCell(LayerState& state, int32_t* row) : s(state), row_(row) {}

    // The error that reaches the cell: the previous pair's at t and t+1, and this pair's carries.
    int32_t Incoming() const { return Entry(0) + Entry(1) + s.carryTop + s.carryBottom; }
    int32_t Row(int offset) const { return Entry(offset); }
    void Add(int offset, int32_t amount) { Entry(offset) += amount; }

    // Finishes columns t-2 and t-1 of the next pair, and sends x, y, z and v to its columns t-1,
    // t, t+1 and t+2.
    void Complete(int32_t x, int32_t y, int32_t z, int32_t v) {
        Entry(-2) = s.pending0;
        Entry(-1) = s.pending1 + x;
        s.pending0 = s.pending2 + y;
        s.pending1 = z;
        s.pending2 = v;
    }

    // Column t-2 gets `extra` on top of what was pending for it.
    void Complete(int32_t extra, int32_t x, int32_t y, int32_t z, int32_t v) {
        s.pending0 += extra;
        Complete(x, y, z, v);
    }

    // An empty cell after the activity has run out: what reaches it is abandoned.
    void Drop() {
        s.carryTop = 0;
        Entry(-2) = s.pending0;
        Entry(-1) = s.pending1;
        s.pending0 = s.pending2;
        s.pending2 = 0;
    }

    LayerState& s;

private:
    // The ink's entry at column t + offset.
    int32_t& Entry(int offset) const { return row_[kStride * offset]; }

    int32_t* row_;
};

// A share of a total as a sum of its halves, quarters, eighths and sixteenths, a bit each.
constexpr uint8_t kHalf = 1;
constexpr uint8_t kQuarter = 2;
constexpr uint8_t kEighth = 4;
constexpr uint8_t kSixteenth = 8;

constexpr int32_t Share(int32_t total, uint8_t parts) {
    return ((parts & kHalf) != 0 ? total >> 1 : 0) + ((parts & kQuarter) != 0 ? total >> 2 : 0) +
           ((parts & kEighth) != 0 ? total >> 3 : 0) + ((parts & kSixteenth) != 0 ? total >> 4 : 0);
}

// A cell without dots moves its total on: to the next cell's a and to the next pair. Nothing goes
// to the next cell's c or to the next pair's column t+1.
struct PassShares {
    uint8_t carryTop;
    uint8_t x;
    uint8_t y;
    uint8_t v;
};

constexpr PassShares kPassQuarters{
    .carryTop = kQuarter, .x = kQuarter, .y = kQuarter, .v = kQuarter};
constexpr PassShares kPassBelow{
    .carryTop = kEighth, .x = kEighth, .y = kQuarter | kEighth, .v = kQuarter | kEighth};
constexpr PassShares kPassAhead{
    .carryTop = kQuarter | kEighth, .x = kQuarter | kEighth, .y = kEighth, .v = kEighth};
constexpr PassShares kPassDown{.carryTop = kEighth, .x = kQuarter, .y = kHalf, .v = kEighth};

inline void PassOn(LayerCell& cell, int32_t total, const PassShares& pass) {
    cell.s.carryTop = Share(total, pass.carryTop);
    cell.s.carryBottom = 0;
    cell.Complete(Share(total, pass.x), Share(total, pass.y), 0, Share(total, pass.v));
}

// The cell-sum class boundaries and the register start differ by engine; an empty cell passes
// while the activity lasts and drops afterwards. Returns the dots: none.
template <typename PassFunction>
uint32_t EmptyCell(LayerCell& cell, PassFunction pass) {
    if (cell.s.activity == 0) {
        cell.Drop();
    } else {
        cell.s.activity >>= 1;
        pass(cell.Incoming());
    }
    return 0;
}

// Which earlier dots raise a pixel's threshold: history & mask, a pixel at a time.
struct Masks {
    uint32_t a;
    uint32_t b;
    uint32_t c;
    uint32_t d;

    friend constexpr bool operator==(const Masks&, const Masks&) = default;
};

constexpr Masks kSameInLastThree{0x111, 0x222, 0x444, 0x888};
constexpr Masks kSameInLastTwo{0x11, 0x22, 0x44, 0x88};
constexpr Masks kTopLeftInThree{0x111, 0x22, 0x44, 0x88};    // a looks three cells back
constexpr Masks kTopRowInThree{0x333, 0x222, 0x444, 0x888};  // a also looks at b

inline int32_t Raised(uint32_t history, uint32_t mask, int32_t base, int32_t raise) {
    return base + ((history & mask) != 0 ? raise : 0);
}

inline CellValues Thresholds(int32_t base, int32_t raise, uint32_t history, const Masks& masks) {
    return {Raised(history, masks.a, base, raise), Raised(history, masks.b, base, raise),
            Raised(history, masks.c, base, raise), Raised(history, masks.d, base, raise)};
}

// Screens a cell's pixels in the order a, b, c, d. Each total is the pixel's amount and the error
// that reaches it: pixel a takes the row's error at t and carryTop, b the row's at t+1, c
// carryBottom, and each takes what the kernel sends it from the pixels before. A total above its
// threshold, or a pixel that the layer before dotted (forced), gets a dot, without a branch, and
// loses one dot's amount.
class PixelScreen {
public:
    PixelScreen(LayerCell& cell, CellValues amounts, CellValues limits, uint32_t forced)
        : cell_(cell), amounts_(amounts), limits_(limits), forced_(forced) {}

    int32_t A() { return Screen(amounts_.a + cell_.Row(0) + cell_.s.carryTop, limits_.a, kDotA); }
    int32_t B(int32_t sent) { return Screen(amounts_.b + cell_.Row(1) + sent, limits_.b, kDotB); }
    int32_t C(int32_t sent) {
        return Screen(amounts_.c + cell_.s.carryBottom + sent, limits_.c, kDotC);
    }
    int32_t D(int32_t sent) { return Screen(amounts_.d + sent, limits_.d, kDotD); }

    uint32_t Dots() const { return dots_; }

    // The cell's dots join the layer's history; they are what the kernel returns.
    uint32_t Record() const {
        cell_.s.history = cell_.s.history << 4 | dots_;
        return dots_;
    }

private:
    int32_t Screen(int32_t total, int32_t limit, uint32_t pixel) {
        const uint32_t dot = static_cast<uint32_t>(total > limit) | ((forced_ / pixel) & 1);
        dots_ |= dot * pixel;
        return total - static_cast<int32_t>(dot) * kFullDot;
    }

    LayerCell& cell_;
    CellValues amounts_;
    CellValues limits_;
    uint32_t forced_;
    uint32_t dots_ = 0;
};

// The kernels hand on what is left of each pixel's total once all four are screened. They run 21
// times a cell, so they are always expanded in place.

// K1: quarters to the neighbours; c's error splits evenly, or with K1s ("split") a little more of
// it to d and the next pair's column t.
template <bool kSplit>
[[gnu::always_inline]] inline uint32_t KernelK1(LayerCell& cell, CellValues amounts,
                                                CellValues limits, uint32_t forced) {
    PixelScreen pixels(cell, amounts, limits, forced);
    const int32_t ea = pixels.A() >> 2;
    const int32_t eb = pixels.B(ea + (ea >> 1)) >> 2;
    const int32_t c = pixels.C(eb + ea + (ea >> 1));
    const int32_t c4 = c >> 2;
    const int32_t c32 = c >> 5;
    const int32_t ed = pixels.D((kSplit ? c4 + c32 : c4) + eb + ea) >> 2;
    cell.s.carryTop = eb + (ed >> 1);
    cell.s.carryBottom = eb + ed;
    if constexpr (kSplit) {
        cell.Complete(c4 - c32, c4 + c32 + (ed >> 1), c4 - c32 + ed, ed);
    } else {
        cell.Complete(c4, c4 + (ed >> 1), c4 + ed, ed);
    }
    return pixels.Record();
}

// K2: as K1, but b sends three eighths each to c and d, and only an eighth on to each carry.
[[gnu::always_inline]] inline uint32_t KernelK2(LayerCell& cell, CellValues amounts,
                                                CellValues limits, uint32_t forced) {
    PixelScreen pixels(cell, amounts, limits, forced);
    const int32_t ea = pixels.A() >> 2;
    const int32_t b = pixels.B(ea + (ea >> 1));
    const int32_t b3 = (b >> 2) + (b >> 3);
    const int32_t ec = pixels.C(b3 + ea + (ea >> 1)) >> 2;
    const int32_t d = pixels.D(ec + ea + b3);
    const int32_t d3 = (d >> 2) + (d >> 3);
    cell.s.carryTop = b >> 3;
    cell.s.carryBottom = (b >> 3) + (d >> 3);
    cell.Complete(ec, ec + d3, ec + d3, d >> 3);
    return pixels.Record();
}

// K3 and K4: a sends half of its error down to c; K4 ("steered") chooses the carries by d's dot
// and the draw.
template <bool kSteered>
[[gnu::always_inline]] inline uint32_t KernelK3(LayerCell& cell, CellValues amounts,
                                                CellValues limits, uint32_t forced, uint32_t e) {
    PixelScreen pixels(cell, amounts, limits, forced);
    const int32_t a = pixels.A();
    const int32_t b = pixels.B(a >> 2);
    const int32_t c = pixels.C((a >> 1) + (b >> 3));
    const int32_t d = pixels.D((a >> 2) + (b >> 1) + (c >> 2));
    if constexpr (!kSteered) {
        cell.s.carryTop = (b >> 2) + (d >> 3);
        cell.s.carryBottom = (b >> 3) + (d >> 3);
        cell.Complete(c >> 2, (c >> 2) + (c >> 3) + (d >> 3), (c >> 3) + (d >> 1), d >> 3);
        return pixels.Record();
    }
    int32_t z = 0;
    if ((pixels.Dots() & kDotD) == 0) {
        cell.s.carryTop = b >> 2;
        cell.s.carryBottom = (b >> 3) + (d >> 3);
        z = (c >> 3) + (d >> 1);
    } else if ((e & 3) != 0) {
        cell.s.carryTop = (b >> 2) + (d >> 3);
        cell.s.carryBottom = (b >> 3) + (d >> 2);
        z = (c >> 3) + (d >> 2);
    } else {
        cell.s.carryTop = (b >> 2) + (d >> 3);
        cell.s.carryBottom = (b >> 3) + (d >> 3);
        z = (c >> 3) + (d >> 2) + (d >> 3);
    }
    cell.Complete(c >> 2, (c >> 2) + (c >> 3) + (d >> 2), z, d >> 3);
    return pixels.Record();
}

// K5 and K6: a and b send most of their error along the pair, c and d spread theirs wide into the
// next pair. K6 keeps more of b's error for the carry below. Neither has forced dots.
template <bool kK6>
[[gnu::always_inline]] inline uint32_t KernelK5(LayerCell& cell, CellValues amounts,
                                                CellValues limits) {
    PixelScreen pixels(cell, amounts, limits, 0);
    const int32_t a = pixels.A();
    const int32_t b = pixels.B((a >> 2) + (a >> 3));
    const int32_t c = pixels.C((a >> 2) + (b >> 2));
    const int32_t fromB = kK6 ? b >> 3 : (b >> 3) + (b >> 4);
    const int32_t d = pixels.D((a >> 2) + (a >> 3) + fromB + (c >> 2) + (c >> 3));
    cell.s.carryTop = (b >> 2) + (b >> 3) + (c >> 3) + (d >> 3);
    cell.Add(3, d >> 3);
    if constexpr (kK6) {
        cell.s.carryBottom = (b >> 2) + (d >> 3) + (d >> 4);
        cell.Complete(c >> 3, d >> 3, (c >> 3) + (d >> 3), (c >> 2) + (d >> 3),
                      (d >> 3) + (d >> 4));
    } else {
        cell.s.carryBottom = (b >> 3) + (b >> 4) + (d >> 2);
        cell.Add(-4, c >> 3);
        cell.Complete(c >> 3, d >> 3, d >> 3, (c >> 2) + (d >> 3), d >> 3);
    }
    return pixels.Record();
}

// K7 and K8: a sends half of its error to b; a dotted c with bit 1 of the draw set sends only
// three eighths on to d. K8 gives d a quarter of a's error where K7 gives the next pair an eighth.
template <bool kK8>
[[gnu::always_inline]] inline uint32_t KernelK7(LayerCell& cell, CellValues amounts,
                                                CellValues limits, uint32_t forced, uint32_t e) {
    PixelScreen pixels(cell, amounts, limits, forced);
    const int32_t a = pixels.A();
    const int32_t b = pixels.B(a >> 1);
    const int32_t c = pixels.C((a >> 2) + (b >> 2));
    const bool narrow = (pixels.Dots() & kDotC) != 0 && (e & 2) != 0;
    const int32_t toD = narrow ? (c >> 2) + (c >> 3) : c >> 1;
    const int32_t toNext = narrow ? toD : c >> 2;
    const int32_t d = pixels.D(toD + (b >> 3) + (kK8 ? a >> 2 : a >> 3));
    cell.s.carryTop = (b >> 2) + (b >> 3) + (d >> 2);
    cell.s.carryBottom = (b >> 2) + (d >> 2);
    cell.Complete(kK8 ? toNext : toNext + (a >> 3), (c >> 3) + (d >> 2), (c >> 3) + (d >> 3),
                  d >> 3);
    return pixels.Record();
}

}  // namespace quilset::cells
