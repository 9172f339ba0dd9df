// PackBits on the rows of a pass, against libtiff's encoder on the same rows: "vsLibtiff" is this
// encoder's speed as a share of libtiff's, both measured here.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "rasterout/packbits.h"
#include "setup/timing.h"

namespace quilset::bench {
namespace {

constexpr int32_t kRowBytes = 7920;  // 44 inches of 2-bit dots at 720 dpi, in a pass
constexpr int32_t kRows = 256;
constexpr int8_t kMinimumRepeat = 3;

// Dots as a photograph's passes have them: blank paper, flat tones where a byte repeats, and
// dithered stretches where neighbouring bytes differ.
std::vector<uint8_t> PassRows() {
    std::mt19937 random(7);
    std::vector<uint8_t> rows(size_t(kRowBytes) * kRows);
    for (int32_t y = 0; y < kRows; ++y) {
        uint8_t* row = &rows[size_t(y) * kRowBytes];
        for (int32_t x = 0; x < kRowBytes;) {
            const int32_t length =
                std::min<int32_t>(kRowBytes - x, 8 + static_cast<int32_t>(random() % 200));
            const auto kind = static_cast<uint32_t>(random() % 3);
            const auto flat = static_cast<uint8_t>(random());
            for (int32_t i = 0; i < length; ++i, ++x) {
                row[x] = kind == 0 ? 0 : kind == 1 ? flat : static_cast<uint8_t>(random());
            }
        }
    }
    return rows;
}

// A TIFF held in memory, so that only the encoder's time is counted.
struct MemoryFile {
    std::vector<uint8_t> bytes;
    toff_t at = 0;
};

tsize_t Read(thandle_t, tdata_t, tsize_t) { return 0; }
tsize_t Write(thandle_t handle, tdata_t data, tsize_t size) {
    auto& file = *static_cast<MemoryFile*>(handle);
    if (file.at + size > file.bytes.size()) file.bytes.resize(file.at + size);
    std::memcpy(&file.bytes[file.at], data, size_t(size));
    file.at += size;
    return size;
}
toff_t Seek(thandle_t handle, toff_t offset, int whence) {
    auto& file = *static_cast<MemoryFile*>(handle);
    if (whence == SEEK_SET) file.at = offset;
    if (whence == SEEK_CUR) file.at += offset;
    if (whence == SEEK_END) file.at = file.bytes.size() + offset;
    return file.at;
}
int Close(thandle_t) { return 0; }
toff_t Size(thandle_t handle) { return static_cast<MemoryFile*>(handle)->bytes.size(); }
int Map(thandle_t, tdata_t*, toff_t*) { return 0; }
void Unmap(thandle_t, tdata_t, toff_t) {}

// libtiff's PackBits over the rows as one strip of a bilevel image, a row each. Seconds for one
// run, the best of a few.
double LibtiffSeconds(std::vector<uint8_t> rows) {
    double best = std::numeric_limits<double>::infinity();
    for (int run = 0; run < kTimedRuns; ++run) {
        MemoryFile file;
        file.bytes.reserve(rows.size() * 2);
        TIFF* tiff = TIFFClientOpen("pass", "w", &file, Read, Write, Seek, Close, Size, Map, Unmap);
        if (tiff == nullptr) return 0;
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(kRowBytes) * 8);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(kRows));
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(kRows));
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        const auto start = Clock::now();
        const tsize_t written = TIFFWriteEncodedStrip(tiff, 0, rows.data(), tsize_t(rows.size()));
        const double seconds = SecondsSince(start);
        TIFFClose(tiff);
        if (written < 0) return 0;
        best = std::min(best, seconds);
    }
    return best;
}

void PackBitsRows(benchmark::State& state) {
    static const std::vector<uint8_t> rows = PassRows();
    const double reference = LibtiffSeconds(rows);
    if (reference == 0) {
        state.SkipWithError("libtiff cannot encode");
        return;
    }
    std::vector<uint8_t> packed(size_t(kRowBytes + kRowBytes / 128 + 1) * kRows);
    const auto start = Clock::now();
    for (auto _ : state) {
        uint8_t* out = packed.data();
        for (int32_t y = 0; y < kRows; ++y) {
            out += PackBits({&rows[size_t(y) * kRowBytes], size_t(kRowBytes)}, out, kMinimumRepeat);
        }
        benchmark::DoNotOptimize(packed.data());
    }
    const double seconds = SecondsSince(start);
    state.counters["vsLibtiff"] = reference * double(state.iterations()) / seconds;
}

BENCHMARK(PackBitsRows)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quilset::bench

BENCHMARK_MAIN();
