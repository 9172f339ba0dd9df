// A scratch file in the temporary folder, written and read at byte offsets.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "common/bytes.h"
#include "platform/file.h"
#include "services/memory.h"

namespace quilset {

// Destroying it closes and deletes the file.
struct TempFile : AllocatedFrom<GlobalPool> {
    ~TempFile();

    platform::File file;
    std::string path;
};

// Null when the file cannot be created.
std::unique_ptr<TempFile> CreateTempFile();

// Closes and deletes the file now, and says whether that worked.
[[nodiscard]] bool DeleteTempFile(TempFile& temp);

// Both transfer every byte, or fail.
[[nodiscard]] bool WriteFileAt(TempFile& temp, ByteSpan bytes, int64_t offset);
[[nodiscard]] bool ReadFileAt(TempFile& temp, std::span<uint8_t> buffer, int64_t offset);

}  // namespace quilset
