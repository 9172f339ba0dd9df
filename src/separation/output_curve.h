// Interpolation of the colour table between its nodes, in integer arithmetic: tetrahedral over
// the first three inputs and linear along the fourth. From it come the output curve, the key
// ink's amount along the gray axis (three inputs) or the key axis (four inputs), and the
// optional ink-limit pass over the whole table.
#pragma once

#include <cstdint>
#include <span>

#include "common/separation_state.h"
#include "separation/separation_context.h"

namespace quilset {

// Each writes the state's inkCount bytes for inputs of 0 to 255.
void InterpolateThreeInputs(const SeparationState& state, int32_t x0, int32_t x1, int32_t x2,
                            std::span<uint8_t> out);
void InterpolateFourInputs(const SeparationState& state, int32_t x0, int32_t x1, int32_t x2,
                           int32_t x3, std::span<uint8_t> out);

void BuildOutputCurve(SeparationContext& engine);

// Whether the job asks for the ink-limit pass, and the pass: the density step on the bytes of the
// first G0 x G1 x G2 nodes as they lie in memory, which is the whole of a three-input table.
bool WantsInkLimit(const SeparationContext& engine);
void ApplyInkLimit(SeparationContext& engine);

}  // namespace quilset
