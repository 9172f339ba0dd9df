// The module's life cycle.

#include <quilset/job.h>

#include "exports/guard.h"
#include "job/module.h"

using namespace quilset;

// Takes the current module through its life: BeNew starts it, the job, page and band calls go to
// its back end, and BeDelete stops it. BeNew and BeDelete catch exceptions themselves, because
// WithModule runs no work while there is no module.
int32_t BeNew(const char* pathPrefix, int32_t ioParameter, HostMessageSink* sink,
              HostRecord* hostRecord) {
    try {
        const Status tables =
            StartModule(pathPrefix != nullptr ? pathPrefix : "", ioParameter, sink, hostRecord);
        // Success is kBeReady here, not kBeOk; a failure keeps its own status number.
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

int32_t BeJobBegin(const HostJobDescription* job, void* /*host*/) {
    return WithModule([job](Module& module) {
        if (job == nullptr) return Status::kFailed;
        const Status status = module.Back().BeginJob(*job);
        // A job that fails to begin has its options restored, yet the host still receives
        // BeginJob's status. A null job returns before this.
        if (status != Status::kOk) module.Back().RestoreOptions();
        return status;
    });
}

int32_t BePageBegin(const HostJobDescription* job, void* /*host*/) {
    return WithModule([job](Module& module) {
        return job != nullptr ? module.Back().BeginPage(*job) : Status::kFailed;
    });
}

int32_t BePrintBand(uint8_t* band, int32_t firstLine, int32_t lineCount, void* /*unused*/) {
    return WithModule([=](Module& module) {
        return band != nullptr ? module.Back().PrintBand(band, firstLine, lineCount)
                               : Status::kHalftoneFailed;
    });
}

int32_t BePageEnd(void* /*host*/) {
    return WithModule([](Module& module) { return module.Back().EndPage(); });
}

int32_t BeJobEnd(void* /*host*/) {
    return WithModule([](Module& module) {
        // Held while the colour matcher is released, so the host gets EndJob's status.
        const Status ended = module.Back().EndJob();
        // Whatever the job's end did, the next job sets its colour transforms up afresh.
        if (module.colorMatcher) module.colorMatcher->Release();
        return ended;
    });
}
