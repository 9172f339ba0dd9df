// The module's life cycle.

#include <quilset/job.h>

#include "backend/job/module.h"
#include "exports/guard.h"

using namespace quilset;

int32_t BeNew(const char* pathPrefix, int32_t ioParameter, HostMessageSink* sink,
              HostRecord* hostRecord) {
    try {
        const Status tables =
            StartModule(pathPrefix != nullptr ? pathPrefix : "", ioParameter, sink, hostRecord);
        return tables == Status::kOk ? kBeReady : ToResult(tables);
    } catch (...) {
        return kBeUnavailable;
    }
}

int32_t BeDelete(void* /*unused*/) {
    try {
        StopModule();
    } catch (...) {
        // What could be released is; BeNew starts from nothing anyway.
    }
    return kBeOk;
}
