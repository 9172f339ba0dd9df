// Objects of static storage that live from their first use until the module is unloaded.
//
// A host may end without unloading the module: it returns from main, or calls exit(), perhaps
// from inside one of the module's calls. The process's exit then destroys function-local and
// namespace-scope objects first, and only afterwards runs the module's unload function; a host's
// own exit handlers may even call an export in between. An object that the unload function or an
// export may touch therefore must not be destroyed by the exit. Such an object is an
// UntilUnload: made on first use, destroyed only by DestroyUntilUnloadObjects(), which the
// unload function calls, and made anew should it be used again. Its holder is trivially
// destructible, so the exit leaves it alone.
//
// The module runs on its host's calling thread only, so the first use needs no lock.
#pragma once

#include <utility>

namespace quilset::platform {

class UntilUnloadBase {
public:
    UntilUnloadBase(const UntilUnloadBase&) = delete;
    UntilUnloadBase& operator=(const UntilUnloadBase&) = delete;

protected:
    constexpr UntilUnloadBase() = default;
    ~UntilUnloadBase() = default;

    // Puts the holder on the list of those that hold an object, once.
    void Enlist();

private:
    friend void DestroyUntilUnloadObjects();
    virtual void Destroy() = 0;

    UntilUnloadBase* next_ = nullptr;
    bool enlisted_ = false;
};

template <typename T>
class UntilUnload final : private UntilUnloadBase {
public:
    constexpr UntilUnload() = default;

    T& operator*() {
        if (object_ == nullptr) {
            Enlist();
            object_ = new T();
        }
        return *object_;
    }
    T* operator->() { return &**this; }

private:
    void Destroy() override { delete std::exchange(object_, nullptr); }

    T* object_ = nullptr;
};

// Destroys every object that an UntilUnload holds, the last made first. For the unload function,
// and for tests.
void DestroyUntilUnloadObjects();

}  // namespace quilset::platform
