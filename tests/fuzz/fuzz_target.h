// What each <family>_fuzzer.cpp provides. `make fuzz` builds and runs all of them.
#pragma once

#include <cstdint>
#include <vector>

#include "common/bytes.h"
#include "support/sandbox.h"

namespace quilset::fuzz {

// Hands one input to the module's code, as it would arrive from outside.
void Run(ByteSpan input);

// Sound inputs to start from, made by the sample printer's writers.
std::vector<test::Bytes> Seeds();

// A seed of a target that takes several kinds of input: the kind in the first byte, then the
// input itself. Run reads the kind back from the first byte, modulo the number of kinds.
template <typename Kind>
test::Bytes Seed(Kind kind, const test::Bytes& input) {
    test::Bytes seed{static_cast<uint8_t>(kind)};
    seed.insert(seed.end(), input.begin(), input.end());
    return seed;
}

}  // namespace quilset::fuzz
