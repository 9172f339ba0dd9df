/*
 * Keeps the ink combination twice, in the registry and in a cached copy that readers get without a
 * registry access. Until RefreshInkCombination or StoreInkCombination runs, the cache holds 0,
 * which selects the standard set.
 */
#include "services/ink_combination.h"

#include <string_view>

#include "services/registry.h"

namespace quilset {
namespace {

constexpr std::string_view kKeyName = "Printer";
constexpr std::string_view kValueName = "InkCombination";

int32_t cachedInkCombination = 0;

void WriteToRegistry(int32_t inkCombination) {
    // The module goes on with its cached value where the registry is read-only.
    if (const auto key = CreateRegistryKey(ModuleKeyPath(kKeyName))) {
        static_cast<void>(SetRegistryDword(*key, kValueName, inkCombination));
    }
}

}  // namespace

std::optional<InkSet> InkSetOf(int32_t inkCombination) {
    switch (inkCombination) {
    case 0:
    case 10: return InkSet::kStandard;
    case 1:
    case 2:
    case 11: return InkSet::kAlternate;
    default: return std::nullopt;
    }
}

std::optional<int32_t> PeekInkCombination() {
    return ReadRegistryDword({ModuleKeyPath(kKeyName)}, kValueName);
}

int32_t LoadInkCombination() {
    const auto stored = PeekInkCombination();
    // Only an absent value is written; a stored one is returned as it is, even if InkSetOf does
    // not know it.
    if (!stored) WriteToRegistry(0);
    return stored.value_or(0);
}

int32_t GetInkCombination() { return cachedInkCombination; }

void RefreshInkCombination() { cachedInkCombination = LoadInkCombination(); }

void StoreInkCombination(int32_t inkCombination) {
    // The cache changes first and keeps the new value even when the registry write fails.
    cachedInkCombination = inkCombination;
    WriteToRegistry(inkCombination);
}

}  // namespace quilset
