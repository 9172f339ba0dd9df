// Resampling a state's colour table onto the grid that the engines index without searching.
//
// The colour engines want 32 nodes on every axis at fixed positions, so that a channel value
// reaches its node by a table look-up. The regrid also bakes the state's four gains and the
// forward tone curve into the table. The three-channel engine gets a 32-node grid too, on the
// positions that its data block gives.
#pragma once

#include <array>
#include <cstdint>

#include "common/bytes.h"
#include "common/separation_state.h"
#include "common/status.h"
#include "halftone/halftone_context.h"

namespace quilset {

constexpr int32_t kFixedGridSize = 32;

// The positions of the 32 nodes on each axis of a regridded table.
constexpr std::array<uint8_t, kFixedGridSize> kFixedGridNodes{
    0,   4,   9,   15,  21,  28,  36,  44,  53,  61,  70,  78,  87,  95,  104, 112,
    121, 129, 138, 146, 155, 164, 173, 182, 191, 200, 209, 218, 227, 236, 245, 255};

// Replaces the state's four-input table by one of 32^4 nodes in `slot`, which the state then
// points at. kBadParameters for a state without a table; kBadBlock for one whose shape or fine
// ramp cannot be read.
EngineStatus RegridSeparationLut4(SeparationState& state, BufferSlot& slot);

// The three-channel form: a block of the 16-bit count 32 and 32 node positions; the table has
// four bytes a node. kInputMissing for a block of another count.
EngineStatus RegridTable3(BufferSlot& slot, SeparationState& state, ByteSpan block);

}  // namespace quilset
