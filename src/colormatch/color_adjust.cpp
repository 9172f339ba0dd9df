#include "colormatch/color_adjust.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <span>

#include "backend/services/memory.h"
#include "common/bytes.h"
#include "platform/library.h"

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

// A pixel of 8-bit samples as one word, C in the lowest byte, and the quads made from it, their
// first byte in memory lowest. Where memory holds words lowest byte first, the batch form moves
// interleaved 8-bit pixels as whole words, which the compiler turns into vector code.
constexpr bool kWordsLowByteFirst = std::endian::native == std::endian::little;

constexpr uint32_t CmykQuadOf(uint32_t cmyk) {
    return cmyk >> 24 | (cmyk >> 8 & 0xFF00) | (cmyk << 8 & 0xFF0000) | cmyk << 24;
}

constexpr uint32_t XrgbQuadOf(uint32_t cmyk) {
    const uint32_t rgb = ~cmyk;
    return (rgb >> 16 & 0xFF) | (rgb & 0xFF00) | (rgb & 0xFF) << 16;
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
        const auto low = [&](Channel c) { return static_cast<uint8_t>(Get(pixel, c)); };
        if constexpr (kInput == Input::kCmyk) {
            return {low(kBlack), low(kYellow), low(kMagenta), low(kCyan)};
        }
        return {static_cast<uint8_t>(~low(kYellow)), static_cast<uint8_t>(~low(kMagenta)),
                static_cast<uint8_t>(~low(kCyan)), 0};
    }

    // A converted CMYK quad: K, Y, M, C in memory.
    void StoreQuad(size_t pixel, Quad quad) {
        Set(pixel, kBlack, quad[0]);
        Set(pixel, kYellow, quad[1]);
        Set(pixel, kMagenta, quad[2]);
        Set(pixel, kCyan, quad[3]);
    }

    // The quads of the first quads.size() pixels.
    template <Input kInput>
    void MakeQuads(std::span<Quad> quads) const {
        if constexpr (kBytes == 1 && kInterleaved && kWordsLowByteFirst) {
            // Whole pixels: K is read too, and left out of CMY's quads.
            for (size_t pixel = 0; pixel < quads.size(); ++pixel) {
                uint32_t word = 0;
                std::memcpy(&word, At(pixel, kCyan), sizeof word);
                word = kInput == Input::kCmyk ? CmykQuadOf(word) : XrgbQuadOf(word);
                std::memcpy(quads[pixel].data(), &word, sizeof word);
            }
        } else {
            for (size_t pixel = 0; pixel < quads.size(); ++pixel) {
                quads[pixel] = MakeQuad<kInput>(pixel);
            }
        }
    }

private:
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
    samples.template MakeQuads<kInput>(quads);
    if (!Convert<kInput>(matcher, quads.data(), count)) return RunOutcome::kNotConverted;
    for (size_t pixel = 0; pixel < count; ++pixel) samples.StoreQuad(pixel, quads[pixel]);
    return RunOutcome::kConverted;
}

// The eight converters: CMYK or CMY, 8 or 16 bits, interleaved or planar, in one body.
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

template <Input kInput, size_t kBytes>
RunOutcome ConvertRun(const ColorMatcher& matcher, const ColorAdjustRequest& request,
                      bool perPixel) {
    return request.layout == kLayoutInterleaved
               ? ConvertRun<kInput, kBytes, Layout::kInterleaved>(matcher, request, perPixel)
               : ConvertRun<kInput, kBytes, Layout::kPlanar>(matcher, request, perPixel);
}

// Samples of another width than 8 and 16 bits are left as they are.
template <Input kInput>
RunOutcome AdjustRun(const ColorMatcher& matcher, const ColorAdjustRequest& request) {
    const bool perPixel = IsPerPixel(matcher, request);
    switch (request.bitsPerSample) {
    case 8: return ConvertRun<kInput, 1>(matcher, request, perPixel);
    case 16: return ConvertRun<kInput, 2>(matcher, request, perPixel);
    default: return RunOutcome::kNotConverted;
    }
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
            matcher.lastSetupResult =
                matcher.Setup(UnpackSelector(request.selector, SelectorPart::kCmykSource),
                              UnpackSelector(request.selector, SelectorPart::kRgbSource),
                              UnpackSelector(request.selector, SelectorPart::kPrinter));
        }
    }
    if (matcher.lastSetupResult != Status::kOk) return matcher.lastSetupResult;

    RunOutcome outcome = RunOutcome::kNotConverted;
    switch (request.inputKind) {
    case kInputCmyk:
    case kInputCmykAlways: outcome = AdjustRun<Input::kCmyk>(matcher, request); break;
    case kInputCmy: outcome = AdjustRun<Input::kCmy>(matcher, request); break;
    default: break;
    }
    if (matcher.lastAdjustSelector != selector && !jobOpen) matcher.Release();

    // Only running out of memory is told; a run that no transform serves stays as it is.
    return outcome == RunOutcome::kOutOfMemory ? Status::kUnavailable : Status::kOk;
}

}  // namespace quilset
