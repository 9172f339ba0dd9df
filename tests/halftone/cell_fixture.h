// A colour-mode context built directly, with tables small tests can reason about, and a way to
// screen a picture through it a pair of lines at a time.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "halftone/halftone.h"
#include "halftone/halftone_context.h"

namespace quilset::test {

struct CellJob {
    int32_t hRes = 720;
    int32_t vRes = 720;
    int32_t bitsPerPixel = 2;
    int32_t repeatCode = 0;
    int32_t width = 64;  // as the params give it
    int32_t singleLine = 0;
    int32_t planeReplication = 1;
};

// The seven ink bytes of a colour-table node, by node byte, from the node's four grid levels.
using NodeInks = std::function<std::array<uint8_t, 7>(std::array<int32_t, 4> levels)>;

// Three dot sizes by ink amount >> 1 (0 to 510): {small, medium, large}, at most one dot together.
using DotSizes = std::function<std::array<int32_t, 3>(int32_t entry)>;

// Every node holds these amounts, whatever the pixel.
NodeInks UniformInks(std::array<uint8_t, 7> inks);
// Each ink follows one channel: c0 drives node bytes 0 and 1, c1 bytes 2 and 3, c2 byte 4, c3
// bytes 5 and 6, with the light inks fading out in the darker half.
NodeInks ChannelInks();

// The lightest amounts go to the small dot, the darker ones to the medium and large.
std::array<int32_t, 3> GradedDotSizes(int32_t entry);

class CellContext {
public:
    explicit CellContext(const CellJob& job, const NodeInks& inks = ChannelInks(),
                         const DotSizes& dotSizes = GradedDotSizes);

    // A second colour table, for the pixels whose tag is not 85.
    void AddSecondTable(const NodeInks& inks);

    HalftoneContext& operator*() const { return *context_; }
    HalftoneContext* operator->() const { return context_.get(); }

private:
    std::unique_ptr<HalftoneContext> context_;
};

// Pixels of four bytes, c0 first, line by line.
struct Picture {
    int32_t width = 0;  // in pixels of the input
    int32_t height = 0;
    std::vector<uint8_t> pixels;

    uint8_t* Pixel(int32_t x, int32_t y) { return &pixels[4 * (size_t(y) * width + x)]; }
};

Picture FlatPicture(int32_t width, int32_t height, std::array<uint8_t, 4> channels);
// Smooth ramps in every channel, and a few sharp edges.
Picture VariedPicture(int32_t width, int32_t height);

// The output of a band: for each line, seven ink rows of rowStride bytes.
struct Screened {
    EngineStatus status = EngineStatus::kOk;  // the first failure of a band, if any
    int32_t rowStride = 0;
    std::vector<std::vector<uint8_t>> lines;

    // The code of a pixel of an ink row, at `bits` a pixel.
    uint32_t Code(int32_t line, int32_t row, int32_t pixel, int32_t bits) const;
};

// Screens the picture pair by pair through HalftoneBand (lines 0 and 1 with line number 0, then 2
// and 3 with 2, ...), each pair into its own two output lines.
Screened ScreenPicture(HalftoneContext& context, const Picture& picture, int32_t rowStride = 0);

// FNV-1a over the bytes.
uint64_t Checksum(const Screened& screened);

}  // namespace quilset::test
