// What every export does around its work: no exception reaches the host, and a module that
// BeNew has not made answers that it is unavailable.
#pragma once

#include <quilset/job.h>

#include <cstdint>
#include <new>
#include <type_traits>

#include "common/status.h"
#include "job/module.h"

namespace quilset {

constexpr int32_t ToResult(Status status) { return static_cast<int32_t>(status); }

// Runs `work` on the current module. Before BeNew, or when memory runs out, the result is
// `unavailable`.
template <typename Work>
int32_t WithModule(Work&& work, int32_t unavailable = kBeUnavailable) noexcept {
    try {
        Module* module = CurrentModule();
        if (module == nullptr) return unavailable;
        if constexpr (std::is_void_v<decltype(work(*module))>) {
            work(*module);
            return kBeOk;
        } else {
            return ToResult(work(*module));
        }
    } catch (...) {
        return unavailable;
    }
}

}  // namespace quilset
