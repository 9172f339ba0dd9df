// The set-up step machines of the modes, and the block readers that they share. Each step
// consumes one data block and names the next; context.setupStep already counts the call.
#pragma once

#include <cstdint>

#include "common/bytes.h"
#include "common/status.h"
#include "halftone/halftone_context.h"

namespace quilset {

EngineStatus SetupMode6(HalftoneContext& context, ByteSpan block, int32_t& nextBlock);
EngineStatus SetupMode7(HalftoneContext& context, ByteSpan block, int32_t& nextBlock);
EngineStatus SetupMode8(HalftoneContext& context, ByteSpan block, int32_t& nextBlock);
EngineStatus SetupMode10(HalftoneContext& context, ByteSpan block, int32_t& nextBlock);
EngineStatus SetupMode11(HalftoneContext& context, ByteSpan block, int32_t& nextBlock);

// The dot-table block that a state names, directly or through its locator; kNoBlock for none.
EngineStatus LocateDotTableBlock(const SeparationState& state, HalftoneType type, int32_t& block);

}  // namespace quilset
