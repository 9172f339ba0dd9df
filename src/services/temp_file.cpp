/*
 * Manages a uniquely named scratch file whose owner removes it on destruction. Each transfer first
 * seeks from the start of the file, so it does not depend on where the previous one ended.
 */
#include "services/temp_file.h"

#include "platform/system.h"

namespace quilset {
namespace {

bool MoveTo(TempFile& temp, int64_t offset) {
    return platform::Seek(temp.file.Handle(), offset, platform::SeekFrom::kStart).has_value();
}

}  // namespace

TempFile::~TempFile() { static_cast<void>(DeleteTempFile(*this)); }

std::unique_ptr<TempFile> CreateTempFile() {
    auto temp = std::make_unique<TempFile>();
    if (!temp) return nullptr;
    temp->path = platform::TemporaryFolder() + "\\CMW";
    temp->file = platform::File::CreateUnique(temp->path);
    if (!temp->file) return nullptr;
    return temp;
}

bool DeleteTempFile(TempFile& temp) {
    // When creation failed there is no open file, and the destructor that then runs has nothing to
    // remove.
    if (!temp.file) return true;
    const bool closed = temp.file.Close();
    // RemoveFile comes first in the condition so that a failed close does not skip it.
    return platform::RemoveFile(temp.path) && closed;
}

bool WriteFileAt(TempFile& temp, ByteSpan bytes, int64_t offset) {
    return MoveTo(temp, offset) && platform::Write(temp.file.Handle(), bytes);
}

bool ReadFileAt(TempFile& temp, std::span<uint8_t> buffer, int64_t offset) {
    return MoveTo(temp, offset) && platform::Read(temp.file.Handle(), buffer) == buffer.size();
}

}  // namespace quilset
