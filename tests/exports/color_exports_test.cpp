// CSOCAAdjust as a host calls it, with the fake colour-matching library and with the real one.

#include <gtest/gtest.h>
#include <lcms2.h>

#include <random>

#include "colormatch/profile_ramps.h"
#include "host/module_library.h"
#include "printer_data/printer_folder.h"
#include "printer_data/sample_profiles.h"
#include "support/pixel_run.h"
#include "support/sandbox.h"

namespace quilset {
namespace {

using test::Pixel;
using test::PixelRun;

// Shifts bind tighter than |, so this is 1 + 256 + 65536, a 1 in each of the three low bytes. The
// byte that starts at bit 16 picks the printer profile.
constexpr uint32_t kSampleSelector = 1 | 1 << 8 | 1 << 16;
// Bits 1 and 2 of the pure black option together.
constexpr int32_t kPerPixelForAll = 3;

// Loads the built module and sets it up on a sandboxed printer folder. A subclass names the colour
// library, which is installed under one fixed file name, so the tests call the module in the same
// way with the fake and the real one.
class ColorExports : public testing::Test {
protected:
    explicit ColorExports(std::string_view plugin) : module(test::BuiltFile("lib/libquilset.so")) {
        // Folder, registry value and plugin must be in place before BeNew, which starts the module
        // on them. EXPECT_EQ is used because ASSERT_EQ contains a return that a constructor does
        // not allow.
        sandbox.InstallSamplePrinter();
        sandbox.WriteRegistry(0);
        sandbox.InstallPlugin(test::BuiltFile(plugin), "libZERivADU.so");
        sink.send = [](HostMessage*) {};
        EXPECT_EQ(QUILSET_CALL(module, BeNew)(sandbox.Printer().Prefix().c_str(), 0, &sink, &host),
                  kBeReady);
    }
    // The body runs before the members are destroyed, so the module is still loaded for BeDelete.
    ~ColorExports() override { QUILSET_CALL(module, BeDelete)(nullptr); }

    int32_t SetOption(int32_t option, int32_t value) {
        return QUILSET_CALL(module, BeSetPrOptions)(option, value, 0, nullptr);
    }
    int32_t Adjust(const ColorAdjustRequest& request) {
        return QUILSET_CALL(module, CSOCAAdjust)(&request, nullptr);
    }
    std::string Profile(std::string_view name) const {
        return sandbox.Printer()
            .PathOf(std::string(printer_data::kProfileFolderName) + '\\' + std::string(name))
            .string();
    }

    // Members are destroyed in reverse order, so the module goes before the sandbox whose folder
    // it was given.
    test::Sandbox sandbox;
    host::ModuleLibrary module;
    HostRecord host{};
    HostMessageSink sink{};
};

class WithFakeLibrary : public ColorExports {
protected:
    WithFakeLibrary() : ColorExports("tests/lib/libFakeColorMatching.so") {}
};

class WithRealLibrary : public ColorExports {
protected:
    WithRealLibrary() : ColorExports("lib/libZERivADU.so") {}
};

TEST_F(WithFakeLibrary, EveryConverterInBothForms) {
    std::array<int32_t, 256> curve{};
    ASSERT_EQ(
        MatchProfileRamps(Profile(printer_data::kPressProfileName),
                          Profile(printer_data::kStandardPrinterProfileName), 0, 0, 256, curve),
        RampStatus::kOk);
    // If 90 were mapped to itself, a black that went through the curve could not be told from one
    // left unchanged.
    ASSERT_NE(curve[90], 90);

    // What the fake makes of the low bytes, as the module hands them over and stores them back.
    const auto fakeCmyk = [](const Pixel& p) {
        // Adds 4, 3, 2 and 1 and wraps at 256: 200, 100, 50, 0 becomes 204, 103, 52, 1.
        return Pixel{(p[0] + 4) & 0xFF, (p[1] + 3) & 0xFF, (p[2] + 2) & 0xFF, (p[3] + 1) & 0xFF};
    };
    const auto fakeCmy = [](const Pixel& p) {
        return Pixel{255 - (p[0] & 0xFF), 255 - (p[1] & 0xFF), 255 - (p[2] & 0xFF), 200};
    };
    for (const int32_t inputKind : {kInputCmykAlways, kInputCmy}) {
        for (const int32_t bits : {8, 16}) {
            // At 16 bits this sets bit 8 in some samples, so 12 arrives as 268. The results must
            // still be those of the low byte.
            const uint32_t high = bits == 16 ? 0x100 : 0;
            const std::vector<Pixel> pixels = {
                {0, 0, 0, 90},         {10, 10, 10, 33}, {12 | high, 34, 56 | high, 78 | high},
                {0, 0, 0, 255 + high},  // above full black: as full black
                {200, 100, 50, 0},
            };
            for (const int32_t layout : {kLayoutInterleaved, kLayoutPlanar}) {
                for (const bool perPixel : {false, true}) {
                    SCOPED_TRACE(testing::Message()
                                 << (inputKind == kInputCmy ? "CMY " : "CMYK ") << bits << " bits "
                                 << (layout == kLayoutPlanar ? "planar " : "interleaved ")
                                 << (perPixel ? "per pixel" : "in a batch"));
                    ASSERT_EQ(SetOption(kOptionPureBlack, perPixel ? kPerPixelForAll : 0), 0);
                    std::vector<Pixel> expected;
                    for (const Pixel& p : pixels) {
                        const bool neutral = p[0] == p[1] && p[1] == p[2];
                        if (!perPixel) {
                            expected.push_back(inputKind == kInputCmy ? fakeCmy(p) : fakeCmyk(p));
                        } else if (inputKind == kInputCmy) {
                            // Equal C, M and Y become black alone, so 10, 10, 10 gives black 10,
                            // and the 33 in the fourth sample plays no part.
                            expected.push_back(neutral ? Pixel{0, 0, 0, p[0]} : fakeCmy(p));
                        } else if (p[0] == 0 && neutral) {
                            // For CMYK just the pixels with black alone take the curve; 10, 10,
                            // 10, 33 still goes through the library. The curve has 256 entries, so
                            // a 16-bit sample of 511 is cut to 255 before the lookup.
                            const auto k = static_cast<uint32_t>(curve[std::min(p[3], 255u)]);
                            expected.push_back({0, 0, 0, k});
                        } else {
                            expected.push_back(fakeCmyk(p));
                        }
                    }
                    // Adjust converts in place: run holds the input before the call and the result
                    // after it.
                    PixelRun run(pixels, bits, layout);
                    EXPECT_EQ(Adjust(run.Request(inputKind, kSampleSelector)), 0);
                    EXPECT_EQ(run.Pixels(), expected);
                }
            }
        }
    }
}

TEST_F(WithFakeLibrary, ThePureBlackOptionHasABitForEachKindOfObject) {
    const std::vector<Pixel> pixels = {{7, 7, 7, 0}};
    // Bit 1 covers object kind 0 but not 5, and bit 2 covers kind 1 but not 0.
    const struct {
        int32_t option;
        int32_t objectKind;
        bool perPixel;
    } cases[] = {{1, 0, true}, {1, 5, false}, {2, 0, false}, {2, 1, true}};
    for (const auto& [option, objectKind, perPixel] : cases) {
        ASSERT_EQ(SetOption(kOptionPureBlack, option), 0);
        PixelRun run(pixels, 8, kLayoutPlanar);
        EXPECT_EQ(Adjust(run.Request(kInputCmy, kSampleSelector, objectKind)), 0);
        // Handled on its own, the grey of 7 becomes black 7. Through the fake it becomes 255 - 7 =
        // 248 three times, with the fixed black of 200.
        const Pixel expected = perPixel ? Pixel{0, 0, 0, 7} : Pixel{248, 248, 248, 200};
        EXPECT_EQ(run.Pixels()[0], expected) << option << ", object kind " << objectKind;
    }
}

// The same pixels straight through Little CMS, from the same files.
std::vector<Pixel> ThroughLittleCms(const std::string& source, const std::string& printer,
                                    uint32_t inputType, uint32_t intent,
                                    const std::vector<Pixel>& pixels) {
    cmsHPROFILE from = cmsOpenProfileFromFile(source.c_str(), "r");
    cmsHPROFILE to = cmsOpenProfileFromFile(printer.c_str(), "r");
    cmsHTRANSFORM transform = cmsCreateTransform(from, inputType, to, TYPE_CMYK_8, intent, 0);
    std::vector<Pixel> converted;
    for (const Pixel& p : pixels) {
        const bool cmy = inputType == TYPE_RGB_8;
        std::array<uint8_t, 4> in{};
        // RGB is the complement of CMY, so a 7 is passed as 248. The fourth byte is filled as
        // well, but TYPE_RGB_8 reads three.
        for (size_t c = 0; c < 4; ++c) in[c] = static_cast<uint8_t>(cmy ? 255 - p[c] : p[c]);
        std::array<uint8_t, 4> out{};
        cmsDoTransform(transform, in.data(), out.data(), 1);
        converted.push_back({out[0], out[1], out[2], out[3]});
    }
    cmsDeleteTransform(transform);
    cmsCloseProfile(from);
    cmsCloseProfile(to);
    return converted;
}

TEST_F(WithRealLibrary, ARunComesOutAsLittleCmsMakesIt) {
    std::mt19937 random(5);
    // Starting at 1 keeps out pixels with black alone, which would take the curve when pure black
    // is on. The expected values make no exception for neutral pixels either, so with this seed no
    // pixel may have equal C, M and Y.
    std::uniform_int_distribution<uint32_t> sample(1, 255);
    std::vector<Pixel> pixels(300);
    for (Pixel& p : pixels) p = {sample(random), sample(random), sample(random), sample(random)};
    const std::string printer = Profile(printer_data::kStandardPrinterProfileName);
    // The chosen intent applies to CMY input; CMYK input is expected to come out with the relative
    // colorimetric intent all the same.
    ASSERT_EQ(SetOption(kOptionColorIntent, INTENT_SATURATION), 0);

    const struct {
        int32_t inputKind;
        std::string source;
        uint32_t inputType;
        uint32_t intent;
    } cases[] = {
        {kInputCmykAlways, Profile(printer_data::kPressProfileName), TYPE_CMYK_8,
         INTENT_RELATIVE_COLORIMETRIC},
        {kInputCmy, Profile(printer_data::kSrgbProfileName), TYPE_RGB_8, INTENT_SATURATION},
    };
    // 16-bit samples carry a high byte that the library never sees.
    std::vector<Pixel> wide = pixels;
    for (Pixel& p : wide) {
        for (uint32_t& value : p) value |= 0x100;
    }
    for (const auto& [inputKind, source, inputType, intent] : cases) {
        // Computed from the 8-bit pixels and used for the wide run too, so bit 8 must neither
        // change a result nor remain in it.
        const auto expected = ThroughLittleCms(source, printer, inputType, intent, pixels);
        for (const int32_t bits : {8, 16}) {
            for (const int32_t layout : {kLayoutInterleaved, kLayoutPlanar}) {
                for (const int32_t pureBlack : {0, kPerPixelForAll}) {
                    ASSERT_EQ(SetOption(kOptionPureBlack, pureBlack), 0);
                    PixelRun run(bits == 16 ? wide : pixels, bits, layout);
                    EXPECT_EQ(Adjust(run.Request(inputKind, kSampleSelector)), 0);
                    EXPECT_EQ(run.Pixels(), expected) << source << ", " << bits << " bits, layout "
                                                      << layout << ", pure black " << pureBlack;
                }
            }
        }
    }
}

TEST_F(WithRealLibrary, AMissingPrinterProfileIsTold) {
    PixelRun run({{1, 2, 3, 4}}, 8, kLayoutInterleaved);
    // Here 99 in the printer byte names a profile that is not there, while the two lower bytes
    // stay valid. The call fails and the pixels keep their input values.
    EXPECT_EQ(Adjust(run.Request(kInputCmykAlways, 1 | 1 << 8 | 99 << 16)), kBeFailed);
    EXPECT_EQ(run.Pixels()[0], (Pixel{1, 2, 3, 4}));
}

}  // namespace
}  // namespace quilset
