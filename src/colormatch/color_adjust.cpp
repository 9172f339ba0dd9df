#include "colormatch/color_adjust.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>

#include "common/bytes.h"
#include "platform/library.h"
#include "services/memory.h"

namespace quilset {
namespace {

constexpr std::string_view kSystemColorManagement = "mscms.dll";
constexpr int32_t kMaximumSample = 255;

// How a run went. The library's own reason for not converting is of no use to the host.
enum class RunOutcome { kConverted, kNotConverted, kOutOfMemory };

enum Channel : size_t { kCyan, kMagenta, kYellow, kBlack, kChannelCount };
using Quad = std::array<uint8_t, 4>;

enum class Input { kCmyk, kCmy };
enum class Layout { kPlanar, kInterleaved };

// The library's quads, from the low bytes of a pixel's samples as one word, C in the lowest
// byte; a quad's word has its first byte lowest. A CMYK quad is K, Y, M, C, the pixel's bytes
// reversed; an xRGB quad is the complements of Y, M and C, and a byte of 0.
constexpr uint32_t CmykQuadOf(uint32_t cmyk) {
    return cmyk >> 24 | (cmyk >> 8 & 0xFF00) | (cmyk << 8 & 0xFF0000) | cmyk << 24;
}

constexpr uint32_t XrgbQuadOf(uint32_t cmyk) {
    const uint32_t rgb = ~cmyk;
    return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
}

// Where memory holds words lowest byte first, pixels and quads move as whole words, which the
// compiler turns into vector code for a batch.
constexpr bool kWordsLowByteFirst = std::endian::native == std::endian::little;

Quad QuadFromWord(uint32_t word) {
    Quad quad{};
    if constexpr (kWordsLowByteFirst) {
        std::memcpy(quad.data(), &word, sizeof word);
    } else {
        for (size_t i = 0; i < quad.size(); ++i) quad[i] = static_cast<uint8_t>(word >> 8 * i);
    }
    return quad;
}

// The samples of one run, each kBytes wide (16-bit samples are little-endian). Interleaved,
// channel c of pixel p is at c + 4p samples from the one buffer; planar, at p in plane c.
template <size_t kBytes, Layout kLayout>
class Samples {
public:
    static constexpr bool kInterleaved = kLayout == Layout::kInterleaved;
    static constexpr size_t kStride = kInterleaved ? kChannelCount * kBytes : kBytes;

    // False when the request lacks a buffer that its layout needs.
    bool Attach(const ColorAdjustRequest& request) {
        for (size_t c = 0; c < kChannelCount; ++c) {
            planes_[c] = static_cast<uint8_t*>(request.planes[kInterleaved ? 0 : c]);
            if (planes_[c] == nullptr) return false;
        }
        return true;
    }

    uint32_t Get(size_t pixel, Channel c) const {
        const uint8_t* sample = At(pixel, c);
        if constexpr (kBytes == 1) return sample[0];
        return ReadLe16(sample);
    }

    void Set(size_t pixel, Channel c, uint32_t value) {
        uint8_t* sample = At(pixel, c);
        sample[0] = static_cast<uint8_t>(value);
        if constexpr (kBytes == 2) sample[1] = static_cast<uint8_t>(value >> 8);
    }

    // The library sees the low byte of each sample. CMY goes in as the RGB it complements.
    template <Input kInput>
    Quad MakeQuad(size_t pixel) const {
        const uint32_t cmyk = LowBytes<kInput>(pixel);
        return QuadFromWord(kInput == Input::kCmyk ? CmykQuadOf(cmyk) : XrgbQuadOf(cmyk));
    }

    // A converted CMYK quad: K, Y, M, C in memory.
    void StoreQuad(size_t pixel, Quad quad) {
        Set(pixel, kBlack, quad[0]);
        Set(pixel, kYellow, quad[1]);
        Set(pixel, kMagenta, quad[2]);
        Set(pixel, kCyan, quad[3]);
    }

private:
    // The pixel's low bytes, C in the lowest. CMY's K is left out, but interleaved 8-bit pixels
    // are read whole where they make a word as they lie.
    template <Input kInput>
    uint32_t LowBytes(size_t pixel) const {
        uint32_t cmyk = 0;
        if constexpr (kBytes == 1 && kInterleaved && kWordsLowByteFirst) {
            std::memcpy(&cmyk, At(pixel, kCyan), sizeof cmyk);
            return cmyk;
        }
        const auto low = [&](Channel c) { return (Get(pixel, c) & 0xFF) << 8 * c; };
        cmyk = low(kCyan) | low(kMagenta) | low(kYellow);
        if constexpr (kInput == Input::kCmyk) cmyk |= low(kBlack);
        return cmyk;
    }

    uint8_t* At(size_t pixel, Channel c) const {
        if constexpr (kInterleaved) return planes_[0] + pixel * kStride + c * kBytes;
        return planes_[c] + pixel * kStride;
    }

    // Interleaved, each is the one buffer.
    std::array<uint8_t*, kChannelCount> planes_{};
};

// Quads converted into `destination`, or in place without one.
template <Input kInput>
bool Convert(const ColorMatcher& matcher, Quad* quads, size_t count, Quad* destination = nullptr) {
    auto* bytes = reinterpret_cast<uint8_t*>(quads);
    auto* into = reinterpret_cast<uint8_t*>(destination);
    const auto pixels = static_cast<int32_t>(count);
    if constexpr (kInput == Input::kCmyk) return matcher.ConvertCmyk(bytes, pixels, into) == 0;
    return matcher.ConvertRgb(bytes, pixels, into) == 0;
}

// Whether a pixel carries only black, and then makes it so in place.
template <Input kInput, size_t kBytes, Layout kLayout>
bool KeepBlack(Samples<kBytes, kLayout>& samples, size_t pixel, const ColorMatcher& matcher) {
    const uint32_t c = samples.Get(pixel, kCyan);
    const uint32_t m = samples.Get(pixel, kMagenta);
    const uint32_t y = samples.Get(pixel, kYellow);
    if constexpr (kInput == Input::kCmy) {
        if (c != m || m != y) return false;
        samples.Set(pixel, kCyan, 0);
        samples.Set(pixel, kMagenta, 0);
        samples.Set(pixel, kYellow, 0);
        samples.Set(pixel, kBlack, c);
        return true;
    }
    if ((c | m | y) != 0) return false;
    // Until a curve has been derived, black stays as it is: mapping it to nothing would take
    // black text off the page. Samples above the range count as full black.
    if (const auto& curve = matcher.GetBlackCurve()) {
        const uint32_t k = std::min<uint32_t>(samples.Get(pixel, kBlack), kMaximumSample);
        constexpr uint32_t kSampleMask = kBytes == 1 ? 0xFF : 0xFFFF;
        samples.Set(pixel, kBlack, static_cast<uint32_t>((*curve)[k]) & kSampleMask);
    }
    return true;
}

// Every pixel on its own. Stops at the first pixel that cannot be converted; the pixels before it
// keep their conversion.
template <Input kInput, size_t kBytes, Layout kLayout>
RunOutcome ConvertEachPixel(const ColorMatcher& matcher, Samples<kBytes, kLayout>& samples,
                            size_t count) {
    for (size_t pixel = 0; pixel < count; ++pixel) {
        if (KeepBlack<kInput>(samples, pixel, matcher)) continue;
        Quad quad = samples.template MakeQuad<kInput>(pixel);
        Quad converted{};
        if (!Convert<kInput>(matcher, &quad, 1, &converted)) return RunOutcome::kNotConverted;
        samples.StoreQuad(pixel, converted);
    }
    return RunOutcome::kConverted;
}

// The whole run in one call of the library, on one block converted in place; it changes
// nothing unless that call succeeds.
template <Input kInput, size_t kBytes, Layout kLayout>
RunOutcome ConvertBatch(const ColorMatcher& matcher, Samples<kBytes, kLayout>& samples,
                        size_t count) {
    HeapBuffer<Quad> quads;
    if (!quads.Allocate(count)) return RunOutcome::kOutOfMemory;
    for (size_t pixel = 0; pixel < count; ++pixel) {
        quads[pixel] = samples.template MakeQuad<kInput>(pixel);
    }
    if (!Convert<kInput>(matcher, quads.data(), count)) return RunOutcome::kNotConverted;
    for (size_t pixel = 0; pixel < count; ++pixel) samples.StoreQuad(pixel, quads[pixel]);
    return RunOutcome::kConverted;
}

// The eight converters, AdjustCmyk8Interleaved to AdjustCmy16Planar: CMYK or CMY, 8 or 16
// bits, interleaved or planar, in one body.
template <Input kInput, size_t kBytes, Layout kLayout>
RunOutcome ConvertRun(const ColorMatcher& matcher, const ColorAdjustRequest& request,
                      bool perPixel) {
    Samples<kBytes, kLayout> samples;
    if (request.pixelCount <= 0 || !samples.Attach(request)) return RunOutcome::kNotConverted;
    const auto count = static_cast<size_t>(request.pixelCount);
    return perPixel ? ConvertEachPixel<kInput>(matcher, samples, count)
                    : ConvertBatch<kInput>(matcher, samples, count);
}

// The bit of the pure-black option that counts for the request's kind of object.
bool IsPerPixel(const ColorMatcher& matcher, const ColorAdjustRequest& request) {
    const int bit = request.objectKind == 0 ? 0 : 1;
    return (matcher.PureBlackOption() >> bit & 1) != 0;
}

// AdjustCmyk and AdjustCmy: the converter for the request's width and layout. Samples of
// another width than 8 and 16 bits are left as they are.
template <Input kInput>
RunOutcome AdjustPixels(const ColorMatcher& matcher, const ColorAdjustRequest& request) {
    const bool perPixel = IsPerPixel(matcher, request);
    const bool interleaved = request.layout == kLayoutInterleaved;
    constexpr auto kInterleaved = Layout::kInterleaved;
    constexpr auto kPlanar = Layout::kPlanar;
    switch (request.bitsPerSample) {
    case 8:
        return interleaved ? ConvertRun<kInput, 1, kInterleaved>(matcher, request, perPixel)
                           : ConvertRun<kInput, 1, kPlanar>(matcher, request, perPixel);
    case 16:
        return interleaved ? ConvertRun<kInput, 2, kInterleaved>(matcher, request, perPixel)
                           : ConvertRun<kInput, 2, kPlanar>(matcher, request, perPixel);
    default: return RunOutcome::kNotConverted;
    }
}

RunOutcome AdjustCmyk(const ColorMatcher& matcher, const ColorAdjustRequest& request) {
    return AdjustPixels<Input::kCmyk>(matcher, request);
}

RunOutcome AdjustCmy(const ColorMatcher& matcher, const ColorAdjustRequest& request) {
    return AdjustPixels<Input::kCmy>(matcher, request);
}

// The black of a run of one pixel, at most 255.
int32_t SinglePixelBlack(const ColorAdjustRequest& request) {
    const bool interleaved = request.layout == kLayoutInterleaved;
    const size_t plane = interleaved ? 0 : size_t{kBlack};
    const size_t sample = interleaved ? size_t{kBlack} : 0;
    const auto* samples = static_cast<const uint8_t*>(request.planes[plane]);
    if (samples == nullptr) return 0;
    if (request.bitsPerSample != 16) return samples[sample];
    return std::min<int32_t>(ReadLe16(samples + 2 * sample), kMaximumSample);
}

}  // namespace

Status AdjustPixelRun(ColorMatcher& matcher, const ColorAdjustRequest& request, bool jobOpen) {
    if (request.work == 0) return Status::kOk;
    // One pixel of no black or full black is most likely text or a rule: the host asks for
    // those with kInputCmykAlways when it wants them matched.
    if (request.inputKind == kInputCmyk && request.pixelCount == 1) {
        const int32_t black = SinglePixelBlack(request);
        if (black == 0 || black == kMaximumSample) return Status::kOk;
    }
    if (!platform::IsLibraryPresent(kSystemColorManagement)) return Status::kOk;
    if (request.maximumValue != kMaximumSample) return Status::kOk;

    const auto selector = static_cast<int32_t>(request.selector);
    if (selector != matcher.lastAdjustSelector) {
        // Set before the set-up, which forgets it again when it releases a CMYK transform.
        matcher.lastAdjustSelector = selector;
        if (selector != 0) {
            try {
                matcher.lastSetupResult =
                    matcher.Setup(UnpackSelector(request.selector, SelectorPart::kCmykSource),
                                  UnpackSelector(request.selector, SelectorPart::kRgbSource),
                                  UnpackSelector(request.selector, SelectorPart::kPrinter));
            } catch (const std::bad_alloc&) {
                // A set-up cut short is none: the next request with this selector makes it
                // again, rather than using whatever transforms it had got to.
                matcher.lastAdjustSelector = -1;
                return Status::kUnavailable;
            }
        }
    }
    if (matcher.lastSetupResult != Status::kOk) return matcher.lastSetupResult;

    RunOutcome outcome = RunOutcome::kNotConverted;
    switch (request.inputKind) {
    case kInputCmyk:
    case kInputCmykAlways: outcome = AdjustCmyk(matcher, request); break;
    case kInputCmy: outcome = AdjustCmy(matcher, request); break;
    default: break;
    }
    if (matcher.lastAdjustSelector != selector && !jobOpen) matcher.Release();

    // Only running out of memory is told; a run that no transform serves stays as it is.
    return outcome == RunOutcome::kOutOfMemory ? Status::kUnavailable : Status::kOk;
}

}  // namespace quilset
