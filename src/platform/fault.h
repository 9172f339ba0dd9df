// A seam for tests that makes the n-th operation of a kind fail, so that they can show that each
// failure is reported and cleaned up. Nothing in the module arms it; unarmed, each operation costs
// one test of a flag.
#pragma once

#include <array>
#include <cstdint>

namespace quilset::platform {

enum class FaultSite {
    kAllocation,    // of the memory services
    kFileWrite,     // any write to a file
    kPrinterWrite,  // a block for the printer's I/O library
    // Any operator new of the standard library's containers and strings. Only the build of the
    // module for failure sweeps counts these; the module itself never tests this site.
    kStandardAllocation,
};
constexpr int kFaultSites = 4;

struct FaultCounter {
    bool armed = false;
    int64_t calls = 0;   // since it was armed
    int64_t failAt = 0;  // the call that fails, from 1; 0 only counts
};

inline std::array<FaultCounter, kFaultSites> faultCounters{};

// Starts counting at `site` anew; call `failAt` fails, or none when it is 0.
inline void ArmFault(FaultSite site, int64_t failAt) {
    faultCounters[static_cast<int>(site)] = {.armed = true, .calls = 0, .failAt = failAt};
}
inline void DisarmFault(FaultSite site) { faultCounters[static_cast<int>(site)].armed = false; }
inline int64_t FaultCalls(FaultSite site) { return faultCounters[static_cast<int>(site)].calls; }

// Counts one operation at `site`, and says whether it is to fail.
inline bool FailsNow(FaultSite site) {
    FaultCounter& counter = faultCounters[static_cast<int>(site)];
    if (!counter.armed) [[likely]] {
        return false;
    }
    return ++counter.calls == counter.failAt;
}

}  // namespace quilset::platform
