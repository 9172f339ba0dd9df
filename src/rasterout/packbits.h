// PackBits, as the printer reads it: a header byte n then n + 1 literal bytes (n of 0 to 127),
// or a header 1 - n then one byte repeated n times (n of 2 to 128).
#pragma once

#include <cstdint>
#include <span>

namespace quilset {

// The most bytes that one header byte can repeat.
constexpr int32_t kLongestRepeat = 128;

// Runs shorter than |minimumRepeat| go into literals. A positive minimum makes every literal at
// least that long. Without a destination the bytes are only counted. The destination needs room
// for size + size / 128 + 1 bytes.
int32_t PackBits(std::span<const uint8_t> source, uint8_t* destination, int8_t minimumRepeat);

}  // namespace quilset
