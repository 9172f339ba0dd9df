#include "job/io_library.h"

#include <algorithm>
#include <array>
#include <limits>

#include "platform/fault.h"

namespace quilset {
namespace {

// The library is asked for a channel by a record of three ints; the module sets the last.
constexpr int32_t kPrinterChannelKind = 3;
constexpr int32_t kChannel = 0;
// What a write that a test makes fail answers, as the library would for a lost printer.
constexpr int32_t kFailedWrite = -1;

}  // namespace

std::unique_ptr<IoLibrary> BindIoLibrary() {
    std::unique_ptr<IoLibrary> io(new IoLibrary);
    io->library_ = platform::Library(IoLibrary::kName);
    const platform::Library& library = io->library_;
    // In this order, so that the first missing one stops the look-up.
    const bool bound =
        library && library.Bind("Init_Xprt", io->init_) &&
        library.Bind("Dispose_Xprt", io->dispose_) && library.Bind("Open_Xprt", io->open_) &&
        library.Bind("Close_Xprt", io->close_) && library.Bind("Write_Xprt", io->write_) &&
        library.Bind("Status_Xprt", io->status_);
    return bound ? std::move(io) : nullptr;
}

int32_t IoLibrary::Init(int32_t ioParameter) const {
    return init_(TransportParameters{}, 0, 0, ioParameter);
}

int32_t IoLibrary::Dispose() const { return dispose_(kChannel); }

int32_t IoLibrary::Open() const {
    std::array<int32_t, 3> request = {0, 0, kPrinterChannelKind};
    return open_(request.data());
}

int32_t IoLibrary::Close() const { return close_(kChannel); }

int32_t IoLibrary::Write(ByteSpan bytes) const {
    if (platform::FailsNow(platform::FaultSite::kPrinterWrite)) return kFailedWrite;
    // The library counts in int32; a larger block goes in pieces.
    constexpr size_t kLargestWrite = std::numeric_limits<int32_t>::max();
    do {
        const ByteSpan piece = bytes.first(std::min(bytes.size(), kLargestWrite));
        if (const int32_t result = write_(piece.data(), static_cast<int32_t>(piece.size()))) {
            return result;
        }
        bytes = bytes.subspan(piece.size());
    } while (!bytes.empty());
    return 0;
}

int32_t IoLibrary::Status(int32_t* value, int32_t* value2) const { return status_(value, value2); }

}  // namespace quilset
