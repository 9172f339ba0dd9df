/*
 * Wraps the platform's file calls and, while logging is on, records what they did. Opening and
 * creating hand back a LoggedFile, whose destructor goes through CloseFileLogged, so that closes
 * on early returns are logged too. Loading a whole file builds on such a handle, while saving uses
 * a platform replacement and logs its create and close itself. The log text itself is written by
 * AppendLogLine.
 */
#include "services/files.h"

#include <array>
#include <cstdio>
#include <new>

#include "services/registry.h"

namespace quilset {
namespace {

using platform::File;

// The log of the module's file accesses, in the current folder.
constexpr std::string_view kFileAccessLog = "FileAccess.Log";

// The registry is read anew at each call, so logging can be switched while the module runs. An
// absent value counts as 0, which is off.
bool IsLogOn() {
    return ReadRegistryDword({ModuleKeyPath("Debug")}, "FileAccess").value_or(0) != 0;
}

// The longest text, "(ffffffff)", takes 11 bytes with its terminator, so 16 are enough.
std::string HandleText(FileHandle file) {
    std::array<char, 16> text{};
    std::snprintf(text.data(), text.size(), "(%x)", static_cast<unsigned>(file));
    return text.data();
}

void LogOutcome(std::string_view subject, std::string_view outcome) {
    if (!IsLogOn()) return;
    AppendLogLine(std::string(subject).append("\r\n").append(outcome).append("\r\n"));
}

// Once the file is made, the caller must get it, to write it or remove it: a log line that
// cannot be had for want of memory is lost instead.
void LogCreate(std::string_view path, FileHandle file) noexcept {
    try {
        LogOutcome(path, file != platform::kNoFile ? "Create Success!!" : "Create Failed!!");
    } catch (const std::bad_alloc&) {
        // The log loses a line.
    }
}

void LogClose(FileHandle file) noexcept {
    try {
        // Without an open file there is no close to record, and the registry is not read.
        if (file == platform::kNoFile || !IsLogOn()) return;
        AppendLogLine(std::string("fHandle : ").append(HandleText(file)).append(" Close\r\n"));
    } catch (const std::bad_alloc&) {
        // Files are closed while unwinding, too; the log then loses a line.
    }
}

}  // namespace

LoggedFile::~LoggedFile() { static_cast<void>(CloseFileLogged(*this)); }

LoggedFile CreateFileLogged(std::string_view path) {
    // The file has its owner before anything is logged.
    LoggedFile file(File(path, File::Mode::kCreate));
    LogCreate(path, file.Handle());
    return file;
}

LoggedFile OpenFileLogged(std::string_view path) {
    // A file marked read-only skips the read-write attempt. The log tells the two ways to a
    // read-only handle apart: 1 means the file was marked so, 2 that opening it for writing
    // failed.
    const bool readOnly = platform::IsReadOnly(path);
    File file = readOnly ? File() : File(path, File::Mode::kReadWrite);
    std::string_view outcome = "Open Read Write";
    if (!file) {
        file = File(path, File::Mode::kRead);
        outcome = readOnly ? "Open Read Only 1" : "Open Read Only 2";
    }
    if (file) {
        LogOutcome(std::string(path).append(HandleText(file.Handle())), outcome);
    } else {
        LogOutcome(path, "Open Failed!!");
    }
    return LoggedFile(std::move(file));
}

Status CloseFileLogged(LoggedFile& file) noexcept {
    // Taken before the close, because the log line names the handle afterwards.
    const FileHandle handle = file.Handle();
    const bool closed = file.file_.Close();
    LogClose(handle);
    return closed ? Status::kOk : Status::kFailed;
}

Status WriteBytes(FileHandle file, ByteSpan bytes) {
    return !bytes.empty() && platform::Write(file, bytes) ? Status::kOk : Status::kFailed;
}

std::optional<size_t> ReadBytes(FileHandle file, std::span<uint8_t> buffer) {
    if (buffer.empty()) return std::nullopt;
    return platform::Read(file, buffer);
}

std::optional<int64_t> SeekFile(FileHandle file, int64_t distance, SeekFrom origin) {
    return platform::Seek(file, distance, origin);
}

std::optional<FileStamp> GetFileStamp(FileHandle file) {
    const auto created = platform::CreationTime(file);
    const auto size = platform::FileSize(file);
    if (!created || !size) return std::nullopt;
    std::array<char, 32> text{};
    std::strftime(text.data(), text.size(), "%Y/%m/%d %H:%M", &*created);
    return FileStamp{text.data(), *size};
}

// The temporary closes the file again at once, so while logging is on a mere check leaves its open
// and close in the log.
bool FileExists(std::string_view path) { return static_cast<bool>(OpenFileLogged(path)); }

FileContents LoadWholeFile(std::string_view path) {
    const LoggedFile file = OpenFileLogged(path);
    const auto size = platform::FileSize(file.Handle());
    if (!size) return {};

    FileContents contents;
    // The extra byte is the terminating zero, already 0 from the allocation. Shorten then hides it
    // from size(): a file of 10 bytes gets a block of 11 and reports 10.
    if (!contents.Allocate(*size + 1)) throw std::bad_alloc();
    contents.Shorten(*size);
    // A short read drops the whole block, so callers never get part of a file.
    if (platform::Read(file.Handle(), contents) != contents.size()) return {};
    return contents;
}

Status SaveWholeFile(std::string_view path, ByteSpan bytes) {
    platform::FileReplacement replacement(path);
    const FileHandle file = replacement.Handle();
    LogCreate(path, file);
    // Commit decides the result; the close is logged either way, under the handle noted above.
    const bool saved = replacement.Commit(bytes);
    LogClose(file);
    return saved ? Status::kOk : Status::kFailed;
}

Status CopyWholeFile(std::string_view source, std::string_view target) {
    const FileContents contents = LoadWholeFile(source);
    // An unreadable source ends the copy before the target is touched.
    return contents ? SaveWholeFile(target, contents) : Status::kFailed;
}

Status DeleteFileChecked(std::string_view path) {
    return platform::RemoveFile(path) ? Status::kOk : Status::kCannotDelete;
}

Status DeleteDirectoryTree(std::string_view folder, KeepFolder keep) {
    const auto entries = platform::ListFolder(folder);
    if (!entries) return Status::kCannotDelete;

    std::string prefix(folder);
    // Either separator is accepted at the end, so "C:\a" and "C:\a\" both give the prefix "C:\a\".
    if (!prefix.ends_with('\\') && !prefix.ends_with('/')) prefix += '\\';
    for (const platform::FolderEntry& entry : *entries) {
        // A backslash in a name would be taken for a separator, and lead somewhere else.
        if (entry.name.find('\\') != std::string::npos) return Status::kCannotDelete;
        const std::string path = prefix + entry.name;
        if (!entry.isFolder) {
            // Files deleted before this point stay deleted; nothing is rolled back.
            if (DeleteFileChecked(path) != Status::kOk) return Status::kCannotDelete;
        } else if (!entry.name.starts_with('.')) {
            static_cast<void>(DeleteDirectoryTree(path, KeepFolder::kNo));
        }
    }
    // This fails, harmlessly, when a subfolder had to stay.
    if (keep == KeepFolder::kNo) static_cast<void>(platform::RemoveEmptyFolder(folder));
    return Status::kOk;
}

std::optional<std::string> ParentPath(std::string_view path) {
    const size_t separator = path.rfind('\\');
    if (separator == std::string_view::npos) return std::nullopt;
    // "C:\a\b.txt" gives "C:\a\", and a path that already ends in a backslash comes back
    // unchanged.
    return std::string(path.substr(0, separator + 1));
}

void AppendLogLine(std::string_view text) {
    // A plain File, not a LoggedFile: closing the latter would log again and lead back here.
    const File log(kFileAccessLog, File::Mode::kAppend);
    if (log) static_cast<void>(platform::Write(log.Handle(), AsBytes(text)));
}

}  // namespace quilset
