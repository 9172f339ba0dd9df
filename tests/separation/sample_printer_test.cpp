// The sample printer's colour data, read from its files as a job would: every media sets up both
// engines, and gray bands print no ink for white and ink on nearly every pixel for black.

#include <gtest/gtest.h>

#include "halftone/halftone.h"
#include "printer_data/sample_media.h"
#include "separation/chain_fixture.h"
#include "services/data_files.h"
#include "services/ink_combination.h"
#include "services/paths.h"
#include "support/sandbox.h"

namespace quilset::test {
namespace {

constexpr int32_t kHostResolution = 360;
constexpr int32_t kRasterWidth = 64;  // host pixels a line

struct Pipeline {
    EngineStatus status = EngineStatus::kOk;
    SeparationContextPtr separation;
    std::unique_ptr<HalftoneContext> halftone;
    HalftoneParams params;
};

// The engines of a job on `media`, built from the installed printer's blocks.
Pipeline BuildPipeline(const printer_data::SampleMedia& media, bool gray) {
    Pipeline pipeline;
    HalftoneParams& params = pipeline.params;
    params = gray ? GrayParams() : ColorParams();
    const int32_t factor = media.hRes / kHostResolution;
    params.planeType = printer_data::kPlaneType;
    params.hRes = media.hRes;
    params.vRes = media.vRes;
    params.bitsPerPixel = media.bitsPerDot;
    params.repeatCode = factor - 1;
    params.width = kRasterWidth * factor;
    SeparationJobBlock job = JobBlock();
    job.planeType = printer_data::kPlaneType;
    job.separationKey = media.separationKey;

    const auto feed = [&](auto&& step, int32_t next) {
        while (pipeline.status == EngineStatus::kOk && next != kNoBlock) {
            const FileContents block = LoadDataBlock(next);
            if (!block) {
                ADD_FAILURE() << media.name << ": no block " << next;
                pipeline.status = EngineStatus::kBlockMissing;
                return;
            }
            pipeline.status = step(block, next);
        }
    };
    int32_t next = 0;
    pipeline.status = CreateSeparationEngine(job, params, next, pipeline.separation);
    feed([&](ByteSpan b, int32_t& n) { return FeedSeparationBlock(*pipeline.separation, b, n); },
         next);
    if (pipeline.status != EngineStatus::kOk) return pipeline;
    pipeline.status = SetSeparationGains(*pipeline.separation, 1, 1, 1, 1);
    const HalftoneStates states{&GetSeparationState(*pipeline.separation), nullptr};
    pipeline.status = CreateHalftoneContext(&params, &states, 0, next, pipeline.halftone);
    feed([&](ByteSpan b, int32_t& n) { return StepHalftoneSetup(*pipeline.halftone, b, n); }, next);
    return pipeline;
}

// What a dot code prints, as a share of a large dot: the ink model's small, medium and large.
constexpr std::array<double, 4> kCodeInk = {0, 0.3, 0.6, 1.0};

// The share of pixels that get a dot in a band of two gray lines of `sample`, and the ink that
// they get, in large dots.
struct Coverage {
    double dotted = 0;
    double ink = 0;
};

Coverage GrayCoverage(Pipeline& pipeline, uint8_t sample) {
    const HalftoneParams& params = pipeline.params;
    const int32_t rowStride = (params.width * params.bitsPerPixel + 31) / 32 * 4;
    std::array<std::vector<uint8_t>, 2> input;
    std::array<std::vector<uint8_t>, 2> output;
    std::array<const uint8_t*, 2> inputs{};
    std::array<uint8_t*, 2> outputs{};
    for (int line = 0; line < 2; ++line) {
        input[line].assign(static_cast<size_t>(params.width), sample);
        output[line].assign(static_cast<size_t>(rowStride), 0);
        inputs[line] = input[line].data();
        outputs[line] = output[line].data();
    }
    BandRequest band;
    band.inputLines = inputs;
    band.outputLines = outputs;
    band.rowStride = rowStride;
    band.count = params.width;
    int dotted = 0;
    double ink = 0;
    const int bits = params.bitsPerPixel;
    for (int32_t pair = 0; pair < 8; ++pair) {
        band.lineNumber = 2 * pair;
        for (auto& line : output) std::ranges::fill(line, 0);
        EXPECT_EQ(HalftoneBand(*pipeline.halftone, band), EngineStatus::kOk);
        for (const auto& line : output) {
            for (int32_t x = 0; x < params.width; ++x) {
                const int bit = x * bits;
                const int code = (line[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
                dotted += code != 0;
                ink += bits == 1 ? code : kCodeInk[code];
            }
        }
    }
    const double pixels = 16.0 * params.width;
    return {.dotted = dotted / pixels, .ink = ink / pixels};
}

TEST(SamplePrinter, ColorDataSetsUpEveryMediaAndPrintsGrayByTone) {
    Sandbox sandbox;
    sandbox.InstallSamplePrinter();
    SetPathPrefix(sandbox.Printer().Prefix());
    for (const int32_t combination : {0, 1}) {
        StoreInkCombination(combination);
        const auto inkSet =
            combination == 0 ? printer_data::InkSet::kStandard : printer_data::InkSet::kAlternate;
        for (const printer_data::SampleMedia& media : printer_data::MediaOf(inkSet)) {
            for (const bool gray : {false, true}) {
                Pipeline pipeline = BuildPipeline(media, gray);
                ASSERT_EQ(pipeline.status, EngineStatus::kOk) << media.name << " gray " << gray;
                if (!gray) continue;
                // Gray samples reach the screening complemented: 255 is white.
                EXPECT_EQ(GrayCoverage(pipeline, 255).dotted, 0.0) << media.name;
                EXPECT_GT(GrayCoverage(pipeline, 0).ink, 0.95) << media.name;
                const Coverage mid = GrayCoverage(pipeline, 128);
                if (media.bitsPerDot == 1) {
                    // One dot size: the table's compensated ramp makes coverage follow tone.
                    EXPECT_NEAR(mid.dotted, 127 / 255.0, 0.02) << media.name;
                } else {
                    // Three: small dots cover the paper first, larger ones then take their place.
                    EXPECT_GT(mid.dotted, 0.9) << media.name;
                    EXPECT_NEAR(mid.ink, 0.5, 0.1) << media.name;
                }
            }
        }
    }
}

}  // namespace
}  // namespace quilset::test
