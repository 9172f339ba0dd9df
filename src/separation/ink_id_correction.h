// The ink-ID correction: cartridges carry an ID per ink that tells how strongly it prints. The
// correction compares the installed inks' IDs (the caller's "CW:" records) with those of the
// reference inks the tables were made for, turns each difference into a rank, and maps every ink
// channel of the table, and of the fine ramp, through the correction curve of that rank.
//
//     980 ink order ──> 990 reference IDs ──> [reference index | weight table] ──> rank curves
//
// "CW:" records: 'C' 'W' ':' id, up to 20 values below 128, 0xFE; one to four of them, all with
// the same id and count, and 0xFF behind the last.
#pragma once

#include <cstdint>

#include "common/bytes.h"
#include "common/status.h"
#include "separation/separation_context.h"

namespace quilset {

// Names 980 when the property list holds valid records, else -1 (no correction, no error).
EngineStatus StartInkIdCorrection(SeparationContext& engine, int32_t& nextBlock);

// Consumes the block that the last step named and names the next; -1 when done.
EngineStatus StepInkIdCorrection(SeparationContext& engine, ByteSpan block, int32_t& nextBlock);

}  // namespace quilset
