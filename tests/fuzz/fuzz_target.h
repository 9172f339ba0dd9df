// What each <family>_fuzzer.cpp provides. `make fuzz` builds and runs all of them.
#pragma once

#include <vector>

#include "common/bytes.h"
#include "support/sandbox.h"

namespace quilset::fuzz {

// Hands one input to the module's code, as it would arrive from outside.
void Run(ByteSpan input);

// Sound inputs to start from, made by the sample printer's writers.
std::vector<test::Bytes> Seeds();

}  // namespace quilset::fuzz
