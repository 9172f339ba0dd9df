// The module's configuration keys. Every call sees the registry as it is at that moment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/status.h"

namespace quilset {

// The full path of one of the module's own keys, such as "Printer".
std::string ModuleKeyPath(std::string_view name);

// A key that was found or made. It holds nothing open.
struct RegistryKey {
    std::string path;
};

std::optional<RegistryKey> CreateRegistryKey(std::string_view path);
std::optional<RegistryKey> OpenRegistryKey(std::string_view path);

// Nothing when the value is absent or of the other type.
std::optional<int32_t> ReadRegistryDword(const RegistryKey& key, std::string_view name);
std::optional<std::string> ReadRegistryString(const RegistryKey& key, std::string_view name);
Status SetRegistryDword(const RegistryKey& key, std::string_view name, int32_t value);

// The name of the key's subkey number `index`, from 0.
std::optional<std::string> EnumRegistryKey(const RegistryKey& key, size_t index);

// Deletes a key with all below it. A key that does not exist counts as deleted.
Status DeleteRegistryTree(std::string_view path);

// Makes the host forget its queued jobs.
Status DeleteJobTable();

}  // namespace quilset
