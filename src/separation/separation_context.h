// The engine's working record, shared by the steps of the chain. The state's views look into
// the buffers below, which never move once filled.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "separation/color_block_index.h"
#include "separation/separation.h"
#include "services/memory.h"

namespace quilset {

struct InkIdContext;
struct InkIdContextDeleter {
    void operator()(InkIdContext* correction) const;
};

// A colour table of an auxiliary block: kept, and read by no later step.
struct AuxColorTable {
    int32_t channelCount = 0;
    std::array<int32_t, 3> gridCounts{};
    EngineBuffer<uint8_t> nodes;
};

// Block numbers add up as 32-bit numbers do, wrapping around rather than overflowing.
constexpr int32_t AddBlockNumbers(int32_t base, int32_t offset) {
    return static_cast<int32_t>(static_cast<uint32_t>(base) + static_cast<uint32_t>(offset));
}

// Where the chain stands: the block that the next feed brings.
enum class ChainStep : int32_t {
    kDone = 0,  // -1 has been named
    kIndex = 1,
    kOptionalBlock = 2,
    kAuxBlockA = 3,
    kAuxBlockB = 4,
    kColorTable = 5,
    kInkId = 6,
};

class SeparationContext : public AllocatedFrom<EnginePool> {
public:
    SeparationContext(const SeparationJobBlock& jobBlock, const HalftoneParams& jobParams)
        : job(jobBlock), params(jobParams) {}

    // The first value under `key`, empty when there is none.
    ByteSpan Property(PropertyKey key) const;

    // What a row of a colour block index must hold for this job, under index key `key`.
    IndexKeys IndexKeysFor(int32_t key) const;

    SeparationJobBlock job;
    HalftoneParams params;
    ChainStep chainStep = ChainStep::kIndex;
    SeparationState state;

    // What the state's views look into.
    EngineBuffer<uint8_t> lut;
    EngineBuffer<uint8_t> locator;
    EngineBuffer<uint16_t> fineRampValues;

    std::unique_ptr<InkIdContext, InkIdContextDeleter> inkId;

    // From the matched row of the colour block index.
    int32_t indexKey = 0;
    int32_t keyChannel = 0;  // the channel whose ramp becomes the output curve
    int32_t indexVersion = 0;
    int32_t defaultIndexKey = 0;  // the index key of gray jobs
    int32_t groupBase = 0;        // the main block rounded down to a multiple of 1000
    int32_t mainBlock = 0;
    int32_t firstHalftoneBlock = 0;
    int32_t inkIdRowOffset = 0;
    int32_t optionalOffset = 0;
    int32_t auxBlockA = 0;
    int32_t auxBlockB = 0;
    int32_t dotTableBlock = 0;
    std::array<int32_t, 3> baseNumbers{};  // what the optional block is counted from

    AuxColorTable auxTableA;
    AuxColorTable auxTableB;
};

}  // namespace quilset
