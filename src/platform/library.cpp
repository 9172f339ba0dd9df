#include "platform/library.h"

#include <dlfcn.h>

#include <string>

#include "platform/file.h"
#include "platform/system.h"

namespace quilset::platform {
namespace {

std::string Locate(std::string_view name) {
    std::string fileName = "lib";
    fileName.append(name.substr(0, name.rfind('.'))).append(".so");
    for (std::string path : {HostFolder(), ModuleFolder()}) {
        path.append("/").append(fileName);
        if (PathExists(path)) return NativePath(path);
    }
    return fileName;
}

}  // namespace

Library::Library(std::string_view name)
    : handle_(dlopen(Locate(name).c_str(), RTLD_NOW | RTLD_LOCAL)) {}

void* Library::Find(const char* name) const {
    return handle_ ? dlsym(handle_.get(), name) : nullptr;
}

void Library::Unload::operator()(void* handle) const { dlclose(handle); }

bool IsLibraryPresent(std::string_view name) { return name == "mscms.dll" || Library(name); }

}  // namespace quilset::platform
