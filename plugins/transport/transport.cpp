// The transport: carries the module's bytes to the device or file that QUILSET_PRINTER names.
// A file is appended to, as a printer's paper is: one job never overwrites another.

#include <fcntl.h>
#include <poll.h>
#include <quilset/transport.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <span>

namespace quilset::transport {
namespace {

using ByteSpan = std::span<const uint8_t>;

// While it lives, a pipe whose reader has gone is an error and does not end the host's process.
class BrokenPipeGuard {
public:
    BrokenPipeGuard() {
        sigemptyset(&pipeSignal_);
        sigaddset(&pipeSignal_, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal_, &previousMask_);
    }
    ~BrokenPipeGuard() {
        constexpr timespec kAtOnce{};
        if (sigismember(&previousMask_, SIGPIPE) == 0) {
            sigtimedwait(&pipeSignal_, nullptr, &kAtOnce);
        }
        pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
    }

private:
    sigset_t pipeSignal_{};
    sigset_t previousMask_{};
};

// 0, or the errno value.
int WriteAll(int file, ByteSpan bytes) {
    const BrokenPipeGuard guard;
    while (!bytes.empty()) {
        const ssize_t written = write(file, bytes.data(), bytes.size());
        if (written > 0) {
            bytes = bytes.subspan(written);
        } else if (written == 0) {
            return EIO;
        } else if (errno == EAGAIN) {
            pollfd device{.fd = file, .events = POLLOUT};
            poll(&device, 1, -1);
        } else if (errno != EINTR) {
            return errno;
        }
    }
    return 0;
}

// After a failure nothing more is sent until the printer is opened anew: bytes with a gap before
// them would be read as other commands. Operations return 0 or that failure's errno value.
class Printer {
public:
    int Open() {
        if (openCount_ == 0) {
            const char* path = std::getenv("QUILSET_PRINTER");
            if (path == nullptr) return error_ = ENODEV;
            constexpr mode_t kNewFilePermissions = 0666;
            file_ = open(path, O_WRONLY | O_CREAT | O_APPEND | O_NOCTTY | O_CLOEXEC,
                         kNewFilePermissions);
            error_ = file_ < 0 ? errno : 0;
        }
        if (error_ == 0) ++openCount_;
        return error_;
    }

    int Write(ByteSpan bytes) {
        if (!IsOpen()) return EBADF;
        while (error_ == 0 && !bytes.empty()) {
            const size_t count = std::min(bytes.size(), buffer_.size() - buffered_);
            std::copy_n(bytes.begin(), count, &buffer_[buffered_]);
            buffered_ += count;
            bytes = bytes.subspan(count);
            if (buffered_ == buffer_.size()) Flush();
        }
        return error_;
    }

    int Close() {
        if (!IsOpen()) return EBADF;
        Flush();
        if (--openCount_ == 0 && close(file_) != 0 && error_ == 0) error_ = errno;
        return error_;
    }

    int Reset() {
        int error = 0;
        while (IsOpen()) error = Close();
        error_ = 0;
        return error;
    }

    bool IsOpen() const { return openCount_ > 0; }
    int Error() const { return error_; }

private:
    void Flush() {
        if (error_ == 0) error_ = WriteAll(file_, ByteSpan(buffer_).first(buffered_));
        buffered_ = 0;
    }

    int file_ = 0;
    int openCount_ = 0;
    int error_ = 0;
    size_t buffered_ = 0;
    std::array<uint8_t, 65536> buffer_{};
};

Printer printer;

}  // namespace
}  // namespace quilset::transport

using quilset::transport::printer;

int32_t Init_Xprt(TransportParameters /*parameters*/, int32_t /*unused1*/, int32_t /*unused2*/,
                  int32_t /*ioParameter*/) {
    return printer.Reset();
}

int32_t Dispose_Xprt(int32_t /*channel*/) { return printer.Reset(); }

int32_t Open_Xprt(int32_t* /*request*/) { return printer.Open(); }

int32_t Close_Xprt(int32_t /*channel*/) { return printer.Close(); }

int32_t Write_Xprt(const void* bytes, int32_t length) {
    if (length < 0 || (bytes == nullptr && length > 0)) return EINVAL;
    return printer.Write({static_cast<const uint8_t*>(bytes), static_cast<size_t>(length)});
}

int32_t Status_Xprt(int32_t* error, int32_t* isOpen) {
    if (error != nullptr) *error = printer.Error();
    if (isOpen != nullptr) *isOpen = printer.IsOpen() ? 1 : 0;
    return printer.Error();
}
