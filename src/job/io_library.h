// The printer's I/O library, which carries every byte to the printer. It is loaded by name when the
// module starts and freed when it stops; <quilset/transport.h> says what it must offer.
#pragma once

#include <quilset/transport.h>

#include <cstdint>
#include <memory>

#include "common/bytes.h"
#include "platform/library.h"

namespace quilset {

class IoLibrary {
public:
    static constexpr const char* kName = "KvIO_Lib.DLL";

    // Each passes the library's own result on: 0 for success, else its code.
    int32_t Init(int32_t ioParameter) const;
    int32_t Dispose() const;
    int32_t Open() const;
    int32_t Close() const;
    int32_t Write(ByteSpan bytes) const;
    // The pointers go through unchanged, null or not.
    int32_t Status(int32_t* value, int32_t* value2) const;

private:
    friend std::unique_ptr<IoLibrary> BindIoLibrary();
    IoLibrary() = default;

    platform::Library library_;
    decltype(&Init_Xprt) init_ = nullptr;
    decltype(&Dispose_Xprt) dispose_ = nullptr;
    decltype(&Open_Xprt) open_ = nullptr;
    decltype(&Close_Xprt) close_ = nullptr;
    decltype(&Write_Xprt) write_ = nullptr;
    decltype(&Status_Xprt) status_ = nullptr;
};

// Loads the library by name. Null when it, or any of its six entry points, cannot be had.
std::unique_ptr<IoLibrary> BindIoLibrary();

}  // namespace quilset
