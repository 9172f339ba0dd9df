/*
 * Decodes a block made of a 32-byte little-endian header, interleaved three-component samples of 8
 * or 16 bits, and 16-bit weights. Read lets Check vet the sizes and the form first, then picks the
 * fields up again by offset. Sample turns an entry and a component into a position in those
 * samples.
 */
#include "common/triplet_table.h"

#include <algorithm>

namespace quilset {
namespace {

constexpr uint8_t kSignature[] = {0xFB, 0x69, 0xF7, 0xDC};
constexpr size_t kHeaderSize = 32;
constexpr size_t kTrailerAllowance = 42;  // the header, the weights and a little more
constexpr uint32_t kEightBitForm = 0;
constexpr uint32_t kSixteenBitForm = 3;
constexpr uint16_t kSixteenBitMarker = 16;
constexpr int16_t kMaxShift = 4;

}  // namespace

TripletTable::Fault TripletTable::Check(ByteSpan block) {
    ByteReader reader(block);
    const uint32_t size = reader.Le32();
    const ByteSpan signature = reader.Take(4);
    const uint32_t form = reader.Le32();
    const uint16_t components = reader.At(16).Le16();
    const uint16_t entries = reader.Le16();
    const uint16_t marker = reader.Le16();
    const int16_t shift = reader.SignedLe16();
    // Ok comes first: a block too short for the signature yields an empty span, which would
    // compare equal.
    if (!reader.Ok() || size < kHeaderSize || size > block.size() ||
        !std::equal(signature.begin(), signature.end(), kSignature)) {
        return Fault::kBadSize;
    }
    const size_t sampleBytes = form == kSixteenBitForm ? 2 : 1;
    // 256 entries of 16 bits need 2 * 256 * 3 + 42 = 1578 bytes. An unknown form is measured as
    // 8-bit here and turned down just after.
    if (size < sampleBytes * entries * 3 + kTrailerAllowance) return Fault::kBadSize;
    if (form != kEightBitForm && form != kSixteenBitForm) return Fault::kBadForm;
    if (form == kSixteenBitForm && (marker != kSixteenBitMarker || shift > kMaxShift)) {
        return Fault::kBadForm;
    }
    if (components != 3 || (entries != 256 && entries != 512)) return Fault::kBadForm;
    return Fault::kNone;
}

std::optional<TripletTable> TripletTable::Read(ByteSpan block) {
    if (Check(block) != Fault::kNone) return std::nullopt;
    ByteReader reader(block);
    TripletTable table;
    table.sixteenBit_ = reader.At(8).Le32() == kSixteenBitForm;
    table.entryCount_ = reader.At(18).Le16();
    table.shift_ = table.sixteenBit_ ? reader.At(22).SignedLe16() : 0;
    const size_t sampleBytes = table.sixteenBit_ ? 2 : 1;
    table.entries_ = reader.At(kHeaderSize).Take(sampleBytes * 3 * table.entryCount_);
    // The weights start right behind the samples, so this has to follow the Take above.
    for (int16_t& weight : table.weights_) weight = reader.SignedLe16();
    return table;
}

int32_t TripletTable::Sample(int32_t entry, int32_t component) const {
    // Entry 2, component 1 is sample 7, at bytes 14 and 15 in the 16-bit form, where 0xFFFF reads
    // as -1.
    const size_t index = static_cast<size_t>(entry) * 3 + static_cast<size_t>(component);
    if (!sixteenBit_) return entries_[index];
    return static_cast<int16_t>(ReadLe16(&entries_[2 * index]));
}

}  // namespace quilset
