/*
 * Refuses modes 10 and 11 with kUnsupported, leaving the context, error rows and output lines
 * untouched.
 */
#include "halftone/row_engines.h"

namespace quilset {

EngineStatus HalftoneRowsMode10(HalftoneContext&, const BandRequest&) {
    return EngineStatus::kUnsupported;
}
EngineStatus HalftoneRowsMode11(HalftoneContext&, const BandRequest&) {
    return EngineStatus::kUnsupported;
}

}  // namespace quilset
