/*
 * Checks PackBits in two ways: against packed bytes worked out by hand, and by having libtiff
 * decode what was packed. Both tests go through Pack, which also requires the measuring call with
 * no output buffer to give the same length as the writing call. The libtiff test wraps each packed
 * row in a one-strip TIFF file, so the decoder under it is independent of the code being tested.
 */
#include "rasterout/packbits.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <random>
#include <vector>

#include "support/sandbox.h"

namespace quilset {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes Pack(const Bytes& source, int8_t minimumRepeat) {
    // Leaves room for the header bytes that literals add: 130 distinct bytes pack to 132, and the
    // buffer holds 130 + 1 + 2 = 133.
    Bytes packed(source.size() + source.size() / 128 + 2);
    EXPECT_EQ(PackBits(source, nullptr, minimumRepeat),
              PackBits(source, packed.data(), minimumRepeat));
    packed.resize(static_cast<size_t>(PackBits(source, packed.data(), minimumRepeat)));
    return packed;
}

Bytes Repeated(size_t count, uint8_t byte) { return Bytes(count, byte); }

Bytes Counting(size_t count) {
    Bytes bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i);
    return bytes;
}

TEST(PackBits, WritesShortRunsAsLiteralsAndLongOnesAsRepeats) {
    Bytes distinct = Counting(130);
    // A header n from 0 up announces n + 1 literal bytes. 0x7E therefore covers 127 bytes, and
    // 0x02 the remaining three, so a literal is expected to end at 127 bytes although the format
    // allows 128.
    Bytes expectedDistinct{0x7E};
    expectedDistinct.insert(expectedDistinct.end(), distinct.begin(), distinct.begin() + 127);
    expectedDistinct.insert(expectedDistinct.end(), {0x02, 127, 128, 129});

    // A negative header -n repeats the next byte n + 1 times. For the 200 sevens, 0x81 is -127 and
    // gives 128 copies, and 0xB9 is -71 and gives the other 72.
    const struct {
        Bytes source;
        int8_t minimumRepeat;
        Bytes packed;
    } cases[] = {
        {{1, 1, 2, 2, 2}, -3, {0x01, 1, 1, 0xFE, 2}},
        {Repeated(200, 7), -3, {0x81, 7, 0xB9, 7}},
        {distinct, -3, expectedDistinct},
        {{5, 5}, -3, {0x01, 5, 5}},  // fewer than the minimum left: a literal
        {{9, 3, 3, 3, 3}, -3, {0x00, 9, 0xFD, 3}},
        {{9, 3, 3, 3, 3}, 3, {0x04, 9, 3, 3, 3, 3}},  // a positive minimum starts long literals
        {{}, -3, {}},
    };
    for (const auto& [source, minimumRepeat, packed] : cases) {
        EXPECT_EQ(Pack(source, minimumRepeat), packed) << source.size() << " bytes";
    }
}

// What libtiff's own decoder makes of a strip of PackBits bytes.
Bytes DecodeWithLibtiff(const std::string& path, const Bytes& packed, size_t width) {
    TIFF* out = TIFFOpen(path.c_str(), "w");
    EXPECT_NE(out, nullptr);
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width));
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, 1u);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, 1u);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
    Bytes raw = packed;
    // The raw call stores the bytes as they are, without libtiff's encoder, so the read below
    // decodes exactly what PackBits produced.
    EXPECT_EQ(TIFFWriteRawStrip(out, 0, raw.data(), static_cast<tmsize_t>(raw.size())),
              static_cast<tmsize_t>(raw.size()));
    // Closing writes out the directory that the reader needs, so it must come before the file is
    // opened again.
    TIFFClose(out);

    TIFF* in = TIFFOpen(path.c_str(), "r");
    EXPECT_NE(in, nullptr);
    Bytes decoded(width);
    EXPECT_EQ(TIFFReadEncodedStrip(in, 0, decoded.data(), static_cast<tmsize_t>(width)),
              static_cast<tmsize_t>(width));
    TIFFClose(in);
    return decoded;
}

TEST(PackBits, LibtiffRestoresWhatWasPacked) {
    test::Sandbox sandbox;
    const std::string path = (sandbox.Root() / "row.tif").string();
    std::mt19937 random(7);
    // Rows made of runs of every length, from bytes that repeat often.
    std::uniform_int_distribution<int> length(1, 300);
    std::uniform_int_distribution<int> value(0, 3);
    std::uniform_int_distribution<int> runLength(1, 140);
    // Both signs are tried at each small size, along with zero and -128, the one int8_t value
    // whose negation does not fit the type.
    for (const int minimum : {-3, 3, -2, 2, -1, 1, -128, 0}) {
        const auto minimumRepeat = static_cast<int8_t>(minimum);
        for (int trial = 0; trial < 40; ++trial) {
            Bytes row;
            const size_t size = static_cast<size_t>(length(random));
            while (row.size() < size) {
                const uint8_t byte = static_cast<uint8_t>(value(random) * 85);
                // About one run in five gets a fresh draw of 1 to 140 bytes and the others 1 to 4,
                // which mixes literals with repeats, some longer than one header can cover.
                row.insert(row.end(),
                           static_cast<size_t>(runLength(random) % 5 == 0 ? runLength(random)
                                                                          : value(random) + 1),
                           byte);
            }
            // The last run may overshoot, so the row is cut back to the drawn size, which is at
            // least 1 and thus a valid image width.
            row.resize(size);
            const Bytes packed = Pack(row, minimumRepeat);
            ASSERT_EQ(DecodeWithLibtiff(path, packed, row.size()), row)
                << "minimum repeat " << int{minimumRepeat} << ", trial " << trial;
        }
    }
}

}  // namespace
}  // namespace quilset
