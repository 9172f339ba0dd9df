// A stand-in for the printer's I/O library that writes down every call, one line each, in the
// file that QUILSET_TRANSPORT_LOG names:
//
//     Init 0 0 7 zeros    Open 0 0 3    Write 65536    Close 0    Status    Dispose 0
//
// QUILSET_TRANSPORT_OPEN and QUILSET_TRANSPORT_WRITE give the results of Open_Xprt and
// Write_Xprt, 0 when unset. Built without Status_Xprt, it is a library that lacks an entry point.

#include <quilset/transport.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

void Record(const std::string& line) {
    if (const char* log = std::getenv("QUILSET_TRANSPORT_LOG")) {
        std::ofstream(log, std::ios::app) << line << '\n';
    }
}

int32_t Answer(const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr ? std::atoi(value) : 0;
}

}  // namespace

int32_t Init_Xprt(TransportParameters parameters, int32_t unused1, int32_t unused2,
                  int32_t ioParameter) {
    const bool zeros = std::ranges::all_of(parameters.reserved, [](uint8_t b) { return b == 0; });
    Record("Init " + std::to_string(unused1) + " " + std::to_string(unused2) + " " +
           std::to_string(ioParameter) + (zeros ? " zeros" : " set"));
    return 0;
}

int32_t Dispose_Xprt(int32_t channel) {
    Record("Dispose " + std::to_string(channel));
    return 0;
}

int32_t Open_Xprt(int32_t* request) {
    Record("Open " + std::to_string(request[0]) + " " + std::to_string(request[1]) + " " +
           std::to_string(request[2]));
    return Answer("QUILSET_TRANSPORT_OPEN");
}

int32_t Close_Xprt(int32_t channel) {
    Record("Close " + std::to_string(channel));
    return 0;
}

int32_t Write_Xprt(const void* /*bytes*/, int32_t length) {
    Record("Write " + std::to_string(length));
    return Answer("QUILSET_TRANSPORT_WRITE");
}

#ifndef QUILSET_WITHOUT_STATUS
int32_t Status_Xprt(int32_t* error, int32_t* isOpen) {
    Record("Status");
    if (error != nullptr) *error = 4;
    if (isOpen != nullptr) *isOpen = 5;
    return 6;
}
#endif
