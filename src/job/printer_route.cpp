// Where the printer's bytes go: to the I/O library, and into the spool file of a page that has
// more than one copy, from which the copies are sent again at the page's end.

#include <algorithm>
#include <limits>
#include <new>
#include <string_view>

#include "job/back_end.h"
#include "platform/file.h"

namespace quilset {
namespace {

// In the current folder.
constexpr std::string_view kSpoolFileName = "SpoolFile";

// A cancelled replay ends the printer's data with a block of zeros and a carriage return and
// form feed, so that the printer ejects what it has.
constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kFormFeed = 0x0C;

// The progress of copy i of a replay: i x kProgressScale / the spool file's size.
constexpr int64_t kProgressScale = 6553600;
// The largest copy count: a 15-bit number.
constexpr int32_t kLargestCopyCount = 0x7FFF;

HostStatus ReplayProgress(int32_t copiesLeft, int64_t progress) {
    HostStatus status{};
    status.page = -1;
    status.pageCount = -1;
    status.copiesLeft = copiesLeft;
    status.progress =
        static_cast<int32_t>(std::min<int64_t>(progress, std::numeric_limits<int32_t>::max()));
    status.busy = 1;
    return status;
}

}  // namespace

void BackEnd::WriteData(ByteSpan bytes) {
    // In spool mode 2 the page goes only into the spool file, and a page that lost bytes there
    // does not go at all.
    const bool spoolOnly = spoolMode_ == kSpoolFirst && (spoolFile_ || pageDropped_);
    if (!spoolOnly && io_ && io_->Write(bytes) != 0) printerFailed_ = true;
    if (!spoolFile_ || bytes.empty()) return;
    if (WriteBytes(spoolFile_.Handle(), bytes) != Status::kOk) {
        DiscardSpoolFile();
        spoolFailed_ = true;
        pageDropped_ = spoolMode_ == kSpoolFirst;
    }
}

void BackEnd::CreateSpoolFile() {
    DiscardSpoolFile();
    try {
        spoolFile_ = CreateFileLogged(kSpoolFileName);
    } catch (const std::bad_alloc&) {
        // As a spool file that cannot be made: the page is printed, and its end says that its
        // copies are missing.
    }
    spoolCreated_ = static_cast<bool>(spoolFile_);
    spoolFailed_ = !spoolFile_;
}

void BackEnd::DiscardSpoolFile() {
    spoolFile_ = LoggedFile();
    if (spoolCreated_) static_cast<void>(DeleteFileChecked(kSpoolFileName));
    spoolCreated_ = false;
}

void BackEnd::EndPageSpool() {
    DiscardSpoolFile();
    spoolFailed_ = false;
    pageDropped_ = false;
}

Status BackEnd::ReplaySpool(int32_t count) {
    // The count is a 15-bit number: more copies cannot be sent, and are not sent silently.
    if (count > kLargestCopyCount) return Status::kFailed;
    const LoggedFile file = OpenFileLogged(kSpoolFileName);
    if (!file) return Status::kFailed;
    const int64_t size = platform::FileSize(file.Handle()).value_or(0);

    int32_t written = 0;
    for (int32_t copy = 1; copy < count; ++copy) {
        if (!SeekFile(file.Handle(), 0, SeekFrom::kStart)) return Status::kFailed;
        const HostStatus progress =
            ReplayProgress(count - copy, size > 0 ? copy * kProgressScale / size : 0);
        while (true) {
            const auto read = ReadBytes(file.Handle(), spoolBuffer_);
            if (!read) return Status::kFailed;  // a copy cannot be read back whole
            if (*read == 0) break;
            if (ReportStatus(progress) != 0) {
                // The host cancels the remaining copies.
                std::ranges::fill(spoolBuffer_, 0);
                spoolBuffer_[kSpoolBufferSize - 2] = kCarriageReturn;
                spoolBuffer_[kSpoolBufferSize - 1] = kFormFeed;
                const int32_t cancelled = io_->Write(spoolBuffer_);
                if (cancelled != 0) printerFailed_ = true;
                return static_cast<Status>(cancelled);
            }
            written = io_->Write(ByteSpan(spoolBuffer_).first(*read));
            if (written != 0) {
                printerFailed_ = true;
                return static_cast<Status>(written);
            }
        }
    }
    return static_cast<Status>(written);
}

void BackEnd::SendHostMessage(std::string_view text) const {
    if (hostMessage_ == nullptr) return;
    ::HostMessage message{};
    const size_t length = std::min(text.size(), sizeof message.text);
    std::copy_n(text.begin(), length, message.text);
    message.length = static_cast<int32_t>(length);
    message.code = -1;
    hostMessage_(&message);
}

}  // namespace quilset
