// The control of a module built for failure sweeps: the module's own exports, and these two, which
// arm its failure seam from the outside.
//
// This build also replaces the allocating forms of operator new, so that any allocation of the
// standard library inside the module can be made to fail as well. The replacements are local to
// this library (its version script shows only the exports and the two functions below): the host
// process and the libraries that the module loads keep their own. Each replacement counts the
// call and then hands it to the process's own operator new, so that memory is freed by the
// allocator that gave it, the sanitizers' included, and operator delete need not be replaced.

#include <dlfcn.h>

#include <quilset/export.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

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

namespace {

using quilset::platform::FailsNow;
using quilset::platform::FaultSite;

// The process's own definition of an allocating operator new, by its mangled name. This
// library's replacements are not in the process's symbol scope, so they are never found here.
template <typename Function>
Function ProcessOperator(Function& cached, const char* name) {
    if (cached == nullptr) {
        cached = reinterpret_cast<Function>(dlsym(RTLD_DEFAULT, name));
        if (cached == nullptr) std::abort();  // no C++ run-time in the process: nothing can work
    }
    return cached;
}

using Plain = void* (*)(std::size_t);
using PlainNoThrow = void* (*)(std::size_t, const std::nothrow_t&);
using Aligned = void* (*)(std::size_t, std::align_val_t);
using AlignedNoThrow = void* (*)(std::size_t, std::align_val_t, const std::nothrow_t&);

// Resolved at the first call; the module's first allocation comes while it is being loaded.
constinit Plain processNew = nullptr;
constinit Plain processNewArray = nullptr;
constinit PlainNoThrow processNewNoThrow = nullptr;
constinit PlainNoThrow processNewArrayNoThrow = nullptr;
constinit Aligned processNewAligned = nullptr;
constinit Aligned processNewArrayAligned = nullptr;
constinit AlignedNoThrow processNewAlignedNoThrow = nullptr;
constinit AlignedNoThrow processNewArrayAlignedNoThrow = nullptr;

bool FailsThisAllocation() { return FailsNow(FaultSite::kStandardAllocation); }

}  // namespace

void* operator new(std::size_t size) {
    if (FailsThisAllocation()) throw std::bad_alloc();
    return ProcessOperator(processNew, "_Znwm")(size);
}

void* operator new[](std::size_t size) {
    if (FailsThisAllocation()) throw std::bad_alloc();
    return ProcessOperator(processNewArray, "_Znam")(size);
}

void* operator new(std::size_t size, const std::nothrow_t& tag) noexcept {
    if (FailsThisAllocation()) return nullptr;
    return ProcessOperator(processNewNoThrow, "_ZnwmRKSt9nothrow_t")(size, tag);
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    if (FailsThisAllocation()) return nullptr;
    return ProcessOperator(processNewArrayNoThrow, "_ZnamRKSt9nothrow_t")(size, tag);
}

void* operator new(std::size_t size, std::align_val_t alignment) {
    if (FailsThisAllocation()) throw std::bad_alloc();
    return ProcessOperator(processNewAligned, "_ZnwmSt11align_val_t")(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment) {
    if (FailsThisAllocation()) throw std::bad_alloc();
    return ProcessOperator(processNewArrayAligned, "_ZnamSt11align_val_t")(size, alignment);
}

void* operator new(std::size_t size, std::align_val_t alignment,
                   const std::nothrow_t& tag) noexcept {
    if (FailsThisAllocation()) return nullptr;
    return ProcessOperator(processNewAlignedNoThrow, "_ZnwmSt11align_val_tRKSt9nothrow_t")(
        size, alignment, tag);
}

void* operator new[](std::size_t size, std::align_val_t alignment,
                     const std::nothrow_t& tag) noexcept {
    if (FailsThisAllocation()) return nullptr;
    return ProcessOperator(processNewArrayAlignedNoThrow, "_ZnamSt11align_val_tRKSt9nothrow_t")(
        size, alignment, tag);
}
