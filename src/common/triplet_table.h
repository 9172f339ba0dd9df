// A block of 256 or 512 entries of three samples, with three weights behind them: the dot tables
// of the halftoning and the weight table of the ink-ID correction.
//
//     0   uint32  total size of the block           16  uint16  components, 3
//     4   fb 69 f7 dc                               18  uint16  entries, 256 or 512
//     8   uint32  sample form: 0 8-bit, 3 16-bit    20  uint16  16-bit form: 16
//     12  (not read)                                22  int16   16-bit form: shift, at most 4
//     32  the entries, three samples each; then three int16 weights
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "common/bytes.h"

namespace quilset {

class TripletTable {
public:
    enum class Fault { kNone = 0, kBadSize = 1, kBadForm = 2 };

    // Checks the block: kBadSize for a size below 32 or below what its entries need, also when
    // the block is shorter than it says, or a wrong signature; kBadForm for a form, marker,
    // shift, component or entry count that is not one of the above.
    static Fault Check(ByteSpan block);
    // The table when Check finds no fault. It views the block, which must outlive it.
    static std::optional<TripletTable> Read(ByteSpan block);

    int32_t EntryCount() const { return entryCount_; }
    int32_t Shift() const { return shift_; }  // 0 for 8-bit samples
    // Sample `component` of entry `entry`; 16-bit samples read as signed.
    int32_t Sample(int32_t entry, int32_t component) const;
    std::array<int16_t, 3> Weights() const { return weights_; }

private:
    ByteSpan entries_;
    int32_t entryCount_ = 0;
    bool sixteenBit_ = false;
    int32_t shift_ = 0;
    std::array<int16_t, 3> weights_{};
};

}  // namespace quilset
