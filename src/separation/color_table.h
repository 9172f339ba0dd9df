// The readers of the colour table blocks, and of the auxiliary blocks of the chain.
//
// A colour table comes in one of two forms, told apart by byte 15: the tagged form ('5'), whose
// chunks a directory finds, or the binary form with a fixed header. Either fills the state's
// table, grid and percentages and then rewrites the nodes along the key axis from the table's
// ramp ("ramp fill"), unless the job switches that off.
#pragma once

#include "common/bytes.h"
#include "common/status.h"
#include "separation/separation_context.h"

namespace quilset {

constexpr size_t kColorTableFormByte = 15;
constexpr uint8_t kTaggedForm = '5';

EngineStatus ReadBinaryColorTable(SeparationContext& engine, ByteSpan block);
EngineStatus ReadTaggedColorTable(SeparationContext& engine, ByteSpan block);

// The optional block and auxiliary block A: a tagged block with a "clut" chunk.
EngineStatus ReadAuxColorTable(ByteSpan block, AuxColorTable& table);
// Auxiliary block B: a tagged block with a "clut" and a "gama" chunk.
EngineStatus CheckAuxBlockB(ByteSpan block);

}  // namespace quilset
