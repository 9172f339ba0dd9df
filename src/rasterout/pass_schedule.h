// The PassScheduler: where each pass of the head lies on the page, that is its base line, the
// line that the head's first nozzle row prints, and so the paper feed from one pass to the next.
//
// The rows of the head lie `interleave` lines apart, so one pass prints every I-th line and the
// passes of the I residues must fit between each other. A head of four rows at I = 2 (the digits
// are the nozzle rows that print each line; passes a to e from left to right):
//
//     line   a b c d e
//       0    0            a, b   top stage: passes one line apart start both residues; each
//       1      0                 leaves out the rows that a body pass will print
//       2    1
//       3      1
//       4        0        c, d, e   body: feeds of 5 and 3 in turn, so that the two residues
//       5      2                    interleave and every line is printed once
//       6        1
//       7      3
//       8        2
//       9          0
//      10        3
//      11          1
//      12            0
//      13          2
//      14            1
//
// With K column passes each line is met by K passes, each printing other columns (see the
// column masks). A page runs through up to six stages: a lead-in (six-stage weave only), the top
// stage, the body, the bottom stage, which is planned when the body reaches the page end so that
// the last lines get their passes too, the edge stage for a longer layout, and a lead-out.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "rasterout/raster_context.h"
#include "rasterout/step_result.h"

namespace quilset {

// Nothing when the rule is invalid or its feed negative.
std::optional<int32_t> StageFeed(const RasterJobContext& job, int32_t stage, int64_t position);
// The feeds of positions `from` to `to` - 1.
std::optional<int64_t> StageTotalFeed(const RasterJobContext& job, int32_t stage, int64_t from,
                                      int64_t to);

// The stage plan at open, after the print mode filled the stages.
StepResult SetUpStages(RasterJobContext& job);

// Moves to the next pass of the page; kPageDone when there is none.
StepResult AdvancePass(RasterJobContext& job);

// Fills the pass list for the current pass and chooses its masks.
StepResult PreparePass(RasterJobContext& job);

// The entries of the pass list for the current base line, with their lines' slots.
void FillEntries(RasterJobContext& job);

// The rows of a head for a stage of the current pass.
inline const StageParams& CurrentParams(const RasterJobContext& job) {
    return job.params[job.currentStage];
}

// Shared by the stage planning and the pass stepping.

// A line number worked out in 64 bits, kept within reach of any sum of two of them.
int32_t Narrow(int64_t value);

// Whether the passes at `bases`, shifted by `shift`, print each line of `lines` often enough:
// line m needs K - (n - 1 - m) / I of them, where n lines are checked.
bool PassesCover(const RasterJobContext& job, const StageParams& params,
                 const std::vector<int64_t>& lines, const std::vector<int64_t>& bases,
                 int64_t shift);

// The base lines of a stage's first passes from the start of `source`, with the feeds of
// `source` from `firstPosition` on.
StepResult PlanStage(RasterJobContext& job, int32_t stage, int32_t source, int64_t firstPosition);

}  // namespace quilset
