#include "platform/file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/fault.h"

namespace quilset::platform {
namespace {

constexpr mode_t kNewFilePermissions = 0666;  // less the umask
constexpr mode_t kPermissionBits = 0777;

int OpenFlags(File::Mode mode) {
    switch (mode) {
    case File::Mode::kRead: return O_RDONLY;
    case File::Mode::kReadWrite: return O_RDWR;
    case File::Mode::kCreate: return O_RDWR | O_CREAT | O_TRUNC;
    case File::Mode::kAppend: return O_WRONLY | O_CREAT | O_APPEND;
    }
    return O_RDONLY;
}

std::optional<struct stat> Examine(std::string_view path) {
    struct stat status {};
    if (stat(NativePath(path).c_str(), &status) != 0) return std::nullopt;
    return status;
}

bool IsRealFolder(const std::string& nativePath) {
    struct stat status {};
    return lstat(nativePath.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

}  // namespace

File::File(std::string_view path, Mode mode) {
    // Whatever the path names is opened without waiting, so that a named pipe without a writer,
    // or a device, cannot hold the caller up, and is then refused unless it is a regular file:
    // a folder, a pipe or a device is treated as missing. Reads of a regular file never wait, so
    // the flag is taken off again.
    const int descriptor =
        open(NativePath(path).c_str(), OpenFlags(mode) | O_CLOEXEC | O_NOCTTY | O_NONBLOCK,
             kNewFilePermissions);
    if (descriptor < 0) return;
    handle_ = descriptor;
    struct stat status {};
    const int flags = fcntl(handle_, F_GETFL);
    if (fstat(handle_, &status) != 0 || !S_ISREG(status.st_mode) || flags < 0 ||
        fcntl(handle_, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        *this = File();
    }
}

File File::CreateUnique(std::string& path) {
    path = NativePath(path) + "XXXXXX";
    File file;
    file.handle_ = mkostemp(path.data(), O_CLOEXEC);
    return file;
}

bool File::Close() { return !*this || close(std::exchange(handle_, kNoFile)) == 0; }

bool Write(FileHandle file, ByteSpan bytes) {
    if (FailsNow(FaultSite::kFileWrite)) return false;
    while (!bytes.empty()) {
        const ssize_t written = write(file, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes = bytes.subspan(written);
    }
    return true;
}

std::optional<size_t> Read(FileHandle file, std::span<uint8_t> buffer) {
    size_t total = 0;
    while (total < buffer.size()) {
        const ssize_t count = read(file, &buffer[total], buffer.size() - total);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return std::nullopt;
        if (count == 0) break;
        total += count;
    }
    return total;
}

std::optional<int64_t> Seek(FileHandle file, int64_t distance, SeekFrom origin) {
    const int whence = origin == SeekFrom::kStart     ? SEEK_SET
                       : origin == SeekFrom::kCurrent ? SEEK_CUR
                                                      : SEEK_END;
    const off_t position = lseek(file, distance, whence);
    if (position < 0) return std::nullopt;
    return position;
}

std::optional<int64_t> FileSize(FileHandle file) {
    struct stat status {};
    if (fstat(file, &status) != 0) return std::nullopt;
    return status.st_size;
}

std::optional<std::tm> CreationTime(FileHandle file) {
    struct statx status {};
    if (statx(file, "", AT_EMPTY_PATH, STATX_BTIME | STATX_MTIME, &status) != 0) {
        return std::nullopt;
    }
    const bool hasBirthTime = (status.stx_mask & STATX_BTIME) != 0;
    const std::time_t time = (hasBirthTime ? status.stx_btime : status.stx_mtime).tv_sec;
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr) return std::nullopt;
    return local;
}

FileReplacement::FileReplacement(std::string_view path) : target_(NativePath(path)) {
    const auto old = Examine(target_);
    if (old && IsReadOnly(target_)) return;  // a rename would get round the protection

    std::string draftPath = target_ + ".new" + std::to_string(getpid());
    draft_ = File(draftPath, File::Mode::kCreate);
    if (!draft_) return;
    draftPath_ = std::move(draftPath);
    if (old) fchmod(draft_.Handle(), old->st_mode & kPermissionBits);
}

FileReplacement::~FileReplacement() {
    if (!draftPath_.empty()) unlink(draftPath_.c_str());
}

bool FileReplacement::Commit(ByteSpan bytes) {
    if (!draft_ || !Write(draft_.Handle(), bytes) || !draft_.Close()) return false;
    if (std::rename(draftPath_.c_str(), target_.c_str()) != 0) return false;
    draftPath_.clear();
    return true;
}

bool PathExists(std::string_view path) { return Examine(path).has_value(); }

bool IsReadOnly(std::string_view path) {
    const auto status = Examine(path);
    return !status || (status->st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

bool RemoveFile(std::string_view path) { return unlink(NativePath(path).c_str()) == 0; }

bool RemoveEmptyFolder(std::string_view path) { return rmdir(NativePath(path).c_str()) == 0; }

std::optional<std::vector<FolderEntry>> ListFolder(std::string_view path) {
    // With a separator at its end, even lstat would follow a link.
    std::string folder = NativePath(path);
    while (folder.size() > 1 && folder.ends_with('/')) folder.pop_back();
    if (!IsRealFolder(folder)) return std::nullopt;

    const auto closeListing = [](DIR* listing) { closedir(listing); };
    const std::unique_ptr<DIR, decltype(closeListing)> listing(opendir(folder.c_str()));
    if (!listing) return std::nullopt;

    std::vector<FolderEntry> entries;
    folder += '/';
    while (const dirent* entry = readdir(listing.get())) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") entries.push_back({name, IsRealFolder(folder + name)});
    }
    return entries;
}

std::string NativePath(std::string_view path) {
    std::string native(path);
    std::ranges::replace(native, '\\', '/');
    return native;
}

}  // namespace quilset::platform
