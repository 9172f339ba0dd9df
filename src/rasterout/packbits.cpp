/*
 * Compresses one row in a single walk over the source: each step measures the run at the current
 * position and then emits either one repeat or one literal. The output helper writes bytes or,
 * with a null destination, just advances its length, so the same path serves both for sizing a row
 * and for producing it.
 */
#include "rasterout/packbits.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace quilset {
namespace {

constexpr int32_t kLongestLiteral = 127;

int32_t RunAt(std::span<const uint8_t> source, size_t position) {
    // Capping the run here keeps each count within what one header can hold: a run of 200 comes
    // out as 128 and then 72.
    const size_t end = std::min(source.size(), position + kLongestRepeat);
    size_t next = position + 1;
    while (next < end && source[next] == source[position]) ++next;
    return static_cast<int32_t>(next - position);
}

class Output {
public:
    explicit Output(uint8_t* destination) : destination_(destination) {}

    void Literal(std::span<const uint8_t> bytes) {
        Put(static_cast<uint8_t>(bytes.size() - 1));
        if (destination_ != nullptr)
            std::memcpy(destination_ + length_, bytes.data(), bytes.size());
        length_ += static_cast<int32_t>(bytes.size());
    }
    void Repeat(int32_t count, uint8_t byte) {
        // The header wraps to a byte: a count of 3 gives -2, stored as 254.
        Put(static_cast<uint8_t>(1 - count));
        Put(byte);
    }
    int32_t Length() const { return length_; }

private:
    void Put(uint8_t byte) {
        if (destination_ != nullptr) destination_[length_] = byte;
        ++length_;
    }

    uint8_t* destination_;
    int32_t length_ = 0;
};

}  // namespace

int32_t PackBits(std::span<const uint8_t> source, uint8_t* destination, int8_t minimumRepeat) {
    // The magnitude is the threshold for repeats; the sign only decides below whether literals get
    // a minimum length.
    const int32_t shortest = std::abs(int32_t{minimumRepeat});
    Output out(destination);
    size_t position = 0;
    int32_t carried = 0;  // a run already measured, that starts at `position`
    while (position < source.size()) {
        const size_t left = source.size() - position;
        if (left < static_cast<size_t>(shortest)) {
            out.Literal(source.subspan(position));
            break;
        }
        const int32_t run = carried > 0 ? carried : RunAt(source, position);
        carried = 0;
        if (run >= shortest) {
            out.Repeat(run, source[position]);
            position += static_cast<size_t>(run);
            continue;
        }
        // A literal: it takes the following short runs, up to its longest.
        int32_t length =
            minimumRepeat > 0 ? std::min<int32_t>(shortest, static_cast<int32_t>(left)) : run;
        while (position + length < source.size()) {
            const int32_t next = RunAt(source, position + length);
            if (next >= shortest) {
                carried = next;
                break;
            }
            if (length + next > kLongestLiteral) {
                // Only the part that fits is taken and the rest stays measured in `carried`: with
                // 125 bytes held and a short run of 4, 2 are taken and 2 carried.
                const int32_t taken = kLongestLiteral - length;
                length = kLongestLiteral;
                carried = next - taken;
                break;
            }
            length += next;
        }
        length = std::min(length, kLongestLiteral);
        out.Literal(source.subspan(position, static_cast<size_t>(length)));
        position += static_cast<size_t>(length);
    }
    return out.Length();
}

}  // namespace quilset
