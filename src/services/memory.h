// Memory for everything whose size a job or a file decides. Running out of it is an ordinary
// result here, not an exception.
//
// There are three pools, each with an owning buffer type; code outside this file uses those.
//     EngineBuffer   separation, halftoning and calibration
//     GlobalBuffer   the raster output engine
//     HeapBuffer     the back end, and loaded files
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>
#include <utility>

namespace quilset {

// Each allocation gives null when memory runs out, and a real block for a size of 0.
void* AllocMemory(size_t size, bool zeroFilled);
void FreeMemory(void* block);

// Engine memory never moves, so a handle is its block's address and unlocking has nothing to do.
using MemoryHandle = void*;
inline MemoryHandle MemAlloc(size_t size, bool zeroFilled) { return AllocMemory(size, zeroFilled); }
inline void* MemLock(MemoryHandle handle) { return handle; }
inline void MemUnlock(MemoryHandle /*handle*/) {}
inline void MemFree(MemoryHandle handle) { FreeMemory(handle); }

inline void* GlobalAllocLocked(size_t size) { return AllocMemory(size, true); }
inline void GlobalFreeLocked(void* block) { FreeMemory(block); }

// In bytes, at most the largest int32.
int32_t PhysicalMemorySize();

struct HeapPool {
    static void* Take(size_t size) { return AllocMemory(size, true); }
    void operator()(void* block) const { FreeMemory(block); }
};

struct EnginePool {
    static void* Take(size_t size) { return MemLock(MemAlloc(size, true)); }
    void operator()(void* block) const {
        MemUnlock(block);
        MemFree(block);
    }
};

struct GlobalPool {
    static void* Take(size_t size) { return GlobalAllocLocked(size); }
    void operator()(void* block) const { GlobalFreeLocked(block); }
};

// Owns an array of plain values from one of the pools. It converts to std::span, and to false
// while it holds no block.
template <typename T, typename Pool>
class Buffer {
public:
    Buffer() = default;
    Buffer(Buffer&& other) noexcept { *this = std::move(other); }
    Buffer& operator=(Buffer&& other) noexcept {
        items_ = std::move(other.items_);
        size_ = std::exchange(other.size_, 0);
        return *this;
    }

    // Replaces the contents by `count` items whose bytes are all 0.
    [[nodiscard]] bool Allocate(size_t count) {
        static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= alignof(std::max_align_t));
        Free();
        if (count > PTRDIFF_MAX / sizeof(T)) return false;
        items_.reset(static_cast<T*>(Pool::Take(count * sizeof(T))));
        if (items_) size_ = count;
        return items_ != nullptr;
    }

    // Replaces the contents by a copy of `items`.
    [[nodiscard]] bool Assign(std::span<const T> items) {
        if (!Allocate(items.size())) return false;
        std::ranges::copy(items, begin());
        return true;
    }

    // Hides the items from `count` on; they stay allocated.
    void Shorten(size_t count) { size_ = std::min(size_, count); }
    void Free() { *this = Buffer(); }

    explicit operator bool() const { return items_ != nullptr; }
    size_t size() const { return size_; }
    T* data() { return items_.get(); }
    const T* data() const { return items_.get(); }
    T* begin() { return data(); }
    const T* begin() const { return data(); }
    T* end() { return data() + size_; }
    const T* end() const { return data() + size_; }

    // By way of a span, whose index the sanitizer build checks.
    T& operator[](size_t index) { return std::span(data(), size_)[index]; }
    const T& operator[](size_t index) const { return std::span(data(), size_)[index]; }

private:
    std::unique_ptr<T, Pool> items_;
    size_t size_ = 0;
};

template <typename T>
using HeapBuffer = Buffer<T, HeapPool>;
template <typename T>
using EngineBuffer = Buffer<T, EnginePool>;
template <typename T>
using GlobalBuffer = Buffer<T, GlobalPool>;

// A base that makes `new` take a record from a pool, and give null when that is exhausted:
//     struct Context : AllocatedFrom<EnginePool> { ... };
//     auto context = std::make_unique<Context>();
//     if (!context) return EngineStatus::kOutOfMemory;
template <typename Pool>
struct AllocatedFrom {
    static void* operator new(size_t size) noexcept { return Pool::Take(size); }
    static void operator delete(void* block) { Pool()(block); }
};

}  // namespace quilset
