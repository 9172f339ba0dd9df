// How the benchmarks time a reference: a few runs, of which the fastest counts, being the one
// that the rest of the machine disturbed least.
#pragma once

#include <chrono>

namespace quilset::bench {

using Clock = std::chrono::steady_clock;

constexpr int kTimedRuns = 5;

inline double SecondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace quilset::bench
