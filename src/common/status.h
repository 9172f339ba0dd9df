// The two families of result codes. They become plain integers at the exports only.
#pragma once

#include <quilset/job.h>

#include <cstdint>

namespace quilset {

// What the host is told; <quilset/job.h> explains each. A code of the transport library travels
// in this type too.
enum class [[nodiscard]] Status : int32_t{
    kOk = kBeOk,
    kFailed = kBeFailed,
    kUnavailable = kBeUnavailable,
    kCannotDelete = kBeCannotDelete,
    kJobEndFailed = kBeJobEndFailed,
    kBadColorMode = kBeBadColorMode,
    kPipelineFailed = kBePipelineFailed,
    kOutputFailed = kBeOutputFailed,
    kHalftoneFailed = kBeHalftoneFailed,
    kWriteFailed = kBeWriteFailed,
    kPageEndFailed = kBePageEndFailed,
};

// Results of the separation engine, the halftoning and the calibration.
enum class [[nodiscard]] EngineStatus : int32_t{
    kOk = 0,
    kBlockMissing = -1,  // a data block of the set-up chain cannot be loaded
    kOutOfMemory = 257,
    kUnsupported = 512,  // a combination of parameters, or a call form, that no engine serves
    kBadParameters = 513,
    kInputMissing = 514,
    kOutputMissing = 515,  // also: a context was asked for with a flag other than 0
    kTooWide = 518,
    kBadLineCount = 520,
    kBadBitDepth = 522,
    kBadFlag = 523,
    kBadBlock = 768,  // a data block is malformed, or holds nothing for this job
    kTableOverflow = 784,
    kBadCalibrationHeader = 1025,
    kBadCalibrationVersion = 1026,
};

}  // namespace quilset
