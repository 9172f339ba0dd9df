/*
 * Runs the row engines on small synthetic bands and checks what they print and what error they
 * carry along. A context goes through the whole set-up first; a band then supplies input lines,
 * output rows and a request, and the context keeps its error rows between calls. Consecutive line
 * numbers continue those errors while a jump drops them, so tests that compare outputs take a
 * fresh context for each run. Flat patches are judged by the share of each dot code, and gradients
 * byte for byte or by hash.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <utility>

#include "halftone/halftone.h"
#include "halftone/halftone_fixture.h"
#include "halftone/tone_tables.h"

namespace quilset {
namespace {

using namespace test;
using printer_data::DotSplit;

constexpr int32_t kWidth = 512;
constexpr int32_t kLines = 256;

// EXPECT is used because gtest's ASSERT macros need a function that returns void. After a failed
// set-up the caller therefore still goes on, with whatever context the result held.
std::unique_ptr<HalftoneContext> Ready(const HalftoneParams& params, const SeparationState& state,
                                       int32_t dotEntries = 256) {
    SetupResult result = RunSetup(params, state, BlockChain::Sample(kFirstBlock, dotEntries));
    EXPECT_EQ(result.status, EngineStatus::kOk);
    return std::move(result.context);
}

// Shares of the pixels of one ink row that carry codes 1, 2 and 3.
struct Coverage {
    // Indexed by the code itself, so entry 0 counts the pixels with code 0. The entries are plain
    // counts until Normalize, which has to run once, after the last Add.
    std::array<double, 4> share{};

    void Add(const Band& band, int32_t line, int32_t row, int32_t bits, int32_t count) {
        for (int32_t x = 0; x < count; ++x) share[band.Code(line, row, x, bits)] += 1;
    }
    void Normalize(double pixels) {
        for (double& s : share) s /= pixels;
    }
};

// Screens a flat patch line by line (or pair by pair) and counts the codes of each ink row.
std::vector<Coverage> ScreenPatch(HalftoneContext& context, std::span<const uint8_t> pixel,
                                  int32_t pixelBytes, int32_t rows, int32_t bits, int32_t lines) {
    Band band(kWidth, pixelBytes, rows, bits, lines);
    band.Fill(pixel);
    std::vector<Coverage> coverage(rows);
    for (int32_t line = 0; line < kLines; line += lines) {
        // Clearing the rows keeps codes of the previous band from being counted again if an engine
        // leaves bytes unwritten.
        for (auto& out : band.output) std::ranges::fill(out, 0);
        // Line numbers follow one another, so the error carries on down the patch and the shares
        // settle over 512 x 256 = 131072 pixels.
        band.request.lineNumber = line;
        EXPECT_EQ(HalftoneBand(context, band.request), EngineStatus::kOk);
        for (int32_t l = 0; l < lines; ++l) {
            for (int32_t row = 0; row < rows; ++row) coverage[row].Add(band, l, row, bits, kWidth);
        }
    }
    // The divisor is right only while kLines is a multiple of the lines per band, which holds for
    // the 1 and 2 in use.
    for (Coverage& c : coverage) c.Normalize(double(kWidth) * kLines);
    return coverage;
}

// Every engine puts down what the dot table asks for, size by size, within one percent.
TEST(GrayRows, CoverageFollowsTheDotTableAtEveryRatio) {
    const auto gray = GrayState();
    const std::vector<DotSplit> splits = printer_data::SampleDotSplits(256);
    const std::pair<int32_t, int32_t> ratios[] = {
        {720, 720}, {360, 720}, {720, 360}, {1440, 720}, {2880, 720}};
    for (const auto& [h, v] : ratios) {
        const auto context = Ready(GrayParams(h, v, 2, kWidth), gray->state);
        for (const int32_t sample : {20, 70, 128, 180, 235}) {
            const uint8_t pixel[] = {static_cast<uint8_t>(sample)};
            const Coverage got = ScreenPatch(*context, pixel, 1, 1, 2, 2)[0];
            // The jitter picks one of the tones 255 - v and 256 - v.
            for (int32_t size = 0; size < 3; ++size) {
                // Averages the two tones and divides by 255 in one step. Sample 20 reads entries
                // 235 and 236; a sample of 0 would index 256, one past the table's 256 entries.
                const double want =
                    (splits[255 - sample][size] + splits[256 - sample][size]) / 510.0;
                EXPECT_NEAR(got.share[size + 1], want, 0.01)
                    << h << "x" << v << " sample " << sample << " code " << size + 1;
            }
        }
    }
}

TEST(BilevelRows, CoverageIsTheToneOverItsRamp) {
    const auto gray = GrayState(350, 100);
    std::array<int16_t, 256> ramp{};
    BuildRamp(350, 100, ramp);
    // 2880x720 is left out because one-bit bands at that ratio are refused, as CheckTheirCalls
    // shows.
    for (const auto& [h, v] : {std::pair{720, 720}, std::pair{720, 360}, std::pair{1440, 720}}) {
        const auto context = Ready(GrayParams(h, v, 1, kWidth), gray->state);
        for (const int32_t node : {4, 8, 11, 14}) {
            const uint8_t pixel[] = {static_cast<uint8_t>(node * 255 / 16)};
            const Coverage got = ScreenPatch(*context, pixel, 1, 1, 1, 2)[0];
            // The pixel and its tone are truncated separately, so u is not simply 255 minus the
            // pixel: node 4 gives pixel 63 and u = 12 x 255 / 16 = 191, not 192.
            const int32_t u = (16 - node) * 255 / 16;
            EXPECT_NEAR(got.share[1], double(u) / ramp[u], 0.01) << h << "x" << v << " u " << u;
        }
    }
}

TEST(ThreeChannelRows, EachInkReachesItsOwnRowWithItsDotSizes) {
    const auto three = ThreeChannelState();
    const auto context = Ready(ThreeChannelParams(kWidth), three->state);
    const std::span<const uint8_t, 32> positions = printer_data::SampleNodePositions();
    for (const auto& levels : {std::array<int32_t, 3>{8, 20, 26}, {29, 3, 14}}) {
        // Pixels placed on the table's own node positions make the lookup land on one node, so its
        // four bytes are the amounts to expect, one for each ink row. They are read from the
        // context's regridded table, not from the source state.
        const uint8_t pixel[] = {positions[levels[0]], positions[levels[1]], positions[levels[2]],
                                 0};
        const uint8_t* node =
            context->LutA().data() + ((levels[0] * 32 + levels[1]) * 32 + levels[2]) * 4;
        const std::vector<Coverage> got = ScreenPatch(*context, pixel, 4, 4, 2, 1);
        for (int32_t row = 0; row < 4; ++row) {
            const DotFraction f = context->DotFractionTable()[node[row]];
            const std::array<double, 3> want{f.small / 255.0, f.medium / 255.0, f.large / 255.0};
            for (int32_t size = 0; size < 3; ++size) {
                EXPECT_NEAR(got[row].share[size + 1], want[size], 0.01)
                    << "row " << row << " amount " << int(node[row]) << " code " << size + 1;
            }
        }
    }
}

// Screens 32 lines of a gradient whose pixels come in runs of `repeat`: written out, or given
// once each for the context to repeat.
std::vector<uint8_t> Gradient(HalftoneContext& context, int32_t pixelBytes, int32_t rows,
                              int32_t bits, int32_t repeat, bool compact) {
    Band band(kWidth, pixelBytes, rows, bits);
    for (int32_t line = 0; line < 2; ++line) {
        for (int32_t x = 0; x < kWidth; ++x) {
            // Pixels of one run share a source index. With repeat 4, x = 9 has source 2: written
            // out it goes to position 9, in compact form to position 2, where the other pixels of
            // the run store the same bytes again. A repeat that does not divide the width ends in
            // a short run: 512 by 3 leaves two pixels for source 170.
            const int32_t source = x / repeat;
            const int32_t at = compact ? source : x;
            for (int32_t b = 0; b < pixelBytes; ++b) {
                band.input[line][size_t(at) * pixelBytes + b] =
                    static_cast<uint8_t>((source * 3 + 37 * b + 11 * line) % 256);
            }
        }
    }
    std::vector<uint8_t> all;
    // The same two input lines serve all 16 bands; the output still varies, as the line number and
    // the carried error move on.
    for (int32_t line = 0; line < 32; line += 2) {
        band.request.lineNumber = line;
        EXPECT_EQ(HalftoneBand(context, band.request), EngineStatus::kOk);
        for (const auto& out : band.output) all.insert(all.end(), out.begin(), out.end());
    }
    return all;
}

// Repeating pixels through the parameters, or by plane replication, is giving each one again.
TEST(RowEngines, RepeatedPixelsScreenAsTheirCopies) {
    const auto gray = GrayState();
    const auto three = ThreeChannelState();
    struct Case {
        HalftoneParams params;
        const SeparationState* state;
        int32_t pixelBytes, rows, bits, repeat;
    };
    const Case cases[] = {
        {GrayParams(720, 720, 2, kWidth), &gray->state, 1, 1, 2, 2},
        {GrayParams(720, 720, 2, kWidth), &gray->state, 1, 1, 2, 4},  // replicated twice
        {GrayParams(720, 720, 2, kWidth), &gray->state, 1, 1, 2, 8},  // four copies, each twice
        {GrayParams(720, 360, 1, kWidth), &gray->state, 1, 1, 1, 3},
        {ThreeChannelParams(kWidth), &three->state, 4, 4, 2, 2},
    };
    for (const Case& c : cases) {
        HalftoneParams repeated = c.params;
        // The code is the repeat count less one, so 0 means that pixels are not repeated.
        repeated.repeatCode = c.repeat - 1;
        // Both contexts start without carried error. Screening the two inputs one after the other
        // through a single context would mix the first run's state into the second.
        const auto once = Ready(c.params, *c.state);
        const auto again = Ready(repeated, *c.state);
        EXPECT_EQ(Gradient(*again, c.pixelBytes, c.rows, c.bits, c.repeat, true),
                  Gradient(*once, c.pixelBytes, c.rows, c.bits, c.repeat, false))
            << "repeat " << c.repeat;
    }
}

TEST(RowEngines, KeepTheirOutputWithinTheRowStride) {
    const auto gray = GrayState();
    const auto three = ThreeChannelState();
    const std::tuple<HalftoneParams, const SeparationState*, int32_t, int32_t, int32_t> cases[] = {
        {GrayParams(720, 720, 2, 1001), &gray->state, 1, 1, 2},
        {GrayParams(720, 720, 1, 1001), &gray->state, 1, 1, 1},
        {ThreeChannelParams(1001), &three->state, 4, 4, 2},
    };
    for (const auto& [params, state, pixelBytes, rows, bits] : cases) {
        const auto context = Ready(params, *state);
        Band band(1001, pixelBytes, rows, bits);
        band.Fill(std::vector<uint8_t>(pixelBytes, 0));  // full ink
        // At two bits the stride is 250 bytes, while 1001 pixels need 251; at one bit it is 125
        // against 126. Full ink gives the last pixel a dot to write, so a store beyond the stride
        // would change the 0x5a that follows the last row.
        const int32_t stride = 1000 * bits / 8;          // one byte short of the last pixels
        band.request.rowStride = stride;
        for (auto& out : band.output) std::ranges::fill(out, 0x5a);
        ASSERT_EQ(HalftoneBand(*context, band.request), EngineStatus::kOk);
        for (int32_t row = 0; row < rows; ++row) {
            // A changed first byte shows that the row was written at its own multiple of the
            // stride.
            EXPECT_NE(band.output[0][size_t(row) * stride], 0x5a);
        }
        EXPECT_EQ(band.output[0][size_t(rows) * stride], 0x5a);
    }
}

TEST(GrayRows, WhitePixelsPrintNothingAndLeaveNoError) {
    const auto gray = GrayState();
    for (const int32_t bits : {1, 2}) {
        const auto context = Ready(GrayParams(720, 720, bits, 64), gray->state);
        Band band(64, 1, 1, bits);
        band.Fill(std::vector<uint8_t>{90});
        ASSERT_EQ(HalftoneBand(*context, band.request), EngineStatus::kOk);
        band.Fill(std::vector<uint8_t>{255});
        band.request.lineNumber = 2;
        ASSERT_EQ(HalftoneBand(*context, band.request), EngineStatus::kOk);
        EXPECT_TRUE(std::ranges::all_of(band.output[1], [](uint8_t b) { return b == 0; }));
        // Two-bit codes keep one error row for each of three dot sizes, one-bit codes a single
        // row. ErrorColumns starts at the first pixel, past the margin.
        for (int32_t row = 0; row < (bits == 2 ? 3 : 1); ++row) {
            const int32_t* columns = context->ErrorColumns(row);
            EXPECT_TRUE(std::all_of(columns, columns + 64, [](int32_t e) { return e == 0; }));
        }
    }
}

TEST(GrayRows, ContinueTheNextPairAndStartAfreshAfterAJump) {
    const auto gray = GrayState();
    const HalftoneParams params = GrayParams(720, 720, 2, 64);
    const auto screen = [&](HalftoneContext& context, int32_t line) {
        Band band(64, 1, 1, 2);
        band.Fill(std::vector<uint8_t>{140});
        band.request.lineNumber = line;
        EXPECT_EQ(HalftoneBand(context, band.request), EngineStatus::kOk);
        return band.output;
    };
    const auto fresh = Ready(params, gray->state);
    const auto output40 = screen(*fresh, 40);
    const auto jumped = Ready(params, gray->state);
    screen(*jumped, 0);
    EXPECT_EQ(screen(*jumped, 40), output40);
    const auto continued = Ready(params, gray->state);
    screen(*continued, 38);
    EXPECT_NE(screen(*continued, 40), output40);
}

TEST(RowEngines, ErrorMarginsStayBoundedOverLongJobs) {
    constexpr int32_t kFullDotError = 255 * 32;  // in the error rows' 1/32 units
    const auto gray = GrayState();
    const auto context = Ready(GrayParams(720, 720, 2, 64), gray->state);
    Band band(64, 1, 1, 2);
    band.Fill(std::vector<uint8_t>{3});
    for (int32_t line = 0; line < 4000; line += 2) {
        band.request.lineNumber = line;
        ASSERT_EQ(HalftoneBand(*context, band.request), EngineStatus::kOk);
    }
    // ErrorRow covers the margins as well as the columns. The limit is 32 x 8160 = 261120, which
    // an error growing by 131 units a pair would pass within the 2000 pairs: 131 x 2000 = 262000.
    for (int32_t row = 0; row < 3; ++row) {
        for (const int32_t e : context->ErrorRow(row)) EXPECT_LT(std::abs(e), 32 * kFullDotError);
    }
}

TEST(RowEngines, CheckTheirCalls) {
    const auto gray = GrayState();
    const auto gray2 = Ready(GrayParams(720, 720, 2, 64), gray->state);
    const auto bilevel = Ready(GrayParams(720, 720, 1, 64), gray->state);
    Band band(66, 1, 1, 2);
    // The context keeps one column more than its width, 65 here. Start 1 with 64 pixels ends
    // exactly there; start 2 needs 66 and is refused.
    band.request.count = 64;
    band.request.startColumn = 1;
    EXPECT_EQ(HalftoneBand(*gray2, band.request), EngineStatus::kOk);
    band.request.startColumn = 2;
    EXPECT_EQ(HalftoneBand(*gray2, band.request), EngineStatus::kTooWide);
    // The start column is still too far right, so kBadFlag shows that the flag is checked before
    // the width.
    band.request.flag = 1;
    EXPECT_EQ(HalftoneBand(*bilevel, band.request), EngineStatus::kBadFlag);
    band.request.flag = 0;
    EXPECT_EQ(HalftoneBand(*bilevel, band.request), EngineStatus::kTooWide);
    band.request.startColumn = 0;
    band.request.lines = 0;
    EXPECT_EQ(HalftoneBand(*bilevel, band.request), EngineStatus::kBadLineCount);
    band.request.lines = 2;
    band.request.inputLines = band.request.inputLines.first(1);
    EXPECT_EQ(HalftoneBand(*bilevel, band.request), EngineStatus::kInputMissing);

    int32_t next = 0;
    // This context has not been through the set-up either, yet the answer is kUnsupported and not
    // kBadBlock: the ratio is checked before the tables.
    const auto wide = CreatedContext(GrayParams(2880, 720, 1, 64), gray->state, next);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(HalftoneBand(*wide, Band(64, 1, 1, 1).request), EngineStatus::kUnsupported);

    // Before the set-up has built the tables, a band is refused rather than read from nothing.
    const auto early = CreatedContext(GrayParams(720, 720, 2, 64), gray->state, next);
    ASSERT_NE(early, nullptr);
    EXPECT_EQ(HalftoneBand(*early, Band(64, 1, 1, 2).request), EngineStatus::kBadBlock);
}

TEST(RowEngines, KeepOrClearTheCodesBeforeTheFirstPixel) {
    const auto gray = GrayState();
    for (const int32_t bits : {1, 2}) {
        const auto context = Ready(GrayParams(720, 720, bits, 64), gray->state);
        Band band(64, 1, 1, bits, 1);
        band.Fill(std::vector<uint8_t>{0});  // full ink
        std::ranges::fill(band.output[0], 0xff);
        // At two bits, pixels 2 and 3 get code 3 and the two before them are cleared: 00001111 is
        // 0x0f. At one bit, pixels 3 and 4 are set, the three before them keep their ones and the
        // three after become 0: 11111000 is 0xf8.
        band.request.firstPixel = bits == 2 ? 2 : 3;
        band.request.count = 2;
        ASSERT_EQ(HalftoneBand(*context, band.request), EngineStatus::kOk);
        // Two bits: the first byte is stored whole; one bit: its leading bits stay.
        EXPECT_EQ(band.output[0][0], bits == 2 ? 0x0f : 0xf8);
        EXPECT_EQ(band.output[0][1], 0xff);
    }
}

TEST(ThreeChannelRows, TagsChooseTheTable) {
    const auto first = ThreeChannelState();
    auto second = ThreeChannelState();
    // Byte 3 of each four-byte node is the fourth ink. It has to be changed before the set-up,
    // which resamples the table into the context's own.
    for (size_t i = 3; i < second->lut.size(); i += 4) second->lut[i] = 255;
    const HalftoneParams params = ThreeChannelParams(64);
    const BlockChain chain = BlockChain::Sample(kFirstBlock, 256);
    const SetupResult two = RunSetup(params, first->state, chain, &second->state);
    ASSERT_EQ(two.status, EngineStatus::kOk);
    const auto screen = [](HalftoneContext& context, uint8_t tag) {
        Band band(64, 4, 4, 2, 1);
        band.Fill(std::vector<uint8_t>{60, 90, 120, 0});
        std::ranges::fill(band.tags[0], tag);
        band.inputPointers[2] = band.tags[0].data();
        EXPECT_EQ(HalftoneBand(context, band.request), EngineStatus::kOk);
        return band.output[0];
    };
    const auto fresh = [&](const SeparationState* b) {
        return std::move(RunSetup(params, first->state, chain, b).context);
    };
    // One state serves every tag; with two, the fourth ink of the second table is full.
    EXPECT_EQ(screen(*fresh(nullptr), 0), screen(*fresh(nullptr), 85));
    // Tag 0 picks the second table and 85 the first. Full ink is code 3 in each pixel, so the
    // fourth row comes out as 0xff bytes.
    const std::vector<uint8_t> tagged = screen(*fresh(&second->state), 0);
    EXPECT_NE(tagged, screen(*fresh(&second->state), 85));
    const int32_t stride = Band(64, 4, 4, 2).rowStride;
    EXPECT_TRUE(std::all_of(tagged.begin() + 3 * stride, tagged.begin() + 4 * stride,
                            [](uint8_t b) { return b == 0xff; }));
}

TEST(ThreeChannelRows, WhitePixelsAndTheMergedRow) {
    const auto three = ThreeChannelState();
    const auto context = Ready(ThreeChannelParams(64), three->state);
    Band band(64, 4, 4, 2);
    band.Fill(std::vector<uint8_t>{255, 255, 255, 0});
    // Starting from ones shows that white pixels store zeros instead of skipping the output.
    std::ranges::fill(band.output[0], 0xff);
    band.request.lines = 1;
    ASSERT_EQ(HalftoneBand(*context, band.request), EngineStatus::kOk);
    EXPECT_TRUE(std::ranges::all_of(band.output[0], [](uint8_t b) { return b == 0; }));

    // With two lines, the third ink's row is the union of both lines' dots.
    const uint8_t pixel[] = {30, 40, 90, 0};
    band.Fill(pixel);
    band.request.lines = 1;
    std::array<std::vector<uint8_t>, 2> single;
    const auto alone = Ready(ThreeChannelParams(64), three->state);
    for (int32_t line = 0; line < 2; ++line) {
        band.request.lineNumber = line;
        ASSERT_EQ(HalftoneBand(*alone, band.request), EngineStatus::kOk);
        single[line] = band.output[0];
    }
    const auto paired = Ready(ThreeChannelParams(64), three->state);
    band.request.lines = 2;
    band.request.lineNumber = 0;
    ASSERT_EQ(HalftoneBand(*paired, band.request), EngineStatus::kOk);
    const int32_t stride = band.rowStride;
    for (int32_t i = 0; i < stride; ++i) {
        // The union is taken on the code bits, so code 1 in one line and code 2 in the other merge
        // into 3. Both output lines receive the merged row; the first ink's row still holds its
        // own line.
        const uint8_t merged = single[0][2 * stride + i] | single[1][2 * stride + i];
        EXPECT_EQ(band.output[0][2 * stride + i], merged);
        EXPECT_EQ(band.output[1][2 * stride + i], merged);
        EXPECT_EQ(band.output[1][i], single[1][i]);
    }
}

// Each engine's output for a gradient, pinned bit for bit. A change here changes every page.
TEST(RowEngines, OutputIsPinned) {
    const auto gray = GrayState();
    const auto three = ThreeChannelState();
    HalftoneParams halved = GrayParams(360, 720, 2, kWidth);
    halved.repeatCode = HalftoneParams::kHalved;
    halved.variant = 1;
    struct Case {
        const char* engine;
        HalftoneParams params;
        const SeparationState* state;
        int32_t pixelBytes, rows, bits;
        uint64_t hash;
    };
    const Case cases[] = {
        {"gray 1x1", GrayParams(720, 720, 2, kWidth), &gray->state, 1, 1, 2, 2215479321328316641u},
        {"gray 1x2", GrayParams(360, 720, 2, kWidth), &gray->state, 1, 1, 2, 8063907984268506477u},
        {"gray 1x2 halved", halved, &gray->state, 2, 1, 2,
         13961616279804803971u},  // two samples a pixel
        {"gray 720x360", GrayParams(720, 360, 2, kWidth), &gray->state, 1, 1, 2,
         13456944949840093894u},
        {"gray 2x1", GrayParams(1440, 720, 2, kWidth), &gray->state, 1, 1, 2, 9685539830037303209u},
        {"gray 4x1", GrayParams(2880, 720, 2, kWidth), &gray->state, 1, 1, 2,
         14532869241820075236u},
        {"bilevel 1x1", GrayParams(720, 720, 1, kWidth), &gray->state, 1, 1, 1,
         2677398632892037346u},
        {"bilevel 2x1", GrayParams(720, 360, 1, kWidth), &gray->state, 1, 1, 1,
         18012530017009577340u},
        {"three channel", ThreeChannelParams(kWidth), &three->state, 4, 4, 2,
         10512432105017165288u},
    };
    // The coverage tests allow one percent, so small shifts in dot placement would pass them; the
    // hash changes with them. It covers 16 bands of two lines, and a mismatch names just the
    // engine.
    for (const Case& c : cases) {
        const auto context = Ready(c.params, *c.state);
        const std::vector<uint8_t> output =
            Gradient(*context, c.pixelBytes, c.rows, c.bits, 1, false);
        EXPECT_EQ(Fnv1a(output), c.hash) << c.engine;
    }
}

}  // namespace
}  // namespace quilset
