// The colour modes screen a pair of lines at a time, in 2 x 2 cells: two columns of the two
// lines. HalftoneLinePairs is their band routine; it prepares the lines (repeated pixels, the
// blank second line of a one-line call, the tag rows), picks the cell engine for the resolution
// and takes an odd last pixel through a cell of its own.
//
// The five cell engines share one contract. Their `pair` holds:
//     inputLines   line 0, line 1, tag row 0, tag row 1; each at the pixel of startColumn
//     outputLines  line 0, line 1; each at its first ink row, the seven rows rowStride apart
//     firstPixel   codes at the start of each row's first 32-bit word that stay as they are
//     count        pixels to produce, even
//     lines        must be 2
// and each refuses a call before writing anything: 514 without input lines, 515 without output
// lines, 518 past the context's width, 522 for another bit depth, 520 for lines other than 2.
//
// Output rows: ink row 0 to 6 holds cyan, magenta, yellow, black, light cyan, light magenta and
// light black, the node bytes 0, 2, 4, 5, 1, 3 and 6 of the colour table. Two-bit codes are 3
// for the largest dot, 2 and 1 for the smaller ones and 0 for none, four pixels to a byte; the
// one-bit engine writes eight pixels to a byte. The first pixel of a byte is in its top bits.
#pragma once

#include "common/status.h"
#include "halftone/halftone.h"
#include "halftone/halftone_context.h"

namespace quilset {

// Modes 7 and 8: every band call goes here.
EngineStatus HalftoneLinePairs(HalftoneContext& context, const BandRequest& band);

// Three dot sizes: hRes = vRes, 2 x hRes = vRes, hRes = 2 x vRes, and 2880 x 720.
EngineStatus DiffuseLinePair1x1(HalftoneContext& context, const BandRequest& pair);
EngineStatus DiffuseLinePair1x2(HalftoneContext& context, const BandRequest& pair);
EngineStatus DiffuseLinePair2x1(HalftoneContext& context, const BandRequest& pair);
EngineStatus DiffuseLinePair4x1(HalftoneContext& context, const BandRequest& pair);

// One dot size, at any resolution.
EngineStatus DiffuseLinePairBilevel(HalftoneContext& context, const BandRequest& pair);

}  // namespace quilset
