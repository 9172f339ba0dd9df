// What the separation engine hands to the halftoning: a colour table and how to use it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "common/bytes.h"

namespace quilset {

// The block number that ends a set-up chain, and that stands for "no such block".
constexpr int32_t kNoBlock = -1;

// The inks along the key axis, more precisely than the colour table's bytes can give them.
struct FineRampTable {
    int32_t bitsPerValue = 0;  // of each value; 12 puts a full dot at 4080
    int32_t levelCount = 0;    // at most 256
    int32_t channelCount = 0;
    std::array<uint8_t, 256> levels{};  // the input value of each level, rising
    std::span<const uint16_t> values;   // level by level, channelCount values each
};

// A copy is cheap. Its spans look into the separation engine's memory, so they last as long as
// that engine.
struct SeparationState {
    static constexpr int kAxisCount = 4;
    static constexpr int kMaxNodes = 64;     // on one axis
    static constexpr int kMaxChannels = 16;  // of one node

    int32_t tableKind = 0;
    int32_t inkCount = 0;  // bytes a node; 8 for the seven-ink set, the last being unused
    bool noRampFill = false;
    int32_t classValue = 0;   // tone percentage at tone 0; the class of a 1-bit table
    int32_t darkPercent = 0;  // tone percentage at tone 255
    std::array<uint8_t, kMaxChannels> inkIds{};    // the ink that each channel drives, 255 for none
    std::array<int32_t, kAxisCount> gridCounts{};  // nodes an axis; the last is 1 for three inputs
    std::array<std::array<uint8_t, kMaxNodes>, kAxisCount> nodeLists{};  // rising input values
    std::array<uint8_t, 256> outputCurve{};  // amount of the key ink by input tone
    ByteSpan lutData;                        // the nodes, axis 0 varying slowest, axis 3 fastest
    int32_t mainBlock = 0;                   // the block that the colour table came from
    int32_t firstHalftoneBlock = 0;
    int32_t dotTableBlock = 0;  // unless positive, the locator names it
    ByteSpan locatorBlock;      // empty when the table has none
    std::optional<FineRampTable> fineRamp;
    std::array<float, kAxisCount> gains{1, 1, 1, 1};  // scale the inputs

    // The nodes of the table; lutData holds inkCount bytes for each.
    size_t NodeCount() const {
        size_t count = 1;
        for (const int32_t nodes : gridCounts) count *= static_cast<size_t>(nodes);
        return count;
    }
};

}  // namespace quilset
