// Files and folders. In every path a backslash separates like a slash.
#pragma once

#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/bytes.h"

namespace quilset::platform {

using FileHandle = int32_t;
constexpr FileHandle kNoFile = -1;

// Owns an open regular file, or none when opening failed. Anything else at the path (a folder,
// a named pipe, a device) counts as no file, and opening never waits for it.
class File {
public:
    enum class Mode {
        kRead,       // an existing file
        kReadWrite,  // an existing file
        kCreate,     // read and write; an existing file is emptied
        kAppend,     // created when missing
    };

    File() = default;
    File(std::string_view path, Mode mode);
    File(File&& other) noexcept : handle_(std::exchange(other.handle_, kNoFile)) {}
    File& operator=(File other) noexcept {
        std::swap(handle_, other.handle_);
        return *this;
    }
    ~File() { static_cast<void>(Close()); }

    // Creates a private, empty file whose name is `path` and some characters that make it unique;
    // those are appended to `path`.
    static File CreateUnique(std::string& path);

    explicit operator bool() const { return handle_ != kNoFile; }
    FileHandle Handle() const { return handle_; }

    // False when the system reports that written data was lost. The file is closed either way.
    [[nodiscard]] bool Close();

private:
    FileHandle handle_ = kNoFile;
};

enum class SeekFrom { kStart, kCurrent, kEnd };

// Writes all of the bytes, or fails.
[[nodiscard]] bool Write(FileHandle file, ByteSpan bytes);
// The number of bytes read, which is short of the buffer only at the end of the file.
std::optional<size_t> Read(FileHandle file, std::span<uint8_t> buffer);
// The new position.
std::optional<int64_t> Seek(FileHandle file, int64_t distance, SeekFrom origin);
std::optional<int64_t> FileSize(FileHandle file);
// In local time. Where the file system keeps none, the time of the last change.
std::optional<std::tm> CreationTime(FileHandle file);

// Puts a file with these bytes in the place of `path` in one step, so that a failure leaves the
// old file whole.
class FileReplacement {
public:
    explicit FileReplacement(std::string_view path);
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;
    ~FileReplacement();

    // kNoFile when the new file could not be created.
    FileHandle Handle() const { return draft_.Handle(); }
    [[nodiscard]] bool Commit(ByteSpan bytes);

private:
    std::string target_;
    std::string draftPath_;  // empty when there is no draft on disk
    File draft_;
};

bool PathExists(std::string_view path);
// True when nobody has permission to write the file, and when it does not exist.
bool IsReadOnly(std::string_view path);

[[nodiscard]] bool RemoveFile(std::string_view path);
[[nodiscard]] bool RemoveEmptyFolder(std::string_view path);

struct FolderEntry {
    std::string name;
    bool isFolder = false;  // a symbolic link never is
};

// Nothing when `path` is not a folder, or is a symbolic link to one.
std::optional<std::vector<FolderEntry>> ListFolder(std::string_view path);

// `path` as the system and other libraries want it.
std::string NativePath(std::string_view path);

}  // namespace quilset::platform
