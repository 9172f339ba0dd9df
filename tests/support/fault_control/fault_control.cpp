// The control of a module built for failure sweeps: the module's own exports, and these two, which
// arm its failure seam from the outside.

#include <quilset/export.h>

#include <cstdint>

#include "platform/fault.h"

// Counts the operations of one kind from now on, and makes call `failAt` fail (none when it is 0).
QUILSET_EXPORT void QuilsetArmFault(int32_t site, int64_t failAt) {
    quilset::platform::ArmFault(static_cast<quilset::platform::FaultSite>(site), failAt);
}

// The operations of that kind since it was armed; it is disarmed.
QUILSET_EXPORT int64_t QuilsetDisarmFault(int32_t site) {
    const auto kind = static_cast<quilset::platform::FaultSite>(site);
    quilset::platform::DisarmFault(kind);
    return quilset::platform::FaultCalls(kind);
}
