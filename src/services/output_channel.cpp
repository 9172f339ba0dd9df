/*
 * Wraps the back end's write callback in a channel object and filters form feeds out on the way
 * when the channel was set up to suppress them.
 */
#include "services/output_channel.h"

namespace quilset {

std::unique_ptr<OutputChannel> CreateOutputChannel(const OutputChannelInit& init) {
    auto channel = std::make_unique<OutputChannel>();
    if (channel) static_cast<OutputChannelInit&>(*channel) = init;
    return channel;
}

bool WriteOutput(const OutputChannel* channel, CommandKind kind, ByteSpan bytes) {
    if (channel == nullptr || !channel->write) return false;
    // A suppressed form feed still returns true, so the caller sees it as written.
    if (kind != CommandKind::kFormFeed || !channel->suppressFormFeed) channel->write(bytes);
    return true;
}

}  // namespace quilset
