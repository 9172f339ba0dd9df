// Colour adjustment of the host's pixel runs, in place: CMYK pixels through the CMYK transform,
// CMY pixels, as complemented RGB, through the RGB transform.
//
// Where the pure-black option asks for it, pixels are taken one at a time, and those that carry
// only black stay black: CMYK pixels with no C, M or Y keep their black, mapped through the black
// curve; CMY pixels with three equal components become that much black and nothing else.
#pragma once

#include <quilset/color_adjust.h>

#include <cstdint>

#include "colormatch/color_matcher.h"
#include "common/status.h"

namespace quilset {

// What CSOCAAdjust answers: kOk, kFailed while the chosen printer profile is missing,
// kUnavailable when memory runs out. The request's selector may set the matcher up anew; outside a
// job the transforms are released again when that happens.
Status AdjustPixelRun(ColorMatcher& matcher, const ColorAdjustRequest& request, bool jobOpen);

}  // namespace quilset
