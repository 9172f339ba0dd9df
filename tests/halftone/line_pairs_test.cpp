#include "halftone/line_pairs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "halftone/cell_fixture.h"
#include "halftone/cell_screen.h"

namespace quilset::test {
namespace {

constexpr uint8_t kUntouched = 0xA5;
constexpr std::array<uint8_t, 4> kNoInk{0, 0, 0, 0};
constexpr std::array<uint8_t, 4> kFullInk{255, 255, 255, 255};

// Two input lines, their tag rows and two output lines of seven rows, for direct band calls.
struct Pair {
    Pair(int32_t pixels, int32_t outputStride, std::array<uint8_t, 4> channels = kNoInk)
        : rowStride(outputStride) {
        for (int32_t line = 0; line < 2; ++line) {
            input[line].resize(4 * size_t(pixels));
            for (size_t i = 0; i < input[line].size(); i += 4) {
                std::ranges::copy(channels, &input[line][i]);
            }
            tags[line].assign(size_t(pixels), HalftoneContext::kFirstTableTag);
            output[line].assign(7 * size_t(rowStride) + 64, kUntouched);
        }
    }

    BandRequest Request(int32_t count, int32_t lineNumber = 0) {
        pointers = {input[0].data(), input[1].data(), tags[0].data(), tags[1].data()};
        outputPointers = {output[0].data(), output[1].data()};
        return {.inputLines = pointers,
                .outputLines = outputPointers,
                .rowStride = rowStride,
                .count = count,
                .lineNumber = lineNumber};
    }

    uint32_t Code(int32_t line, int32_t row, int32_t pixel, int32_t bits) const {
        const uint8_t byte = output[line][size_t(row) * rowStride + size_t(pixel * bits / 8)];
        return (byte >> (8 - bits * (pixel % (8 / bits) + 1))) & ((1U << bits) - 1);
    }

    int32_t rowStride;
    std::array<std::vector<uint8_t>, 2> input;
    std::array<std::vector<uint8_t>, 2> tags;
    std::array<std::vector<uint8_t>, 2> output;
    std::array<const uint8_t*, 4> pointers{};
    std::array<uint8_t*, 2> outputPointers{};
};

bool Untouched(const Pair& pair) {
    for (const auto& line : pair.output) {
        if (std::ranges::any_of(line, [](uint8_t byte) { return byte != kUntouched; })) {
            return false;
        }
    }
    return true;
}

// Refused calls change nothing: neither the output, nor the error rows, nor the continuity.
TEST(LinePairs, RefusedCallsWriteNothing) {
    CellContext context({.width = 32});
    const auto call = [&](auto change, EngineStatus expected, auto engine) {
        Pair pair(32, 8);
        BandRequest band = pair.Request(32, 6);
        std::array<const uint8_t*, 4> input = pair.pointers;
        std::array<uint8_t*, 2> output = pair.outputPointers;
        change(band, input, output);
        band.inputLines = input;
        band.outputLines = output;
        context->CellRows().At(3, 0, 3) = 77;
        EXPECT_EQ(engine(*context, band), expected);
        EXPECT_TRUE(Untouched(pair));
        EXPECT_EQ(context->CellRows().At(3, 0, 3), 77);
        EXPECT_EQ(context->lastLineNumber, 0);
    };
    using Input = std::array<const uint8_t*, 4>;
    using Output = std::array<uint8_t*, 2>;
    const struct {
        const char* name;
        void (*change)(BandRequest&, Input&, Output&);
        EngineStatus expected;
    } cases[] = {
        {"no line 0", [](BandRequest&, Input& in, Output&) { in[0] = nullptr; },
         EngineStatus::kInputMissing},
        {"no line 1", [](BandRequest&, Input& in, Output&) { in[1] = nullptr; },
         EngineStatus::kInputMissing},
        {"no tag row", [](BandRequest&, Input& in, Output&) { in[3] = nullptr; },
         EngineStatus::kInputMissing},
        {"no output line 1", [](BandRequest&, Input&, Output& out) { out[1] = nullptr; },
         EngineStatus::kOutputMissing},
        {"past the width", [](BandRequest& b, Input&, Output&) { b.startColumn = 2; },
         EngineStatus::kTooWide},
        {"negative start", [](BandRequest& b, Input&, Output&) { b.startColumn = -2; },
         EngineStatus::kTooWide},
        {"three lines", [](BandRequest& b, Input&, Output&) { b.lines = 3; },
         EngineStatus::kBadLineCount},
        {"first pixel past the word", [](BandRequest& b, Input&, Output&) { b.firstPixel = 16; },
         EngineStatus::kUnsupported},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        call(test.change, test.expected, DiffuseLinePair1x1);
    }
    SCOPED_TRACE("other depth");
    call([](BandRequest&, Input&, Output&) {}, EngineStatus::kBadBitDepth, DiffuseLinePairBilevel);

    SCOPED_TRACE("band routine");
    call([](BandRequest& b, Input&, Output&) { b.lines = 3; }, EngineStatus::kUnsupported,
         HalftoneLinePairs);
    call([](BandRequest& b, Input&, Output&) { b.startColumn = 2; }, EngineStatus::kTooWide,
         HalftoneLinePairs);
    // A single pixel reaches no engine's checks before it is placed.
    call(
        [](BandRequest& b, Input&, Output&) {
            b.count = 1;
            b.firstPixel = -1;
        },
        EngineStatus::kUnsupported, HalftoneLinePairs);
    HalftoneContext bare;
    bare.params.bitsPerPixel = 2;
    bare.params.width = 33;
    Pair pair(32, 8);
    EXPECT_EQ(DiffuseLinePair1x1(bare, pair.Request(32)), EngineStatus::kBadBlock);
    EXPECT_TRUE(Untouched(pair));
}

TEST(LinePairs, EngineFollowsTheResolutions) {
    const struct {
        int32_t hRes;
        int32_t vRes;
        EngineStatus expected;
    } cases[] = {
        {720, 720, EngineStatus::kOk},           {720, 1440, EngineStatus::kOk},
        {1440, 720, EngineStatus::kOk},          {2880, 720, EngineStatus::kOk},
        {1440, 360, EngineStatus::kUnsupported}, {720, 360 * 5, EngineStatus::kUnsupported}};
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << test.hRes << " x " << test.vRes);
        CellContext context({.hRes = test.hRes, .vRes = test.vRes, .width = 16});
        Pair pair(16, 4);
        EXPECT_EQ(HalftoneBand(*context, pair.Request(16)), test.expected);
        EXPECT_EQ(Untouched(pair), test.expected != EngineStatus::kOk);
    }
    // The one-bit engine takes any ratio.
    CellContext bilevel({.hRes = 1440, .vRes = 360, .bitsPerPixel = 1, .width = 16});
    Pair pair(16, 4);
    EXPECT_EQ(HalftoneBand(*bilevel, pair.Request(16)), EngineStatus::kOk);
}

// The odd last pixel is screened in a cell of its own beside a filler pixel of full ink. Its
// codes land at its position in every row; the filler's beside it stay within the same byte.
TEST(LinePairs, OddLastPixelGetsItsOwnCell) {
    for (const int32_t bits : {2, 1}) {
        SCOPED_TRACE(bits);
        CellContext context({.bitsPerPixel = bits, .width = 32});
        for (const int32_t count : {1, 13, 31}) {
            SCOPED_TRACE(count);
            Pair pair(32, 8);
            std::ranges::copy(kFullInk, &pair.input[0][4 * size_t(count - 1)]);
            std::ranges::copy(kFullInk, &pair.input[1][4 * size_t(count - 1)]);
            std::srand(1);
            ASSERT_EQ(HalftoneBand(*context, pair.Request(count)), EngineStatus::kOk);
            for (int32_t line = 0; line < 2; ++line) {
                for (int32_t row = 0; row < 7; ++row) {
                    for (int32_t pixel = 0; pixel + 1 < count; ++pixel) {
                        ASSERT_EQ(pair.Code(line, row, pixel, bits), 0U) << row << " " << pixel;
                    }
                    // Full ink in every channel: the dark inks in rows 0 to 3 are full dots.
                    EXPECT_EQ(pair.Code(line, row, count - 1, bits) != 0, row < 4) << row;
                }
            }
        }
    }

    // Repeated pixels have no odd last pixel: the even part is written, then the call fails.
    CellContext repeated({.repeatCode = 1, .width = 32});
    Pair pair(16, 8, kFullInk);
    EXPECT_EQ(HalftoneBand(*repeated, pair.Request(31)), EngineStatus::kUnsupported);
    EXPECT_NE(pair.Code(0, 0, 29, 2), 0U);
}

// A raster width that is no multiple of 8 makes the count longer than the row stride holds:
// width 1001 at a horizontal factor of 4 gives 4032 pixels, and rows of 1004 bytes. Every pixel
// is still screened, so the random draws are those of a wide enough row, but nothing is stored
// past the stride.
TEST(LinePairs, RowsNeverRunIntoTheNext) {
    constexpr int32_t kCount = 4032;
    CellContext context({.repeatCode = 3, .width = kCount});
    const Picture picture = VariedPicture(kCount / 4, 2);
    const auto screen = [&](int32_t rowStride) {
        Pair pair(kCount / 4, rowStride);
        std::ranges::copy(picture.pixels.begin(), picture.pixels.begin() + 4 * kCount / 4,
                          pair.input[0].begin());
        std::ranges::copy(picture.pixels.begin() + 4 * kCount / 4, picture.pixels.end(),
                          pair.input[1].begin());
        std::srand(3);
        context->lastLineNumber = 0;
        EXPECT_EQ(HalftoneBand(*context, pair.Request(kCount, 10)), EngineStatus::kOk);
        const int next = std::rand();
        return std::pair(pair, next);
    };
    const auto [narrow, afterNarrow] = screen(1004);
    const auto [wide, afterWide] = screen(1008);
    EXPECT_EQ(afterNarrow, afterWide);
    for (int32_t line = 0; line < 2; ++line) {
        for (int32_t row = 0; row < 7; ++row) {
            EXPECT_TRUE(std::equal(&narrow.output[line][row * 1004],
                                   &narrow.output[line][row * 1004 + 1004],
                                   &wide.output[line][row * 1008]))
                << line << " " << row;
        }
        EXPECT_TRUE(std::all_of(&narrow.output[line][7 * 1004], &*narrow.output[line].end(),
                                [](uint8_t byte) { return byte == kUntouched; }));
    }
}

// The first codes of a row stay as earlier calls left them; the call's last byte is written
// whole and nothing after it.
TEST(LinePairs, KeepsTheFirstPixels) {
    const struct {
        int32_t bits;
        int32_t firstPixel;
        int32_t count;
        std::vector<uint8_t> row;
    } cases[] = {
        {2, 2, 16, {0xF0, 0x00, 0x00, 0x00, 0x00, kUntouched}},
        {2, 5, 16, {0xFF, 0xC0, 0x00, 0x00, 0x00, 0x00, kUntouched}},
        {1, 31, 2, {0xFF, 0xFF, 0xFF, 0xFE, 0x00, kUntouched}},
        {1, 3, 34, {0xE0, 0x00, 0x00, 0x00, 0x00, kUntouched}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(testing::Message() << test.bits << " bits, first pixel " << test.firstPixel);
        CellContext context({.bitsPerPixel = test.bits, .width = 64});
        Pair pair(64, 16);
        for (auto& line : pair.output) std::fill_n(line.begin(), 16 * 7, 0xFF);
        for (auto& line : pair.output) {
            for (int32_t row = 0; row < 7; ++row) {
                std::fill_n(line.begin() + row * 16 + test.row.size() - 1, 16 - test.row.size() + 1,
                            kUntouched);
            }
        }
        BandRequest band = pair.Request(test.count);
        band.firstPixel = test.firstPixel;
        ASSERT_EQ(HalftoneBand(*context, band), EngineStatus::kOk);
        for (int32_t row = 0; row < 7; ++row) {
            EXPECT_TRUE(std::equal(test.row.begin(), test.row.end(), &pair.output[1][row * 16]));
        }
    }
}

// A one-line call screens its line beside the blank line and keeps the second line's codes to
// itself, whatever the row stride.
TEST(LinePairs, OneLineCallsScreenBesideTheBlankLine) {
    CellContext context({.width = 64});
    const Picture picture = VariedPicture(64, 1);
    Pair both(64, 16);
    std::ranges::copy(picture.pixels, both.input[0].begin());
    for (size_t i = 0; i < both.input[1].size(); i += 4) {
        std::fill_n(&both.input[1][i], 3, uint8_t{255});
    }
    std::srand(5);
    ASSERT_EQ(HalftoneBand(*context, both.Request(64, 40)), EngineStatus::kOk);

    constexpr int32_t kWideStride = 4096;  // far beyond what the context's scratch rows hold
    Pair one(64, kWideStride);
    std::ranges::copy(picture.pixels, one.input[0].begin());
    BandRequest band = one.Request(64, 40);
    band.lines = 1;
    band.outputLines = std::span(one.outputPointers).first(1);
    std::srand(5);
    context->lastLineNumber = 0;
    ASSERT_EQ(HalftoneBand(*context, band), EngineStatus::kOk);
    for (int32_t row = 0; row < 7; ++row) {
        EXPECT_TRUE(std::equal(&both.output[0][row * 16], &both.output[0][row * 16 + 16],
                               &one.output[0][row * kWideStride]));
    }
    EXPECT_TRUE(std::ranges::all_of(one.output[1], [](uint8_t b) { return b == kUntouched; }));
}

// With one input line for both lines of a pair, the pair is screened as if line 1 repeated
// line 0; no second line need be given.
TEST(LinePairs, OneInputLineServesBothLines) {
    const Picture picture = VariedPicture(64, 1);
    const auto screen = [&](int32_t singleLine) {
        CellContext context({.width = 64, .singleLine = singleLine});
        Pair pair(64, 16);
        std::ranges::copy(picture.pixels, pair.input[0].begin());
        std::ranges::copy(picture.pixels, pair.input[1].begin());
        BandRequest band = pair.Request(64, 8);
        const std::array<const uint8_t*, 2> lineZeroOnly{pair.input[0].data(), nullptr};
        if (singleLine == 1) band.inputLines = lineZeroOnly;
        std::srand(4);
        EXPECT_EQ(HalftoneBand(*context, band), EngineStatus::kOk);
        return pair.output;
    };
    EXPECT_EQ(screen(1), screen(0));
}

// With two colour tables the tag rows choose between them pixel by pixel; with one, every pixel
// takes the first whatever tags the caller passes.
TEST(LinePairs, TagsChooseTheColourTable) {
    CellContext context({.width = 32}, UniformInks({255, 0, 0, 0, 0, 0, 0}));
    const auto cyanPixels = [&](std::array<uint8_t, 2> tags) {
        Pair pair(32, 8);
        pair.input[1].assign(pair.input[1].size(), 100);  // no flat cells: each pixel alone
        pair.tags[0].assign(32, tags[0]);
        pair.tags[1].assign(32, tags[1]);
        std::srand(11);
        EXPECT_EQ(HalftoneBand(*context, pair.Request(32, 20)), EngineStatus::kOk);
        context->lastLineNumber = 0;
        int32_t dotted = 0;
        for (int32_t line = 0; line < 2; ++line) {
            for (int32_t pixel = 0; pixel < 32; ++pixel)
                dotted += pair.Code(line, 0, pixel, 2) != 0;
        }
        return dotted;
    };
    EXPECT_EQ(cyanPixels({0, 0}), 64);
    context.AddSecondTable(UniformInks({}));
    EXPECT_EQ(cyanPixels({0, 0}), 0);
    EXPECT_NEAR(cyanPixels({85, 0}), 32, 4);  // some error reaches line 1 within a cell
    EXPECT_EQ(cyanPixels({85, 85}), 64);
}

// Repeated planes: a horizontal factor of 8 reaches the engine as each input pixel doubled and
// then served four times.
TEST(LinePairs, RepeatedPlanesMatchRepeatedPixels) {
    const Picture picture = VariedPicture(8, 2);
    const auto screen = [&](int32_t planeReplication, int32_t pixels) {
        CellContext context({.repeatCode = 3, .width = 64, .planeReplication = planeReplication});
        Pair pair(16, 16);
        for (int32_t line = 0; line < 2; ++line) {
            for (int32_t x = 0; x < pixels; ++x) {
                const int32_t source = pixels == 8 ? x : x / 2;
                std::copy_n(&picture.pixels[4 * size_t(line * 8 + source)], 4,
                            &pair.input[line][4 * size_t(x)]);
            }
        }
        std::srand(9);
        EXPECT_EQ(HalftoneBand(*context, pair.Request(64)), EngineStatus::kOk);
        return pair.output;
    };
    EXPECT_EQ(screen(2, 8), screen(1, 16));
}

// The error rows keep their error from pair to pair; a gap in the line numbers, a new stretch
// of 16 lines or a new page clears some of it.
TEST(LinePairs, ErrorRowsFollowTheLineNumbers) {
    constexpr int32_t kWidth = 21;  // the context's, one more than the params'
    const struct {
        const char* name;
        int32_t previousLine;
        int32_t previousEnd;
        int32_t line;
        int32_t startColumn;
        int32_t clearedFrom;
        int32_t clearedTo;
        std::vector<int32_t> alsoCleared;
    } cases[] = {
        {"next pair", 10, 20, 12, 0, 0, 0, {}},
        {"a gap", 10, 20, 13, 0, 0, kWidth, {}},
        {"a new page", 10, 20, 0, 0, 20, kWidth, {}},
        {"a new page after a full line", 10, kWidth, 0, 0, 0, kWidth, {}},
        {"line 15 after 14, further on", 14, 20, 15, 6, 0, 6, {}},
        {"line 16 after 15", 15, 8, 16, 0, 8, kWidth, {}},
        {"the same line further on", 9, 4, 9, 12, 0, 0, {4, 11}},
        {"the same line 15 further on", 15, 4, 15, 12, 4, 12, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        CellContext context({.width = kWidth - 1});
        std::ranges::fill(context->slots[kErrorRowSlot].As<int32_t>(), 1);
        context->lastLineNumber = test.previousLine;
        context->lastEndColumn = test.previousEnd;
        cells::ApplyErrorRowContinuity(*context, test.line, test.startColumn, 4);
        const CellErrorRows rows = context->CellRows();
        for (const auto& [ink, layer] : {std::pair{0, 0}, std::pair{6, 2}}) {
            for (int32_t column = -kErrorMargin; column < kWidth + kErrorMargin; ++column) {
                const bool cleared =
                    (column >= test.clearedFrom && column < test.clearedTo) ||
                    std::ranges::find(test.alsoCleared, column) != test.alsoCleared.end();
                ASSERT_EQ(rows.At(ink, layer, column), cleared ? 0 : 1) << column;
            }
        }
        EXPECT_EQ(context->lastLineNumber, test.line);
        EXPECT_EQ(context->lastEndColumn, test.startColumn + 4);
    }
}

// Error spread past either end of the line lands in the margins and is never read; each call
// starts them afresh, so that they cannot grow over a long job until they overflow.
TEST(LinePairs, ErrorRowMarginsDoNotAccumulate) {
    CellContext context({.width = 32});
    const CellErrorRows rows = context->CellRows();
    for (int32_t layer = 0; layer < kCellLayers; ++layer) {
        for (int32_t ink = 0; ink < kInkCount; ++ink) {
            for (int32_t column = -kErrorMargin; column < 33 + kErrorMargin; ++column) {
                rows.At(ink, layer, column) = 2'000'000'000;
            }
        }
    }
    Pair pair(32, 8, {40, 40, 40, 40});
    ASSERT_EQ(HalftoneBand(*context, pair.Request(32, 100)), EngineStatus::kOk);
    for (int32_t layer = 0; layer < kCellLayers; ++layer) {
        for (int32_t ink = 0; ink < kInkCount; ++ink) {
            for (int32_t column = -kErrorMargin; column < 33 + kErrorMargin; ++column) {
                if (column >= 0 && column < 33) continue;
                ASSERT_LT(std::abs(rows.At(ink, layer, column)), 100'000)
                    << ink << " " << layer << " " << column;
            }
        }
    }
}

}  // namespace
}  // namespace quilset::test
