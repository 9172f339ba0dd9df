// File access. While the registry value Debug\FileAccess is not 0, every create, open and close
// made here leaves an entry in "FileAccess.Log" in the current folder.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "common/bytes.h"
#include "common/status.h"
#include "platform/file.h"
#include "services/memory.h"

namespace quilset {

using platform::FileHandle;
using platform::SeekFrom;

// Owns an open file, or none, and logs its close.
class LoggedFile {
public:
    LoggedFile() = default;
    explicit LoggedFile(platform::File file) : file_(std::move(file)) {}
    LoggedFile(LoggedFile&&) = default;
    LoggedFile& operator=(LoggedFile other) noexcept {
        std::swap(file_, other.file_);
        return *this;
    }
    ~LoggedFile();

    explicit operator bool() const { return static_cast<bool>(file_); }
    FileHandle Handle() const { return file_.Handle(); }

private:
    friend Status CloseFileLogged(LoggedFile& file) noexcept;

    platform::File file_;
};

// Creates the file anew, for reading and writing.
LoggedFile CreateFileLogged(std::string_view path);
// Opens an existing file: for reading and writing where that is allowed, else for reading.
LoggedFile OpenFileLogged(std::string_view path);
// Needed only to learn whether written data was lost; a LoggedFile closes itself.
Status CloseFileLogged(LoggedFile& file) noexcept;

// Fails unless there are bytes and all of them are written.
Status WriteBytes(FileHandle file, ByteSpan bytes);
// The number of bytes read: short of the buffer only at the end of the file. Nothing when the
// read fails or the buffer is empty.
std::optional<size_t> ReadBytes(FileHandle file, std::span<uint8_t> buffer);
// The new position.
std::optional<int64_t> SeekFile(FileHandle file, int64_t distance, SeekFrom origin);

struct FileStamp {
    std::string created;  // "2026/12/31 23:59", local time
    int64_t size = 0;
};
std::optional<FileStamp> GetFileStamp(FileHandle file);

// Whether the file can be opened.
bool FileExists(std::string_view path);

// A whole file, or no block when it cannot be read. A zero byte follows the last one.
//
// Many files are optional, so a lack of memory must not pass for a missing file: it throws
// std::bad_alloc, which the exports turn into a result.
using FileContents = HeapBuffer<uint8_t>;
FileContents LoadWholeFile(std::string_view path);

// Both replace the target in one step: after a failure it is as it was.
Status SaveWholeFile(std::string_view path, ByteSpan bytes);
Status CopyWholeFile(std::string_view source, std::string_view target);

Status DeleteFileChecked(std::string_view path);

// Deletes what is in the folder, except subfolders whose name begins with a dot, and stops at the
// first file that will not go. Symbolic links are deleted, never followed.
enum class KeepFolder { kNo, kYes };
Status DeleteDirectoryTree(std::string_view folder, KeepFolder keep);

// The path up to and including its last backslash.
std::optional<std::string> ParentPath(std::string_view path);

// Appends to the log whether or not logging is on; does nothing when the log cannot be opened.
void AppendLogLine(std::string_view text);

}  // namespace quilset
