/*
 * Reads and changes configuration keys by way of RegistryFile(), which each operation calls anew.
 * A RegistryKey is just a path that was valid when it was handed out, so a key deleted since then
 * shows up as a failed or empty result of the next operation, not as a stale handle.
 */
#include "services/registry.h"

#include "platform/registry_file.h"

namespace quilset {
namespace {

using platform::RegistryFile;

// `T` must be the very type the value is stored as: a number kept as a string is not converted,
// but counts as absent.
template <typename T>
std::optional<T> ReadValue(const RegistryKey& key, std::string_view name) {
    const auto value = RegistryFile().Value(key.path, name);
    if (!value || !std::holds_alternative<T>(*value)) return std::nullopt;
    return std::get<T>(*value);
}

}  // namespace

std::string ModuleKeyPath(std::string_view name) {
    return std::string(R"(Software\NORVA\Quilset\)").append(name);
}

std::optional<RegistryKey> CreateRegistryKey(std::string_view path) {
    if (!RegistryFile().CreateKey(path)) return std::nullopt;
    return RegistryKey{std::string(path)};
}

std::optional<RegistryKey> OpenRegistryKey(std::string_view path) {
    if (!RegistryFile().HasKey(path)) return std::nullopt;
    return RegistryKey{std::string(path)};
}

std::optional<int32_t> ReadRegistryDword(const RegistryKey& key, std::string_view name) {
    return ReadValue<int32_t>(key, name);
}

std::optional<std::string> ReadRegistryString(const RegistryKey& key, std::string_view name) {
    return ReadValue<std::string>(key, name);
}

Status SetRegistryDword(const RegistryKey& key, std::string_view name, int32_t value) {
    return RegistryFile().SetDword(key.path, name, value) ? Status::kOk : Status::kFailed;
}

// The names are listed again on each call, so an index has meaning just while the subkeys stay the
// same. A loop that deletes keys as it counts upwards can skip some.
std::optional<std::string> EnumRegistryKey(const RegistryKey& key, size_t index) {
    const std::vector<std::string> names = RegistryFile().Subkeys(key.path);
    if (index >= names.size()) return std::nullopt;
    return names[index];
}

Status DeleteRegistryTree(std::string_view path) {
    return RegistryFile().DeleteKey(path) ? Status::kOk : Status::kFailed;
}

Status DeleteJobTable() { return DeleteRegistryTree(ModuleKeyPath("JobTable")); }

}  // namespace quilset
