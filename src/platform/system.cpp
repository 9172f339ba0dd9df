/*
 * Answers questions about the machine from environment variables, /proc, the dynamic loader and
 * sysconf, and hands out memory aligned for huge pages. Environment takes a fallback, so calls
 * nest into a chain of choices. The one piece of shared state is the memory limit, a plain global
 * without a lock that LimitPhysicalMemory sets and PhysicalMemory reads.
 */
#include "platform/system.h"

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string_view>
#include <utility>

namespace quilset::platform {
namespace {

// Its address also tells ModuleFolder which binary this code sits in.
int32_t physicalMemoryLimit = std::numeric_limits<int32_t>::max();

// An empty variable counts as not set.
std::string Environment(const char* name, const std::string& fallback = {}) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

std::string ProgramFolder() {
    std::error_code error;
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? "." : program.parent_path().string();
}

std::string WithoutFinalSeparator(std::string folder) {
    while (folder.ends_with('/')) folder.pop_back();
    return folder;
}

}  // namespace

std::string HostFolder() {
    const std::string named = Environment("QUILSET_HOST_DIR");
    return WithoutFinalSeparator(named.empty() ? ProgramFolder() : named);
}

std::string ModuleFolder() {
    Dl_info module{};
    if (dladdr(&physicalMemoryLimit, &module) == 0) return ProgramFolder();
    // The loader may report a bare file name; parent_path is then empty and the program's folder
    // stands in.
    const std::string folder = std::filesystem::path(module.dli_fname).parent_path();
    return folder.empty() ? ProgramFolder() : folder;
}

std::string TemporaryFolder() { return WithoutFinalSeparator(Environment("TMPDIR", "/tmp")); }

std::string RegistryFilePath() {
    const std::string folder = Environment("XDG_CONFIG_HOME", Environment("HOME") + "/.config");
    return Environment("QUILSET_REGISTRY", folder + "/quilset/registry.ini");
}

std::vector<std::string> SystemColorFolders() {
    // Joined into one list so that a single loop splits it. With XDG_DATA_DIRS as `/a/::/b` the
    // empty entry is skipped, leaving `/a/color/icc` and `/b/color/icc`.
    std::istringstream dataFolders(
        Environment("XDG_DATA_HOME", Environment("HOME") + "/.local/share") + ':' +
        Environment("XDG_DATA_DIRS", "/usr/local/share:/usr/share"));
    std::vector<std::string> folders;
    for (std::string folder; std::getline(dataFolders, folder, ':');) {
        if (!folder.empty()) folders.push_back(WithoutFinalSeparator(folder) + "/color/icc");
    }
    return folders;
}

Language UserLanguage() {
    constexpr std::pair<std::string_view, Language> kCodes[] = {
        {"de", Language::kGerman},  {"es", Language::kSpanish},  {"fr", Language::kFrench},
        {"it", Language::kItalian}, {"ja", Language::kJapanese}, {"pt", Language::kPortuguese},
    };
    const std::string locale =
        Environment("LC_ALL", Environment("LC_MESSAGES", Environment("LANG")));
    // `de_AT.UTF-8` is cut to `de`. A locale such as `C` has nothing to cut, matches no code and
    // ends as English.
    const std::string userCode = locale.substr(0, locale.find_first_of("_.@"));
    for (const auto& [code, language] : kCodes) {
        if (code == userCode) return language;
    }
    return Language::kEnglish;
}

int32_t PhysicalMemory() {
    // Multiplied in 64 bits, since 2 GiB already exceeds an int32.
    const int64_t bytes = int64_t{sysconf(_SC_PHYS_PAGES)} * sysconf(_SC_PAGESIZE);
    return static_cast<int32_t>(std::clamp<int64_t>(bytes, 0, physicalMemoryLimit));
}

// The limit must not be negative: it is the upper bound of a std::clamp whose lower bound is 0.
void LimitPhysicalMemory(int32_t bytes) { physicalMemoryLimit = bytes; }

void* AllocateLargeBlock(size_t size) {
    constexpr size_t kHugePage = size_t{2} << 20;
    if (size > std::numeric_limits<size_t>::max() - kHugePage) return nullptr;
    // Rounded up to whole huge pages, 5 MiB to 6 MiB for example, so that the advice covers no
    // memory outside the block. The test above keeps this sum from wrapping.
    const size_t whole = (size + kHugePage - 1) / kHugePage * kHugePage;
    void* block = std::aligned_alloc(kHugePage, whole);
    // Only a hint: without huge pages the block is as good as any other.
    if (block != nullptr) static_cast<void>(madvise(block, whole, MADV_HUGEPAGE));
    return block;
}

}  // namespace quilset::platform
