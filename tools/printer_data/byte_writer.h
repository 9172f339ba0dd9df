// Builds the bytes of a binary file field by field. Numbers are cut to the width of their field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace quilset::printer_data {

using Bytes = std::vector<uint8_t>;

inline Bytes ToBytes(std::string_view text) { return {text.begin(), text.end()}; }

class ByteWriter {
public:
    ByteWriter& U8(int64_t value) {
        bytes_.push_back(static_cast<uint8_t>(value));
        return *this;
    }
    ByteWriter& Le16(int64_t value) { return U8(value).U8(value >> 8); }
    ByteWriter& Le32(int64_t value) { return Le16(value).Le16(value >> 16); }
    ByteWriter& Be16(int64_t value) { return U8(value >> 8).U8(value); }
    ByteWriter& Be32(int64_t value) { return Be16(value >> 16).Be16(value); }

    ByteWriter& Append(std::span<const uint8_t> bytes) {
        for (const uint8_t byte : bytes) U8(byte);
        return *this;
    }
    ByteWriter& Text(std::string_view text) { return Append(ToBytes(text)); }

    // Fills with zeros up to `offset` from the start.
    ByteWriter& PadTo(size_t offset) {
        while (bytes_.size() < offset) U8(0);
        return *this;
    }

    size_t Size() const { return bytes_.size(); }
    Bytes Take() { return std::move(bytes_); }

private:
    Bytes bytes_;
};

}  // namespace quilset::printer_data
