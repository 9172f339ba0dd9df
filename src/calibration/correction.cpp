#include "calibration/correction.h"

#include <algorithm>

namespace quilset {
namespace {

// No measurement lies this far from every reference.
constexpr int64_t kNoMatch = 0x0FFFFFFF;
constexpr int32_t kMaxSplinePatches = static_cast<int32_t>(CubicSpline::kMaxKnots) - 3;
// Proportional tables are worked out in units of 10^-4 of an amount, limited to full ink.
constexpr int64_t kFullInk = 2'550'000;

int64_t Power10(int exponent) {
    int64_t value = 1;
    for (int i = 0; i < exponent; ++i) value *= 10;
    return value;
}

// The amount whose reference comes nearest to the measurement, kept within 20% of the level
// that was printed; nothing when no reference comes near at all.
std::optional<int32_t> MatchLevel(std::span<const int32_t> ramp, std::span<const int32_t> measured,
                                  int32_t components, int32_t level) {
    std::optional<int32_t> best;
    int64_t bestDistance = kNoMatch;
    for (int32_t amount = 0; amount < kRampLength; ++amount) {
        int64_t distance = 0;
        for (int32_t c = 0; c < components; ++c) {
            const int64_t difference = int64_t{ramp[amount * components + c]} - measured[c];
            distance += difference * difference;
        }
        if (distance < bestDistance) {
            bestDistance = distance;
            best = amount;
        }
    }
    if (!best) return std::nullopt;
    if (*best > 1.2 * level) best = static_cast<int32_t>(1.2 * level);
    if (*best < 0.8 * level) best = static_cast<int32_t>(0.8 * level);
    return best;
}

// The slope, in 10^-4, and its table for each input amount, before a slot's multiplier.
std::optional<std::array<int64_t, kRampLength>> ProportionalFit(std::span<const int32_t> levels,
                                                                std::span<const int32_t> matched) {
    // One decimal more where every value allows it.
    const bool small = std::ranges::all_of(levels, [](int32_t l) { return l <= 200; }) &&
                       std::ranges::all_of(matched, [](int32_t m) { return m <= 200; });
    const int extra = small ? 1 : 0;
    std::vector<int64_t> x;
    std::vector<int64_t> y;
    for (size_t i = 0; i < levels.size(); ++i) {
        y.push_back(levels[i] * Power10(extra + 2));
        x.push_back(matched[i] * Power10(extra));
    }
    int64_t slope = 0;
    if (x.size() == 1) {
        if (x[0] == 0) return std::nullopt;
        slope = y[0] / x[0];
    } else {
        slope = FitProportional(x, y);
    }
    std::array<int64_t, kRampLength> fitted{};
    for (int32_t j = 0; j < kRampLength; ++j) fitted[j] = j * slope;
    return fitted;
}

std::optional<CorrectionTable> SplineFit(std::span<const int32_t> levels,
                                         std::span<const int32_t> matched) {
    std::vector<float> xs = {0, 1};
    std::vector<float> ys = {0, 1};
    const auto add = [&](int32_t x, int32_t y) {
        if (static_cast<float>(x) > xs.back()) {
            xs.push_back(static_cast<float>(x));
            ys.push_back(static_cast<float>(y));
        }
    };
    for (size_t i = 0; i < levels.size(); ++i) add(matched[i], levels[i]);
    add(kRampLength - 1, kRampLength - 1);
    CubicSpline spline;
    if (!spline.Prepare(xs, ys)) return std::nullopt;
    CorrectionTable table{};
    for (int32_t j = 0; j < kRampLength; ++j) {
        const float s = spline.Evaluate(static_cast<float>(j));
        table[j] = static_cast<uint8_t>(s > 255 ? 255.0F : s < 0 ? 0.0F : s);
    }
    return table;
}

}  // namespace

int64_t IntSqrt(int64_t value) {
    if (value <= 0) return 0;
    int64_t root = 1;
    for (int64_t rest = value; root < rest; rest >>= 1) root <<= 1;
    for (int64_t next = (root + value / root) >> 1; next < root;
         next = (root + value / root) >> 1) {
        root = next;
    }
    return root;
}

int64_t FitProportional(std::span<const int64_t> x, std::span<const int64_t> y) {
    // One column: a single reflection takes it onto its first row; the right-hand side follows.
    std::vector<int64_t> v(x.begin(), x.end());
    std::vector<int64_t> b(y.begin(), y.end());
    int64_t norm = 0;
    for (const int64_t value : v) norm += value * value;
    if (norm == 0) return 0;
    int64_t c = IntSqrt(norm);
    const int64_t d = v[0];
    if (d < 0) c = -c;
    v[0] = d + c;
    int64_t dot = 0;
    for (size_t i = 0; i < v.size(); ++i) dot += v[i] * b[i];
    const int64_t e = dot / (c * (d + c));
    for (size_t i = 0; i < v.size(); ++i) b[i] -= e * v[i];
    return b[0] / -c;
}

bool CubicSpline::Prepare(std::span<const float> xs, std::span<const float> ys) {
    const size_t n = xs.size();
    if (n < 3 || n > kMaxKnots || ys.size() != n) return false;
    x_.assign(xs.begin(), xs.end());
    y_.assign(ys.begin(), ys.end());
    sigma_.assign(n, 0.0F);
    h_.assign(n, 0.0F);
    std::vector<float> w(n, 0.0F);
    for (size_t i = 0; i + 1 < n; ++i) {
        h_[i] = x_[i + 1] - x_[i];
        w[i + 1] = (y_[i + 1] - y_[i]) / h_[i];
    }
    sigma_[1] = w[2] - w[1] - h_[0] * sigma_[0];
    w[1] = 2 * (x_[2] - x_[0]);
    for (size_t j = 1; j + 2 < n; ++j) {
        const float t = h_[j] / w[j];
        sigma_[j + 1] = w[j + 2] - w[j + 1] - t * sigma_[j];
        w[j + 1] = 2 * (x_[j + 2] - x_[j]) - t * h_[j];
    }
    sigma_[n - 2] = sigma_[n - 2] - h_[n - 2] * sigma_[n - 1];
    for (size_t i = n - 2; i >= 1; --i) sigma_[i] = (sigma_[i] - h_[i] * sigma_[i + 1]) / w[i];
    return true;
}

float CubicSpline::Evaluate(float at) const {
    const size_t n = x_.size();
    if (at < x_[0]) return y_[0] + (y_[1] - y_[0]) * (at - x_[0]) / (x_[1] - x_[0]);
    if (at > x_[n - 1]) {
        return y_[n - 1] + (y_[n - 1] - y_[n - 2]) * (at - x_[n - 1]) / (x_[n - 1] - x_[n - 2]);
    }
    size_t lo = 0;
    size_t hi = n - 1;
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (at <= x_[mid]) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    const size_t i = lo > 0 ? lo - 1 : 0;
    const float u = at - x_[i];
    const float h = x_[i + 1] - x_[i];
    return y_[i] + u * ((y_[i + 1] - y_[i]) / h - h * (2 * sigma_[i] + sigma_[i + 1]) +
                        u * (3 * sigma_[i] + u * (sigma_[i + 1] - sigma_[i]) / h));
}

EngineStatus ComputeCorrectionTables(const std::vector<PatchSet>& sets, int32_t inkCount,
                                     int32_t components, const SlotWriter& write) {
    std::vector<CorrectionTable> tables(static_cast<size_t>(inkCount));
    for (const PatchSet& set : sets) {
        const bool spline = set.mode >= 2;
        if (spline && set.patchCount > kMaxSplinePatches) return EngineStatus::kBadBlock;
        const auto patches = static_cast<size_t>(set.patchCount);
        std::vector<std::array<int64_t, kRampLength>> fitted(tables.size());

        for (size_t ink = 0; ink < tables.size(); ++ink) {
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
                const auto line = ProportionalFit(levels, matched);
                if (!line) return EngineStatus::kBadBlock;
                fitted[ink] = *line;
            }
        }

        for (size_t s = 0; s < set.slotIds.size(); ++s) {
            if (!spline) {
                for (size_t ink = 0; ink < tables.size(); ++ink) {
                    for (int32_t j = 0; j < kRampLength; ++j) {
                        const int64_t v = std::clamp(fitted[ink][j] * set.slotMultipliers[s],
                                                     int64_t{0}, kFullInk);
                        tables[ink][j] = static_cast<uint8_t>(((v + 5000) / 100) / 100);
                    }
                }
            }
            write(set.slotIds[s], tables);
        }
    }
    return EngineStatus::kOk;
}

}  // namespace quilset
