// Where each pass of the head lies on the page: its base line, the line that the head's first
// nozzle row prints, and so the paper feed from one pass to the next.
//
// A page runs through up to six stages. With four nozzle rows, an interleave of 2 and two column
// passes (rows  o  print, dots . below are lines of the page):
//
//     line  0 . o           top stage: passes close together until every line of the top has
//     line  1 .   o         its K passes; rows that the body will print are left out
//     line  2 . o   o
//     line  3 .   o   o     body: the regular feed, each line met by K passes with different
//     line  4 . o   o   o   columns, the passes of one residue one head height apart
//     ...                   bottom stage: the page end is planned so that the last lines get
//                           their passes too; the edge stage prints a longer layout
#pragma once

#include <cstdint>
#include <optional>

#include "rasterout/raster_context.h"

namespace quilset {

// Nothing when the rule is invalid or its feed negative.
std::optional<int32_t> StageFeed(const RasterJob& job, int32_t stage, int64_t position);
// The feeds of positions `from` to `to` - 1.
std::optional<int64_t> StageTotalFeed(const RasterJob& job, int32_t stage, int64_t from,
                                      int64_t to);

// The stage plan at open, after the print mode filled the stages. Sets the status on failure.
[[nodiscard]] bool SetUpStages(RasterJob& job);

// Moves to the next pass of the page; kPageDone when there is none.
[[nodiscard]] bool AdvancePass(RasterJob& job);

// Fills the pass list for the current pass and chooses its masks.
[[nodiscard]] bool PreparePass(RasterJob& job);

// The entries of the pass list for the current base line, with their lines' slots.
void FillEntries(RasterJob& job);

// The rows of a head for a stage of the current pass.
inline const StageParams& CurrentParams(const RasterJob& job) {
    return job.params[job.currentStage];
}

}  // namespace quilset
