// Joins a fuzz target to libFuzzer. The seeds go into the folder that QUILSET_FUZZ_SEEDS names.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    const char* folder = std::getenv("QUILSET_FUZZ_SEEDS");
    if (folder == nullptr) return 0;
    int number = 0;
    for (const auto& seed : quilset::fuzz::Seeds()) {
        const auto path = std::filesystem::path(folder) / ("seed" + std::to_string(++number));
        quilset::printer_data::WriteFile(path, seed);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    quilset::fuzz::Run({data, size});
    return 0;
}
