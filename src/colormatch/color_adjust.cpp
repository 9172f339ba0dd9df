#include "colormatch/color_adjust.h"

#include <algorithm>
#include <array>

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

// The samples of one run, in either layout, each kBytes wide (16-bit samples are little-endian).
// Interleaved, channel c of pixel p is at c + 4p samples from the buffer; planar, at p in plane c.
template <size_t kBytes>
class Samples {
public:
    // False when the request lacks a buffer that its layout needs.
    bool Attach(const ColorAdjustRequest& request) {
        const bool interleaved = request.layout == kLayoutInterleaved;
        stride_ = interleaved ? kChannelCount * kBytes : kBytes;
        for (size_t c = 0; c < kChannelCount; ++c) {
            auto* plane = static_cast<uint8_t*>(request.planes[interleaved ? 0 : c]);
            if (plane == nullptr) return false;
            channels_[c] = interleaved ? plane + c * kBytes : plane;
        }
        return true;
    }

    uint32_t Get(size_t pixel, Channel c) const {
        const uint8_t* sample = channels_[c] + pixel * stride_;
        if constexpr (kBytes == 1) return sample[0];
        return ReadLe16(sample);
    }

    void Set(size_t pixel, Channel c, uint32_t value) {
        uint8_t* sample = channels_[c] + pixel * stride_;
        sample[0] = static_cast<uint8_t>(value);
        if constexpr (kBytes == 2) sample[1] = static_cast<uint8_t>(value >> 8);
    }

    // The library sees the low byte of each sample. CMY goes in as the RGB it complements.
    Quad MakeQuad(size_t pixel, Input input) const {
        const auto low = [&](Channel c) { return static_cast<uint8_t>(Get(pixel, c)); };
        if (input == Input::kCmyk) return {low(kBlack), low(kYellow), low(kMagenta), low(kCyan)};
        return {static_cast<uint8_t>(~low(kYellow)), static_cast<uint8_t>(~low(kMagenta)),
                static_cast<uint8_t>(~low(kCyan)), 0};
    }

    // A converted CMYK quad: K, Y, M, C in memory.
    void StoreQuad(size_t pixel, const uint8_t* quad) {
        Set(pixel, kBlack, quad[0]);
        Set(pixel, kYellow, quad[1]);
        Set(pixel, kMagenta, quad[2]);
        Set(pixel, kCyan, quad[3]);
    }

private:
    std::array<uint8_t*, kChannelCount> channels_{};
    size_t stride_ = 0;
};

bool Convert(const ColorMatcher& matcher, Input input, const uint8_t* quads, int32_t count,
             uint8_t* destination) {
    if (input == Input::kCmyk) {
        return matcher.ConvertCmyk(quads, count, destination) == 0;
    }
    return matcher.ConvertRgb(quads, count, destination) == 0;
}

// Whether a pixel carries only black, and then makes it so in place.
template <size_t kBytes>
bool KeepBlack(Samples<kBytes>& samples, size_t pixel, Input input, const ColorMatcher& matcher) {
    const uint32_t c = samples.Get(pixel, kCyan);
    const uint32_t m = samples.Get(pixel, kMagenta);
    const uint32_t y = samples.Get(pixel, kYellow);
    if (input == Input::kCmy) {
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
template <size_t kBytes>
RunOutcome ConvertEachPixel(const ColorMatcher& matcher, Samples<kBytes>& samples, size_t count,
                            Input input) {
    for (size_t pixel = 0; pixel < count; ++pixel) {
        if (KeepBlack(samples, pixel, input, matcher)) continue;
        const Quad quad = samples.MakeQuad(pixel, input);
        Quad converted{};
        if (!Convert(matcher, input, quad.data(), 1, converted.data())) {
            return RunOutcome::kNotConverted;
        }
        samples.StoreQuad(pixel, converted.data());
    }
    return RunOutcome::kConverted;
}

// The whole run in one call of the library; it changes nothing unless that call succeeds.
template <size_t kBytes>
RunOutcome ConvertBatch(const ColorMatcher& matcher, Samples<kBytes>& samples, size_t count,
                        Input input) {
    constexpr size_t kQuadSize = sizeof(Quad);
    HeapBuffer<uint8_t> quads;
    HeapBuffer<uint8_t> converted;
    if (!quads.Allocate(count * kQuadSize)) return RunOutcome::kOutOfMemory;
    if (input == Input::kCmy && !converted.Allocate(count * kQuadSize)) {
        return RunOutcome::kOutOfMemory;
    }
    for (size_t pixel = 0; pixel < count; ++pixel) {
        const Quad quad = samples.MakeQuad(pixel, input);
        std::ranges::copy(quad, quads.data() + pixel * kQuadSize);
    }
    uint8_t* results = input == Input::kCmy ? converted.data() : quads.data();
    if (!Convert(matcher, input, quads.data(), static_cast<int32_t>(count), results)) {
        return RunOutcome::kNotConverted;
    }
    for (size_t pixel = 0; pixel < count; ++pixel) {
        samples.StoreQuad(pixel, results + pixel * kQuadSize);
    }
    return RunOutcome::kConverted;
}

// The eight converters: CMYK or CMY, 8 or 16 bits, interleaved or planar, in one body.
template <size_t kBytes>
RunOutcome ConvertRun(const ColorMatcher& matcher, const ColorAdjustRequest& request, Input input,
                      bool perPixel) {
    Samples<kBytes> samples;
    if (request.pixelCount <= 0 || !samples.Attach(request)) return RunOutcome::kNotConverted;
    const auto count = static_cast<size_t>(request.pixelCount);
    return perPixel ? ConvertEachPixel(matcher, samples, count, input)
                    : ConvertBatch(matcher, samples, count, input);
}

// The bit of the pure-black option that counts for the request's kind of object.
bool IsPerPixel(const ColorMatcher& matcher, const ColorAdjustRequest& request) {
    const int bit = request.objectKind == 0 ? 0 : 1;
    return (matcher.PureBlackOption() >> bit & 1) != 0;
}

// Samples of another width than 8 and 16 bits are left as they are.
RunOutcome AdjustRun(const ColorMatcher& matcher, const ColorAdjustRequest& request, Input input) {
    const bool perPixel = IsPerPixel(matcher, request);
    switch (request.bitsPerSample) {
    case 8: return ConvertRun<1>(matcher, request, input, perPixel);
    case 16: return ConvertRun<2>(matcher, request, input, perPixel);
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
    case kInputCmykAlways: outcome = AdjustRun(matcher, request, Input::kCmyk); break;
    case kInputCmy: outcome = AdjustRun(matcher, request, Input::kCmy); break;
    default: break;
    }
    if (matcher.lastAdjustSelector != selector && !jobOpen) matcher.Release();

    // Only running out of memory is told; a run that no transform serves stays as it is.
    return outcome == RunOutcome::kOutOfMemory ? Status::kUnavailable : Status::kOk;
}

}  // namespace quilset
