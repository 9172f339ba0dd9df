// A colour-matching library whose transforms are simple byte arithmetic, so that tests can tell
// exactly what the module handed over and what it did with the answer. It counts what it is
// asked, for the tests to look at through the Fake... functions.
//
//     CMYK quads   K, Y, M, C  ->  K + 1, Y + 2, M + 3, C + 4
//     xRGB quads   B, G, R, x  ->  200, B, G, R
//
// A transform takes xRGB quads when the source profile's file name holds "RGB", CMYK quads
// otherwise; one from a file whose name ends in ".refused" is not made.

#include <quilset/color_matching.h>

#include <cstdint>
#include <cstring>
#include <string>

struct ColorTransform {
    int32_t sourceFormat;
};

namespace {

struct Counters {
    int32_t made = 0;
    int32_t live = 0;
    int32_t executed = 0;    // calls
    int32_t failAfter = -1;  // calls that succeed before every later one fails; -1: none fails
    std::string lastSource;
    int32_t lastIntent = 0;
} counters;

bool EndsWith(const std::string& text, const char* end) {
    const size_t length = std::strlen(end);
    return text.size() >= length && text.compare(text.size() - length, length, end) == 0;
}

// Only the name counts: the folders above a profile may be called anything, even "RGB".
std::string FileName(const std::string& path) { return path.substr(path.find_last_of("/\\") + 1); }

}  // namespace

ColorTransform* InitColorMatching(const char* sourceProfile, const char* printerProfile,
                                  int32_t intent) {
    if (sourceProfile == nullptr || printerProfile == nullptr) return nullptr;
    counters.lastSource = sourceProfile;
    counters.lastIntent = intent;
    const std::string source = FileName(sourceProfile);
    const bool rgb = source.find("RGB") != std::string::npos;
    if (EndsWith(source, ".refused")) return nullptr;
    ++counters.made;
    ++counters.live;
    return new ColorTransform{rgb ? kQuadXrgb : kQuadCmyk};
}

int32_t ExecuteColorMatching(ColorTransform* transform, const void* source, int32_t sourceFormat,
                             int32_t count, void* destination, int32_t destinationFormat) {
    if (transform == nullptr || sourceFormat != transform->sourceFormat ||
        destinationFormat != kQuadCmyk) {
        return 2;
    }
    if (counters.failAfter >= 0 && counters.executed >= counters.failAfter) return 3;
    ++counters.executed;
    const auto* in = static_cast<const uint8_t*>(source);
    auto* out = static_cast<uint8_t*>(destination);
    for (int32_t pixel = 0; pixel < count; ++pixel, in += 4, out += 4) {
        const uint8_t quad[4] = {in[0], in[1], in[2], in[3]};
        if (sourceFormat == kQuadCmyk) {
            for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(quad[i] + i + 1);
        } else {
            out[0] = 200;
            out[1] = quad[0];
            out[2] = quad[1];
            out[3] = quad[2];
        }
    }
    return 0;
}

void ReleaseColorMatching(ColorTransform* transform) {
    if (transform == nullptr) return;
    --counters.live;
    delete transform;
}

QUILSET_EXPORT int32_t FakeMadeTransforms() { return counters.made; }
QUILSET_EXPORT int32_t FakeLiveTransforms() { return counters.live; }
QUILSET_EXPORT int32_t FakeExecutions() { return counters.executed; }
QUILSET_EXPORT int32_t FakeLastIntent() { return counters.lastIntent; }
QUILSET_EXPORT const char* FakeLastSource() { return counters.lastSource.c_str(); }
QUILSET_EXPORT void FakeFailAfter(int32_t calls) { counters.failAfter = calls; }
QUILSET_EXPORT void FakeReset() { counters = Counters(); }
