// libquilset.so, loaded the way a RIP loads it: by path, each export by name.
#pragma once

#include <quilset/quilset.h>

#include <filesystem>
#include <memory>

namespace quilset::host {

class ModuleLibrary {
public:
    // Throws std::runtime_error when the library cannot be loaded.
    explicit ModuleLibrary(const std::filesystem::path& path);

    // The export of that name; throws std::runtime_error when there is none. See QUILSET_CALL.
    void* Find(const char* name) const;

private:
    std::shared_ptr<void> handle_;
};

}  // namespace quilset::host

// An export with the type that the header gives it:  QUILSET_CALL(library, BeJobEnd)(nullptr)
#define QUILSET_CALL(library, name) reinterpret_cast<decltype(&(name))>((library).Find(#name))
