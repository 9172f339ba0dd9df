// Blocks of bytes, and reading numbers from them without reading past their end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace quilset {

using ByteSpan = std::span<const uint8_t>;

inline std::string_view AsText(ByteSpan bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

inline ByteSpan AsBytes(std::string_view text) {
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Unaligned little-endian reads, for bytes whose extent has been checked.
constexpr uint16_t ReadLe16(const uint8_t* bytes) {
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

constexpr uint32_t ReadLe32(const uint8_t* bytes) {
    return ReadLe16(bytes) | uint32_t{ReadLe16(bytes + 2)} << 16;
}

// Reads a block from front to back. A step past the end yields zeros and spoils the reader for
// good, so a parser reads a whole record and then asks Ok() once.
class ByteReader {
public:
    explicit ByteReader(ByteSpan bytes) : bytes_(bytes) {}

    [[nodiscard]] bool Ok() const { return ok_; }
    size_t Position() const { return position_; }
    size_t Remaining() const { return bytes_.size() - position_; }

    // Moves to `offset` from the block's start: `reader.At(16).Le32()`.
    ByteReader& At(size_t offset) {
        ok_ = ok_ && offset <= bytes_.size();
        position_ = ok_ ? offset : bytes_.size();
        return *this;
    }

    // The next `count` bytes, or an empty span when they are not all there.
    ByteSpan Take(size_t count) {
        ok_ = ok_ && count <= Remaining();
        const ByteSpan taken = ok_ ? bytes_.subspan(position_, count) : ByteSpan{};
        position_ = ok_ ? position_ + count : bytes_.size();
        return taken;
    }

    void Skip(size_t count) { Take(count); }

    uint8_t U8() { return static_cast<uint8_t>(BigEndian(1)); }
    uint16_t Le16() { return static_cast<uint16_t>(LittleEndian(2)); }
    uint32_t Le32() { return LittleEndian(4); }
    uint16_t Be16() { return static_cast<uint16_t>(BigEndian(2)); }
    uint32_t Be32() { return BigEndian(4); }

    int8_t Signed8() { return static_cast<int8_t>(U8()); }
    int16_t SignedLe16() { return static_cast<int16_t>(Le16()); }
    int32_t SignedLe32() { return static_cast<int32_t>(Le32()); }

private:
    uint32_t LittleEndian(size_t width) {
        const ByteSpan field = Take(width);
        uint32_t value = 0;
        for (size_t i = 0; i < field.size(); ++i) value |= uint32_t{field[i]} << (8 * i);
        return value;
    }

    uint32_t BigEndian(size_t width) {
        uint32_t value = 0;
        for (const uint8_t byte : Take(width)) value = value << 8 | byte;
        return value;
    }

    ByteSpan bytes_;
    size_t position_ = 0;
    bool ok_ = true;
};

}  // namespace quilset
