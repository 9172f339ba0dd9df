// What the module asks of the machine it runs on: folders, language and memory size.
// Every answer is worked out at the time of the call. Folders come without a final separator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quilset::platform {

// QUILSET_HOST_DIR, else the folder of the running program.
std::string HostFolder();

// The folder of the library, or program, that this code is linked into.
std::string ModuleFolder();

// TMPDIR, else the system's.
std::string TemporaryFolder();

// QUILSET_REGISTRY, else quilset/registry.ini in the user's configuration folder.
std::string RegistryFilePath();

// Where the system keeps ICC profiles, the user's own folder first.
std::vector<std::string> SystemColorFolders();

enum class Language : int32_t {
    kGerman = 0x07,
    kEnglish = 0x09,  // and every language not listed here
    kSpanish = 0x0A,
    kFrench = 0x0C,
    kItalian = 0x10,
    kJapanese = 0x11,
    kPortuguese = 0x16,
};

// From LC_ALL, LC_MESSAGES or LANG, the first that is set.
Language UserLanguage();

// In bytes, at most the limit.
int32_t PhysicalMemory();

// Blocks this large are laid on huge pages where the system offers them: a table that is read
// at random then needs a few address translations in place of thousands, and takes few page
// faults to fill.
constexpr size_t kLargeBlockBytes = size_t{4} << 20;

// A block of at least kLargeBlockBytes, not cleared, that std::free releases; null when memory
// runs out.
void* AllocateLargeBlock(size_t size);

// Lets a test stand in for a small machine. The limit starts as the largest int32.
void LimitPhysicalMemory(int32_t bytes);

}  // namespace quilset::platform
