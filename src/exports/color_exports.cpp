// Colour matching of the host's pixel runs.

#include <quilset/color_adjust.h>

#include "colormatch/color_adjust.h"
#include "exports/guard.h"
#include "job/module.h"

using namespace quilset;

// A null request or a module without a colour matcher counts as success and adjusts nothing;
// otherwise the result is AdjustPixelRun's own status.
int32_t CSOCAAdjust(const ColorAdjustRequest* request, void* /*unused*/) {
    return WithModule([&](Module& module) {
        if (request == nullptr || !module.colorMatcher) return Status::kOk;
        return AdjustPixelRun(*module.colorMatcher, *request, module.jobOpenFlag);
    });
}
