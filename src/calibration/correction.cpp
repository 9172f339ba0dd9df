/*
 * Computes, for each patch set, one correction table per ink from measured patches and reference
 * ramps. Each measured patch is first matched to the amount whose reference lies nearest, which
 * gives pairs of matched amount and printed level. A set's mode then decides how the pairs become
 * a table: a straight line through the origin, solved by integer least squares and scaled for each
 * slot, or a cubic spline shared by all of the set's slots. Finished tables go out through the
 * caller's writer, slot by slot. One least-squares workspace serves the whole run.
 */
#include "calibration/correction.h"

#include <algorithm>
#include <vector>

namespace quilset {
namespace {

// No measurement lies this far from every reference.
constexpr int64_t kNoMatch = 0x0FFFFFFF;
// SplineFit adds up to three knots of its own, at 0, 1 and the last amount, so the patches must
// leave room for them.
constexpr int32_t kMaxSplinePatches = static_cast<int32_t>(CubicSpline::kMaxKnots) - 3;
// Proportional tables are worked out in units of 10^-4 of an amount, limited to full ink.
constexpr int64_t kFullInk = 2'550'000;

// The amount whose reference comes nearest to the measurement, kept within 20% of the level
// that was printed; nothing when no reference comes near at all.
std::optional<int32_t> MatchLevel(std::span<const int32_t> ramp, std::span<const int32_t> measured,
                                  int32_t components, int32_t level) {
    std::optional<int32_t> best;
    int64_t bestDistance = kNoMatch;
    for (int32_t amount = 0; amount < kRampLength; ++amount) {
        int64_t distance = 0;
        for (int32_t c = 0; c < components; ++c) {
            // The ramp holds the components of one amount side by side. The subtraction is widened
            // to 64 bits so that neither it nor its square overflows an int32_t.
            const int64_t difference = int64_t{ramp[amount * components + c]} - measured[c];
            distance += difference * difference;
        }
        // The strict comparison keeps the lowest amount among equally near ones.
        if (distance < bestDistance) {
            bestDistance = distance;
            best = amount;
        }
    }
    if (!best) return std::nullopt;
    // For level 100 the match is held between 80 and 120. Limits are cut to whole numbers, so
    // level 128 allows 102 to 153.
    if (*best > 1.2 * level) best = static_cast<int32_t>(1.2 * level);
    if (*best < 0.8 * level) best = static_cast<int32_t>(0.8 * level);
    return best;
}

// The slope, in 10^-4, and its table for each input amount, before a slot's multiplier: the fit
// of level = slope x matched amount through the origin.
std::optional<std::array<int64_t, kRampLength>> ProportionalFit(std::span<const int32_t> levels,
                                                                std::span<const int32_t> matched,
                                                                LeastSquaresFit& fit) {
    // One decimal more where every value allows it.
    const bool small = std::ranges::all_of(levels, [](int32_t l) { return l <= 200; }) &&
                       std::ranges::all_of(matched, [](int32_t m) { return m <= 200; });
    const int32_t extra = small ? 1 : 0;
    // Column computes its offset from `rows`, so this must be set before either column is taken.
    // The workspace was allocated for the largest set, so a smaller one fits.
    fit.rows = static_cast<int32_t>(levels.size());
    const std::span<int64_t> x = fit.Column(0);
    const std::span<int64_t> y = fit.Column(1);
    for (size_t i = 0; i < levels.size(); ++i) {
        // Levels carry two more decimal places than matched amounts, so the slope comes out in
        // hundredths: level 100 matched at 80 gives 125. The extra digit is in both columns and
        // cancels; it only gives the solver's integer steps more precision.
        y[i] = levels[i] * IntPower(10, extra + 2);
        x[i] = matched[i] * IntPower(10, extra);
    }
    int64_t slope = 0;
    if (fit.rows == 1) {
        // A single patch is divided directly, and a match at amount 0 has no slope.
        if (x[0] == 0) return std::nullopt;
        slope = y[0] / x[0];
    } else {
        static_cast<void>(SolveLeastSquares(fit));  // an unsolved column's slope is 0
        slope = fit.solution[0];
    }
    std::array<int64_t, kRampLength> fitted{};
    for (int32_t j = 0; j < kRampLength; ++j) fitted[j] = j * slope;
    return fitted;
}

std::optional<CorrectionTable> SplineFit(std::span<const int32_t> levels,
                                         std::span<const int32_t> matched) {
    std::vector<float> xs = {0, 1};
    std::vector<float> ys = {0, 1};
    // Knots must rise strictly, because the spline divides by the distance between them. A pair
    // whose matched amount does not exceed the last knot is dropped: of matches 50, 48 and 90, the
    // 48 is left out.
    const auto add = [&](int32_t x, int32_t y) {
        if (static_cast<float>(x) > xs.back()) {
            xs.push_back(static_cast<float>(x));
            ys.push_back(static_cast<float>(y));
        }
    };
    for (size_t i = 0; i < levels.size(); ++i) add(matched[i], levels[i]);
    // This closes the curve at full ink, unless a patch already matched the last amount; then that
    // patch's level stays as the end. Without usable patches the knots 0, 1 and 255 remain, and
    // the table maps each amount to itself.
    add(kRampLength - 1, kRampLength - 1);
    CubicSpline spline;
    if (!PrepareCubicSpline(spline, xs, ys)) return std::nullopt;
    CorrectionTable table{};
    for (int32_t j = 0; j < kRampLength; ++j) {
        const float s = EvaluateCubicSpline(spline, static_cast<float>(j));
        // A spline can swing beyond its knots, so the value is limited before the cast, which
        // drops the fraction.
        table[j] = static_cast<uint8_t>(s > 255 ? 255.0F : s < 0 ? 0.0F : s);
    }
    return table;
}

}  // namespace

int64_t DotProduct(std::span<const int64_t> a, std::span<const int64_t> b) {
    int64_t sum = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) sum += a[i] * b[i];
    return sum;
}

int64_t IntPower(int64_t a, int32_t k) {
    int64_t value = 1;
    for (int32_t i = 0; i < k; ++i) value *= a;
    return value;
}

// The whole part of the square root, and 0 for negative input. The first loop finds a power of two
// not below the result, and Newton steps then descend until they stop falling: 10 starts at 4,
// goes to 3 and stays there.
int64_t IntSqrt(int64_t a) {
    if (a <= 0) return 0;
    int64_t root = 1;
    for (int64_t rest = a; root < rest; rest >>= 1) root <<= 1;
    for (int64_t next = (root + a / root) >> 1; next < root; next = (root + a / root) >> 1) {
        root = next;
    }
    return root;
}

std::span<int64_t> LeastSquaresFit::Column(int32_t column) {
    // Columns lie one after another, `rows` values each; the right-hand side is the column after
    // the last unknown.
    return std::span(matrix).subspan(static_cast<size_t>(column) * static_cast<size_t>(rows),
                                     static_cast<size_t>(rows));
}

EngineStatus CreateLeastSquaresFit(LeastSquaresFit& fit, int32_t columns, int32_t rows) {
    const auto n = static_cast<size_t>(columns);
    fit.rows = rows;
    fit.columns = columns;
    if (!fit.matrix.Allocate(static_cast<size_t>(rows) * (n + 1)) || !fit.solution.Allocate(n) ||
        !fit.pivot.Allocate(n) || !fit.initialNorms.Allocate(n) || !fit.currentNorms.Allocate(n)) {
        return EngineStatus::kOutOfMemory;
    }
    return EngineStatus::kOk;
}

// Solves by Householder reflections with column exchange, in whole numbers, and overwrites the
// matrix. Returns how many columns were solved. Column (3, 4) with right-hand side (300, 400)
// becomes -5 over a right-hand side of -500, so the solution is 100.
int32_t SolveLeastSquares(LeastSquaresFit& fit) {
    const int32_t n = fit.columns;
    const auto rest = [&](int32_t column, int32_t from) {
        return fit.Column(column).subspan(static_cast<size_t>(from));
    };
    for (int32_t i = 0; i < n; ++i) {
        fit.pivot[i] = i;
        fit.currentNorms[i] = DotProduct(fit.Column(i), fit.Column(i));
        // A column of zeros gets -1, which avoids a division by zero below and makes its quotient
        // 0, so it is not solved.
        fit.initialNorms[i] = fit.currentNorms[i] == 0 ? -1 : fit.currentNorms[i];
    }
    int32_t rank = n;
    for (int32_t i = 0; i < n; ++i) {
        // The column that keeps most of its norm moves to place i, the first of equals.
        int32_t best = i;
        int64_t bestShare = 0;
        // No search is made for the first place, so column 0 starts.
        for (int32_t j = i; i > 0 && j < n; ++j) {
            const int64_t share = fit.currentNorms[j] / fit.initialNorms[j];
            if (share > bestShare) {
                bestShare = share;
                best = j;
            }
        }
        if (best != i) {
            std::swap(fit.pivot[i], fit.pivot[best]);
            std::swap(fit.currentNorms[i], fit.currentNorms[best]);
            std::swap(fit.initialNorms[i], fit.initialNorms[best]);
            std::ranges::swap_ranges(fit.Column(i), fit.Column(best));
        }

        const std::span<int64_t> v = rest(i, i);
        const int64_t b = DotProduct(v, v);
        if (b / fit.initialNorms[i] < 1) {
            rank = i;
            break;
        }
        int64_t c = IntSqrt(b);
        const int64_t d = v[0];
        // Giving c the sign of d keeps d + c from cancelling to zero, and it is a divisor below.
        if (d < 0) c = -c;
        v[0] = d + c;
        // The loop runs through column n so that the right-hand side is reflected too; that column
        // has no norm to update.
        for (int32_t j = i + 1; j <= n; ++j) {
            const std::span<int64_t> column = rest(j, i);
            const int64_t e = DotProduct(v, column) / (c * (d + c));
            for (size_t r = 0; r < v.size(); ++r) column[r] -= e * v[r];
            if (j < n) fit.currentNorms[j] -= column[0] * column[0];
        }
        // The diagonal entry replaces the reflection vector's head only now, since the loop above
        // still needed it.
        v[0] = -c;
    }

    // Back substitution over the columns solved, then into column order.
    std::vector<int64_t> solved(static_cast<size_t>(n), 0);
    const std::span<int64_t> rhs = fit.Column(n);
    for (int32_t a = rank - 1; a >= 0; --a) {
        int64_t s = rhs[a];
        for (int32_t k = a + 1; k < rank; ++k) s -= solved[k] * fit.Column(k)[a];
        solved[a] = s / fit.Column(a)[a];
    }
    // Places from `rank` on still hold 0, which is the result ProportionalFit relies on for an
    // unsolved column.
    for (int32_t a = 0; a < n; ++a) fit.solution[fit.pivot[a]] = solved[a];
    return rank;
}

// Prepares a natural cubic spline: sigma is a sixth of the second derivative at each knot and
// stays 0 at both ends. The xs must rise strictly, which is not checked here. Fewer than three
// knots are refused, as the first equation reads three.
bool PrepareCubicSpline(CubicSpline& spline, std::span<const float> xs, std::span<const float> ys) {
    const size_t n = xs.size();
    if (n < 3 || n > CubicSpline::kMaxKnots || ys.size() != n) return false;
    std::vector<float>& x = spline.x;
    std::vector<float>& y = spline.y;
    std::vector<float>& sigma = spline.sigma;
    std::vector<float>& h = spline.h;
    x.assign(xs.begin(), xs.end());
    y.assign(ys.begin(), ys.end());
    sigma.assign(n, 0.0F);
    h.assign(n, 0.0F);
    std::vector<float> w(n, 0.0F);
    for (size_t i = 0; i + 1 < n; ++i) {
        h[i] = x[i + 1] - x[i];
        // At first w holds the slopes of the segments, each at its right-hand knot. The
        // elimination below replaces them with the diagonal, reading each slope before overwriting
        // it.
        w[i + 1] = (y[i + 1] - y[i]) / h[i];
    }
    sigma[1] = w[2] - w[1] - h[0] * sigma[0];
    w[1] = 2 * (x[2] - x[0]);
    for (size_t j = 1; j + 2 < n; ++j) {
        const float t = h[j] / w[j];
        sigma[j + 1] = w[j + 2] - w[j + 1] - t * sigma[j];
        w[j + 1] = 2 * (x[j + 2] - x[j]) - t * h[j];
    }
    sigma[n - 2] = sigma[n - 2] - h[n - 2] * sigma[n - 1];
    // Back substitution runs from the last inner knot down, since each sigma needs the one after
    // it.
    for (size_t i = n - 2; i >= 1; --i) sigma[i] = (sigma[i] - h[i] * sigma[i + 1]) / w[i];
    return true;
}

float EvaluateCubicSpline(const CubicSpline& spline, float at) {
    const std::vector<float>& x = spline.x;
    const std::vector<float>& y = spline.y;
    const std::vector<float>& sigma = spline.sigma;
    const size_t n = x.size();
    // Outside the knots the curve goes on as the straight line through the two outermost ones.
    if (at < x[0]) return y[0] + (y[1] - y[0]) * (at - x[0]) / (x[1] - x[0]);
    if (at > x[n - 1]) {
        return y[n - 1] + (y[n - 1] - y[n - 2]) * (at - x[n - 1]) / (x[n - 1] - x[n - 2]);
    }
    size_t lo = 0;
    size_t hi = n - 1;
    // Finds the first knot not below `at`; the segment used is the one ending there. With knots 0,
    // 1, 100 and 255, amount 40 finds knot 100 and is evaluated from knot 1 with u = 39.
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (at <= x[mid]) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    const size_t i = lo > 0 ? lo - 1 : 0;
    const float u = at - x[i];
    const float h = x[i + 1] - x[i];
    return y[i] + u * ((y[i + 1] - y[i]) / h - h * (2 * sigma[i] + sigma[i + 1]) +
                       u * (3 * sigma[i] + u * (sigma[i + 1] - sigma[i]) / h));
}

EngineStatus ComputeCorrectionTables(const std::vector<PatchSet>& sets, int32_t inkCount,
                                     int32_t components, const SlotWriter& write) {
    std::vector<CorrectionTable> tables(static_cast<size_t>(inkCount));
    // One fit for the run, as many rows as the set of most patches needs.
    int32_t maxPatchCount = 0;
    for (const PatchSet& set : sets) maxPatchCount = std::max(maxPatchCount, set.patchCount);
    LeastSquaresFit fit;
    if (CreateLeastSquaresFit(fit, 1, maxPatchCount) != EngineStatus::kOk) {
        return EngineStatus::kOutOfMemory;
    }
    for (const PatchSet& set : sets) {
        const bool spline = set.mode >= 2;
        if (spline && set.patchCount > kMaxSplinePatches) return EngineStatus::kBadBlock;
        const auto patches = static_cast<size_t>(set.patchCount);
        // Proportional values are kept before scaling, because every slot of the set applies its
        // own multiplier to them.
        std::vector<std::array<int64_t, kRampLength>> fitted(tables.size());

        for (size_t ink = 0; ink < tables.size(); ++ink) {
            // Levels and measurements are stored ink by ink, with `patches` entries for each ink.
            const auto levels = std::span(set.patchLevels).subspan(ink * patches, patches);
            const auto ramp = std::span(set.ramp.data(), set.ramp.size())
                                  .subspan(ink * kRampLength * components,
                                           static_cast<size_t>(kRampLength) * components);
            std::vector<int32_t> matched;
            for (size_t i = 0; i < patches; ++i) {
                const auto measured = std::span(set.measured.data(), set.measured.size())
                                          .subspan((ink * patches + i) * components, components);
                const auto level = MatchLevel(ramp, measured, components, levels[i]);
                if (!level) return EngineStatus::kBadBlock;
                matched.push_back(*level);
            }
            if (spline) {
                const auto table = SplineFit(levels, matched);
                if (!table) return EngineStatus::kBadBlock;
                tables[ink] = *table;
            } else {
                const auto line = ProportionalFit(levels, matched, fit);
                if (!line) return EngineStatus::kBadBlock;
                fitted[ink] = *line;
            }
        }

        for (size_t s = 0; s < set.slotIds.size(); ++s) {
            if (!spline) {
                for (size_t ink = 0; ink < tables.size(); ++ink) {
                    for (int32_t j = 0; j < kRampLength; ++j) {
                        // The slope's hundredths times the multiplier give units of 10^-4, so a
                        // multiplier of 100 leaves the line unchanged. Slope 125 at amount 200
                        // gives 2,500,000, hence 250. Limiting first keeps the cast to a byte from
                        // wrapping.
                        const int64_t v = std::clamp(fitted[ink][j] * set.slotMultipliers[s],
                                                     int64_t{0}, kFullInk);
                        tables[ink][j] = static_cast<uint8_t>(((v + 5000) / 100) / 100);
                    }
                }
            }
            // The same tables are overwritten for the next slot, so the writer must use them
            // before it returns. Slots written before a later failure are not undone; Calibrate
            // saves its output only on kOk.
            write(set.slotIds[s], tables);
        }
    }
    return EngineStatus::kOk;
}

}  // namespace quilset
