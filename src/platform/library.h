// Libraries that the module loads by name.
#pragma once

#include <memory>
#include <string_view>

namespace quilset::platform {

// Owns a loaded library, or none when loading failed.
class Library {
public:
    Library() = default;

    // "X.DLL" is libX.so, looked for in the host's folder, then beside the module, then by the
    // system's loader.
    explicit Library(std::string_view name);

    explicit operator bool() const { return handle_ != nullptr; }

    // Points `function` at the library's export of that name; false when there is none.
    template <typename Function>
    [[nodiscard]] bool Bind(const char* name, Function*& function) const {
        function = reinterpret_cast<Function*>(Find(name));
        return function != nullptr;
    }

private:
    struct Unload {
        void operator()(void* handle) const;
    };

    void* Find(const char* name) const;

    std::unique_ptr<void, Unload> handle_;
};

// Whether the library can be loaded. "mscms.dll", the system's colour management, always can:
// here that work needs nothing beyond the colour plugin.
bool IsLibraryPresent(std::string_view name);

}  // namespace quilset::platform
