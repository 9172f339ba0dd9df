// The route by which the raster output engine's commands reach the back end.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "common/bytes.h"
#include "services/memory.h"

namespace quilset {

// Takes one command's bytes. It answers nothing: whoever supplies it keeps track of failures.
using OutputCallback = std::function<void(ByteSpan)>;

struct OutputChannelInit {
    bool suppressFormFeed = false;  // pages then follow each other on one sheet
    OutputCallback write;
};

struct OutputChannel : AllocatedFrom<GlobalPool>, OutputChannelInit {};

// Null when memory runs out.
std::unique_ptr<OutputChannel> CreateOutputChannel(const OutputChannelInit& init);

enum class CommandKind { kOther, kFormFeed };

// False when there is no channel to write to.
[[nodiscard]] bool WriteOutput(const OutputChannel* channel, CommandKind kind, ByteSpan bytes);

}  // namespace quilset
