// Returns from the calling function with the status of `expression` unless it is kOk.
#pragma once

#include "common/status.h"

#define QUILSET_TRY(expression)                                   \
    do {                                                          \
        if (const ::quilset::EngineStatus status_ = (expression); \
            status_ != ::quilset::EngineStatus::kOk) {            \
            return status_;                                       \
        }                                                         \
    } while (false)
