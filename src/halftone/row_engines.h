// The band routines of the row modes: gray at two bits (modes 3 and 6), gray at one bit, and
// three channels to four inks.
#pragma once

#include "common/status.h"
#include "halftone/halftone.h"

namespace quilset {

EngineStatus HalftoneRowsMode6(HalftoneContext& context, const BandRequest& band);
EngineStatus HalftoneRowsMode10(HalftoneContext& context, const BandRequest& band);
EngineStatus HalftoneRowsMode11(HalftoneContext& context, const BandRequest& band);

}  // namespace quilset
