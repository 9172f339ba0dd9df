// The colour separation engine: reads a short chain of numbered colour blocks into one
// SeparationState, the table from a job's pixels to the printer's inks that the halftoning
// screens with.
//
//     CreateSeparationEngine ──> FeedSeparationBlock... until the next block is -1
//         ──> SetSeparationGains ──> (the halftoning copies the state) ──> DestroySeparationEngine
//
// The engine reads no file itself: the caller loads each block the engine names, feeds it, and
// frees it after the call. The chain is
//
//     0 (index) ──> [optional block] ──> [auxiliary A] ──> [auxiliary B] ──> colour table
//         ──> [ink order 980 ──> reference IDs 990 ──> ... ──> rank curves] ──> -1
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "common/bytes.h"
#include "common/halftone_params.h"
#include "common/separation_state.h"
#include "common/status.h"

namespace quilset {

// The keys of the caller's property list that the engine knows.
enum class PropertyKey : int32_t {
    kUnused = 1,
    kToneCurves = 257,         // three curves of 256 bytes; read, and without effect
    kOptionalBlockName = 272,  // a text; a non-empty one asks for the index's optional block
    kOptionalBase = 288,       // one byte: 2 or 3 counts that block from the 2nd or 3rd base
    kInkIdRecords = 512,       // "CW:" records of the installed inks' IDs
    kCurveBlock = 528,         // per-ink curves for the table; no calibration, IDs or gain then
    kCalibrationTable = 544,   // a calibration file; no ink-ID correction or gain then
    kOutputGain = 768,         // an int32 in 1/1024; 1024 changes nothing
};

// One entry of the property list: a key and the bytes its value points to. An empty value
// stands for a value of 0, which the engine cannot tell from an absent key.
struct Property {
    PropertyKey key = PropertyKey::kUnused;
    ByteSpan value;
};

// The bytes of a number the caller keeps, as a property's value.
inline ByteSpan PropertyBytes(const int32_t& number) {
    return {reinterpret_cast<const uint8_t*>(&number), sizeof number};
}

// What the back end tells the engine about the job. The properties must stay valid until the
// chain has named -1.
struct SeparationJobBlock {
    int32_t planeType = 0;      // a key of the index match
    int32_t separationKey = 0;  // the media's; a key of the index and of the calibration slot
    int32_t jobVariant = 0;     // 1: index key 4 and no ramp fill; 4: index key 0
    int32_t indexSelector = 4;  // its low 16 bits are the index key; 2 stands for 4
    int32_t fillCode = 0;       // 50 keeps the ramp fill of a colour job
    std::span<const Property> properties;
};

// A gain for a paper's colour density in percent (-50 to 50): the float nearest to
// (density + 100) / 100, worked out in double.
inline float DensityGain(int32_t densityPercent) {
    return static_cast<float>((densityPercent + 100) * 0.01);
}

class SeparationContext;
struct SeparationContextDeleter {
    void operator()(SeparationContext* engine) const;
};
using SeparationContextPtr = std::unique_ptr<SeparationContext, SeparationContextDeleter>;

// Sets firstBlock to the index's block number, 0. On a failure no engine is made.
EngineStatus CreateSeparationEngine(const SeparationJobBlock& job, const HalftoneParams& params,
                                    int32_t& firstBlock, SeparationContextPtr& engine);

// Consumes the block that was named last and names the next one; -1 completes the state. After
// a failure the engine can only be destroyed; a block fed after -1 gives kBadBlock.
EngineStatus FeedSeparationBlock(SeparationContext& engine, ByteSpan block, int32_t& nextBlock);

// Complete once the chain has named -1. Valid until the engine is destroyed.
const SeparationState& GetSeparationState(const SeparationContext& engine);

// The scale factors of the four inputs, in order.
EngineStatus SetSeparationGains(SeparationContext& engine, float gain0, float gain1, float gain2,
                                float gain3);

EngineStatus DestroySeparationEngine(SeparationContextPtr& engine);

}  // namespace quilset
