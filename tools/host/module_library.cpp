/*
 * Wraps dlopen and dlsym, turning their null results into exceptions.
 */
#include "host/module_library.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace quilset::host {

ModuleLibrary::ModuleLibrary(const std::filesystem::path& path) {
    // RTLD_NOW makes an unresolved function fail here, not at its first call.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) throw std::runtime_error(dlerror());
    // The last copy of the handle closes the library.
    handle_.reset(handle, dlclose);
}

void* ModuleLibrary::Find(const char* name) const {
    void* address = dlsym(handle_.get(), name);
    if (address == nullptr) throw std::runtime_error(std::string("the module lacks ") + name);
    return address;
}

}  // namespace quilset::host
