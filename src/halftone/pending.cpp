// Placeholders while the set-up and the row engines are written.
#include "halftone/row_engines.h"
#include "halftone/setup.h"

namespace quilset {

// Each of these set-ups fails with kBadBlock and leaves the context and the int32_t reference as
// they were, so a caller can't take a value from that reference.
EngineStatus SetupMode6(HalftoneContext&, ByteSpan, int32_t&) { return EngineStatus::kBadBlock; }
EngineStatus SetupMode7(HalftoneContext&, ByteSpan, int32_t&) { return EngineStatus::kBadBlock; }
EngineStatus SetupMode8(HalftoneContext&, ByteSpan, int32_t&) { return EngineStatus::kBadBlock; }
EngineStatus SetupMode10(HalftoneContext&, ByteSpan, int32_t&) { return EngineStatus::kBadBlock; }
EngineStatus SetupMode11(HalftoneContext&, ByteSpan, int32_t&) { return EngineStatus::kBadBlock; }
// Succeeds while naming no block: the caller has to compare `block` with kNoBlock, as the status
// alone doesn't tell.
EngineStatus LocateDotTableBlock(const SeparationState&, HalftoneType, int32_t& block) {
    block = kNoBlock;
    return EngineStatus::kOk;
}
// Refuses before any output row is written.
EngineStatus HalftoneRowsMode6(HalftoneContext&, const BandRequest&) {
    return EngineStatus::kUnsupported;
}
EngineStatus HalftoneRowsMode10(HalftoneContext&, const BandRequest&) {
    return EngineStatus::kUnsupported;
}
EngineStatus HalftoneRowsMode11(HalftoneContext&, const BandRequest&) {
    return EngineStatus::kUnsupported;
}

}  // namespace quilset
