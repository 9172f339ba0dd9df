/*
 * Lays out four-sample pixels as one interleaved buffer or four planes, with samples of one or two
 * bytes, and reads them back in the same way. A request points straight into these buffers, so the
 * run must outlive it, and Pixels() shows whatever was written through it.
 */
#include "support/pixel_run.h"

namespace quilset::test {

PixelRun::PixelRun(const std::vector<Pixel>& pixels, int32_t bitsPerSample, int32_t layout)
    : count_(pixels.size()), bytes_(bitsPerSample / 8), layout_(layout) {
    const bool interleaved = layout == kLayoutInterleaved;
    for (size_t c = 0; c < 4; ++c) {
        if (interleaved && c > 0) break;
        // Three interleaved pixels of 16 bits take 3 * 2 * 4 + 1 = 25 bytes; the extra byte is
        // never part of a sample.
        planes_[c].resize(count_ * bytes_ * (interleaved ? 4 : 1) + 1);  // never empty
    }
    for (size_t p = 0; p < count_; ++p) {
        for (size_t c = 0; c < 4; ++c) {
            uint8_t* sample =
                interleaved ? &planes_[0][(p * 4 + c) * bytes_] : &planes_[c][p * bytes_];
            sample[0] = static_cast<uint8_t>(pixels[p][c]);
            // The low byte comes first: 0x1234 is stored as 34 12.
            if (bytes_ == 2) sample[1] = static_cast<uint8_t>(pixels[p][c] >> 8);
        }
    }
}

ColorAdjustRequest PixelRun::Request(int32_t inputKind, uint32_t selector, int32_t objectKind) {
    ColorAdjustRequest request{};
    request.pixelCount = static_cast<int32_t>(count_);
    request.layout = layout_;
    for (size_t c = 0; c < 4; ++c) {
        // In the interleaved layout planes 1 to 3 were never sized, so they are passed as null.
        request.planes[c] = planes_[c].empty() ? nullptr : planes_[c].data();
    }
    request.inputKind = inputKind;
    request.work = 1;
    request.bitsPerSample = bytes_ * 8;
    request.maximumValue = 255;
    request.objectKind = objectKind;
    request.selector = selector;
    return request;
}

std::vector<Pixel> PixelRun::Pixels() const {
    const bool interleaved = layout_ == kLayoutInterleaved;
    std::vector<Pixel> pixels(count_);
    for (size_t p = 0; p < count_; ++p) {
        for (size_t c = 0; c < 4; ++c) {
            const uint8_t* sample =
                interleaved ? &planes_[0][(p * 4 + c) * bytes_] : &planes_[c][p * bytes_];
            pixels[p][c] = sample[0] | (bytes_ == 2 ? uint32_t{sample[1]} << 8 : 0);
        }
    }
    return pixels;
}

}  // namespace quilset::test
