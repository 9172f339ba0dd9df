// What the five cell engines share: the checks of a call, the error rows' continuity from one
// call to the next, the gathering of 2 x 2 cells, the colour-table lookup with its random
// rounding, the layer amounts, the random draws and the output words. The engines differ in their
// layer step (cell_steps.h), which is a template argument here.
//
// A call screens one pair of lines in two passes over each stretch of up to kChunkCells cells:
//
//   1. cell by cell: gather the pixels, look them up, work out every layer's amounts and draw
//      every random number, in the order the dots depend on: cell by cell, and within a cell
//      ink by ink and layer by layer;
//   2. layer by layer: run the layer step of all seven inks over the stretch, the inks taking
//      turns cell by cell (in lanes, the seven inks at once and the three layers side by side,
//      each a cell behind the one before); then turn the dots of each ink's layers into its
//      output codes.
//
// The layers of different inks never meet, so the second pass gives the same dots as screening
// cell by cell; it keeps the layers' error rows in the cache, and the seven inks' steps of a cell
// are independent work that the processor can overlap.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "halftone/cell_lanes.h"
#include "halftone/cell_steps.h"
#include "halftone/fixed_tables.h"
#include "halftone/halftone.h"
#include "halftone/halftone_context.h"

namespace quilset::cells {

// The inks in the order they are screened: the byte of the colour-table node, the ink row of the
// output, whether flat cells smooth the ink from cell to cell, and whether a flat cell without
// the ink skips its steps.
struct Ink {
    int32_t nodeByte;
    int32_t outputRow;
    bool smoothed;
    bool idles;
};

constexpr std::array<Ink, kInkCount> kInks{{
    {.nodeByte = 0, .outputRow = 0, .smoothed = true, .idles = false},
    {.nodeByte = 1, .outputRow = 4, .smoothed = true, .idles = false},
    {.nodeByte = 2, .outputRow = 1, .smoothed = true, .idles = false},
    {.nodeByte = 3, .outputRow = 5, .smoothed = true, .idles = false},
    {.nodeByte = 6, .outputRow = 6, .smoothed = true, .idles = true},
    {.nodeByte = 4, .outputRow = 2, .smoothed = false, .idles = false},
    {.nodeByte = 5, .outputRow = 3, .smoothed = true, .idles = true},
}};

constexpr int32_t kSeparationGridSize = 1 << 20;  // 32 nodes on each of four axes

// The ink screened last, black: in the bilevel engine an idle cell of it passes its error in four
// equal shares.
constexpr int kQuarterPassingInk = 6;
static_assert(kInks[kQuarterPassingInk].outputRow == 3 && kInks[kQuarterPassingInk].idles);

// What a halved raster weighs the four channels of a pixel by, to choose one of two pixels.
constexpr std::array<int32_t, 4> kChoiceWeights{4, 4, 1, 16};

// A flat cell: every channel of a, b, c and d within this of each other (a to d, b to a, b to c).
constexpr int32_t kFlatSpread = 23;
// A flat cell continues the previous flat cell's smoothing while its a stays this close.
constexpr std::array<int32_t, 4> kSteadyDrift{8, 8, 20, 8};

// The checks of the cell-engine contract, in their order, and then what this module adds: a
// first pixel within the first output word, and the tables and the `layers` layers of error rows
// that the set-up builds.
EngineStatus CheckLinePairCall(const HalftoneContext& context, const BandRequest& pair,
                               int32_t ownBitsPerPixel, int32_t layers);

// How a call steps its layers: one ink after the other, or the seven inks of a layer side by
// side in lanes, built for the baseline processor or for one with AVX2. All three give the same
// dots, rows and draws.
enum class CellPath : uint8_t { kSteps, kLanes, kLanesAvx2 };

// The path that the engines take on this processor, chosen once.
CellPath FastestCellPath();

enum class CellEngine : uint8_t { k1x1, k1x2, k2x1, k4x1, kBilevel };

// A cell engine's call on a given path; the path must suit the processor.
EngineStatus DiffuseLinePairOn(CellPath path, CellEngine engine, HalftoneContext& context,
                               const BandRequest& pair);

// Clears what the error rows must not carry from the previous call into this one.
void ApplyErrorRowContinuity(HalftoneContext& context, int32_t lineNumber, int32_t startColumn,
                             int32_t count);

// `kLanes`: the inks of a layer are stepped side by side, one lane an ink. Both forms work on the
// context's interleaved error rows (CellErrorRows): a lane step reads and writes the seven inks'
// entries of a column at once, a scalar step one ink's, every kEntriesPerColumn-th entry.
template <typename Engine, bool kLanes = false>
class CellDiffusionHalftoner {
public:
    static constexpr int kLayers = Engine::kLayers;
    static constexpr bool kBilevel = kLayers == 1;
    static constexpr uint32_t kBitsPerPixel = kBilevel ? 1 : 2;
    static constexpr uint32_t kWordPixels = 32 / kBitsPerPixel;
    static constexpr int kChunkCells = 32;
    // From one column of an ink's error row to the next.
    static constexpr ptrdiff_t kStride = CellErrorRows::kEntriesPerColumn;
    static_assert(kStride == kLaneCount && kInkCount < kStride);
    static_assert(Engine::kReach <= kErrorMargin, "the margins take the widest spread");

    CellDiffusionHalftoner(HalftoneContext& context, const BandRequest& pair)
        : context_(context), pair_(pair) {
        const bool single = context.params.singleLine == 1;
        lines_ = {InputLine(pair, 0), InputLine(pair, single ? 0 : 1)};
        tags_ = single ? std::array{InputLine(pair, 1), InputLine(pair, 1)}
                       : std::array{InputLine(pair, 2), InputLine(pair, 3)};
        halved_ = context.params.repeatCode == HalftoneParams::kHalved;
        repeatCode_ = context.params.repeatCode;
        const GridStep* const grid = context.GridStepTable().data();
        for (size_t value = 0; value < roundingSteps_.size(); ++value) {
            roundingSteps_[value] =
                static_cast<uint16_t>(grid[value].level << 8 | (255 - grid[value].weight));
        }
        thresholds_ = context.ThresholdTable().data();
        luts_ = {context.stateA.lutData.data(), context.stateB.lutData.data()};
        nodeBytes_ = {static_cast<uint32_t>(context.stateA.inkCount),
                      static_cast<uint32_t>(context.stateB.inkCount)};
        if constexpr (!kBilevel) {
            const DotSize* dotSizes = context.DotSizeTable().data();
            for (size_t index = 0; index < layerSizes_.size(); ++index) {
                const DotSize& size = dotSizes[index];
                layerSizes_[index] = {size.c, static_cast<int16_t>(size.c + size.u),
                                      static_cast<int16_t>(size.c + size.u + size.t), 0};
            }
        }
        for (size_t table = 0; table < 2; ++table) {
            const size_t lastNode = (kSeparationGridSize - 1) * size_t{nodeBytes_[table]};
            wholeWords_[table] =
                lastNode + 8 <= (table == 0 ? context.stateA : context.stateB).lutData.size();
        }
        const CellErrorRows rows = context.CellRows();
        for (int layer = 0; layer < kLayers; ++layer) {
            rows_[layer] = rows.Columns(layer);
            for (int ink = 0; ink < kInkCount; ++ink) {
                if constexpr (kLanes) {
                    laneStates_[layer].activity[ink] = static_cast<int32_t>(Engine::kRegisterStart);
                } else {
                    layers_[ink][layer].activity = Engine::kRegisterStart;
                }
            }
        }
    }

    void Run() {
        ApplyErrorRowContinuity(context_, pair_.lineNumber, pair_.startColumn, pair_.count);
        context_.CellRows().ClearMargins();
        StartOutput();
        DrawOffset();  // the call's own draw, before the first cell's
        const int32_t cells = pair_.count / 2;
        for (int32_t first = 0; first < cells; first += kChunkCells) {
            const int32_t stretch = std::min(kChunkCells, cells - first);
            for (int32_t cell = 0; cell < stretch; ++cell) PrepareCell(first + cell, cell);
            const int32_t column = pair_.startColumn + 2 * first;
            ScreenInks(stretch, column);
            pixelInWord_ = chunkPixelInWord_;
            writePosition_ = chunkWritePosition_;
        }
        Finish();
    }

private:
    using Pixel = const uint8_t*;

    // The cell's pixels a, b, c, d and their tags.
    struct CellPixels {
        std::array<Pixel, 4> pixels;
        std::array<uint8_t, 4> tags;
    };

    // What the second pass needs of one cell, lane-major: for each layer, the amounts of pixels
    // a, b, c and d and the draw, each as one lane an ink (in the order the inks are screened;
    // the eighth lane is idle).
    using InkLanes = std::array<int16_t, kLaneCount>;
    struct CellLanes {
        std::array<std::array<InkLanes, 4>, kLayers> sizes;  // [layer][pixel a, b, c, d][ink]
        std::array<InkLanes, kLayers> e;                     // the pool value & 31
        std::array<InkLanes, kLayers> thresholdRaise;
        InkLanes quarters;  // an idle cell that passes its error in four equal shares
    };

    // ---- first pass ------------------------------------------------------------------------

    // Of two input pixels, the one that a halved raster screens: the mode-7 engines keep the one
    // with the smaller key, the bilevel engine the larger (the first on a tie).
    static Pixel ChooseOfTwo(Pixel first, Pixel second) {
        const auto key = [](Pixel p) {
            return kChoiceWeights[0] * p[0] + kChoiceWeights[1] * p[1] + kChoiceWeights[2] * p[2] +
                   kChoiceWeights[3] * p[3];
        };
        if constexpr (kBilevel) return key(second) > key(first) ? second : first;
        return key(second) < key(first) ? second : first;
    }

    CellPixels Gather(int32_t cell) const {
        if (halved_) {
            const Pixel top = lines_[0] + 16 * static_cast<size_t>(cell);
            const Pixel bottom = lines_[1] + 16 * static_cast<size_t>(cell);
            return {{ChooseOfTwo(top, top + 4), ChooseOfTwo(top + 8, top + 12),
                     ChooseOfTwo(bottom, bottom + 4), ChooseOfTwo(bottom + 8, bottom + 12)},
                    {HalftoneContext::kFirstTableTag, HalftoneContext::kFirstTableTag,
                     HalftoneContext::kFirstTableTag, HalftoneContext::kFirstTableTag}};
        }
        if (repeatCode_ == 0) {
            const size_t at = 2 * static_cast<size_t>(cell);
            return {{lines_[0] + 4 * at, lines_[0] + 4 * at + 4, lines_[1] + 4 * at,
                     lines_[1] + 4 * at + 4},
                    {tags_[0][at], tags_[0][at + 1], tags_[1][at], tags_[1][at + 1]}};
        }
        // One input pixel serves a cell's two columns; with repeat code 3 it serves two cells.
        const size_t at = repeatCode_ == 1 ? cell : cell / 2;
        const Pixel top = lines_[0] + 4 * at;
        const Pixel bottom = lines_[1] + 4 * at;
        return {{top, top, bottom, bottom},
                {tags_[0][at], tags_[0][at], tags_[1][at], tags_[1][at]}};
    }

    // The three spreads of every channel side by side, one byte each, without a branch.
    static bool IsFlat(const CellPixels& cell) {
        const auto& [a, b, c, d] = cell.pixels;
        using Words = uint32_t __attribute__((vector_size(16)));
        using Channels = uint8_t __attribute__((vector_size(16)));
        const auto word = [](Pixel pixel) {
            uint32_t channels;
            std::memcpy(&channels, pixel, sizeof(channels));
            return channels;
        };
        const auto from = std::bit_cast<Channels>(Words{word(a), word(b), word(b), 0});
        const auto to = std::bit_cast<Channels>(Words{word(d), word(a), word(c), 0});
        const Channels spread = from > to ? from - to : to - from;
        using Halves = uint64_t __attribute__((vector_size(16)));
        const auto wide = std::bit_cast<Halves>(spread > kFlatSpread);
        return (wide[0] | wide[1]) == 0;
    }

    // The two nodes for four channel values: each value is rounded up to the next grid level when
    // the lower node's share is at most the offset, w for the first node and w + 128 for the
    // second. A value on a node always keeps its own level.
    std::array<uint32_t, 2> NodeIndices(const uint8_t* channels) const {
        const uint32_t first = static_cast<uint32_t>(offset_) + 1;
        const uint32_t second = first + 128;
        std::array<uint32_t, 2> indices{};
        for (int k = 0; k < 4; ++k) {
            const uint32_t step = roundingSteps_[channels[k]];
            indices[0] = indices[0] << 5 | (step + first) >> 8;
            indices[1] = indices[1] << 5 | (step + second) >> 8;
        }
        return indices;
    }

    // The ink amounts of a pixel, or of a flat cell, by node byte (the eighth byte is no ink): one
    // lane a byte, so that each step below works on all the inks at once.
    using InkAmounts = int16_t __attribute__((vector_size(16)));
    using NodeWord = uint8_t __attribute__((vector_size(8)));

    static constexpr int16_t SmoothedLane(int32_t nodeByte) {
        for (const Ink& ink : kInks) {
            if (ink.nodeByte == nodeByte) return ink.smoothed ? int16_t{-1} : int16_t{0};
        }
        return 0;
    }

    // All ones in the lanes of the inks that flat cells smooth.
    static constexpr InkAmounts kSmoothedLanes{SmoothedLane(0), SmoothedLane(1), SmoothedLane(2),
                                               SmoothedLane(3), SmoothedLane(4), SmoothedLane(5),
                                               SmoothedLane(6), SmoothedLane(7)};

    // A node's bytes, read as one word where the table leaves room for it.
    NodeWord NodeBytes(int table, uint32_t node) const {
        NodeWord bytes{};
        const uint8_t* at = luts_[table] + size_t{node} * nodeBytes_[table];
        if (wholeWords_[table]) {
            std::memcpy(&bytes, at, sizeof(bytes));
        } else {
            std::memcpy(&bytes, at, kInkCount);
        }
        return bytes;
    }

    // What the two nodes nearest a pixel (or a flat cell's mean) hold of each ink: the nodes
    // rounded with w and with w + 128, added.
    InkAmounts NodeSums(const uint8_t* channels, uint8_t tag) const {
        const int table = tag == HalftoneContext::kFirstTableTag ? 0 : 1;
        const auto [lowNode, highNode] = NodeIndices(channels);
        return __builtin_convertvector(NodeBytes(table, lowNode), InkAmounts) +
               __builtin_convertvector(NodeBytes(table, highNode), InkAmounts);
    }

    // An ink amount from the sum of two node bytes: twice the sum (0 to 1020) for the dot-size
    // table, or their mean with a random rounding (0 to 255) for the inverse tone table.
    InkAmounts Amounts(const InkAmounts& sums) const {
        if constexpr (kBilevel) {
            return (sums + static_cast<int16_t>(bitSource_ & 1)) >> 1;
        } else {
            return sums << 1;
        }
    }

    // A flat cell's amounts: while its colour stays close to the previous flat cell's, the
    // smoothed inks move only part of the way from the previous amounts to the fresh ones.
    InkAmounts FlatAmounts(const uint8_t* mean, const uint8_t* a, uint8_t tag) {
        bool steady = previousFlat_;
        for (int k = 0; k < 4; ++k) {
            steady &= std::abs(a[k] - previousFlatPixel_[k]) <= kSteadyDrift[k];
        }
        const InkAmounts sums = NodeSums(mean, tag);
        InkAmounts amounts = Amounts(sums);
        if (steady) {
            InkAmounts smoothed;
            if constexpr (kBilevel) {
                const auto bits = static_cast<int16_t>(bitSource_ & 7);
                smoothed = (previousAmounts_ * 6 + sums + bits) >> 3;
            } else {
                const auto bit = static_cast<int16_t>(bitSource_ & 1);
                smoothed = (amounts + bit + previousAmounts_) >> 1;
            }
            amounts = (smoothed & kSmoothedLanes) | (amounts & ~kSmoothedLanes);
        }
        previousAmounts_ = amounts;
        std::copy_n(a, 4, previousFlatPixel_.begin());
        return amounts;
    }

    void DrawOffset() {
        const auto drawn = static_cast<uint32_t>(std::rand());
        offset_ = static_cast<int32_t>(drawn & 0x7E);
        bitSource_ = drawn;
    }

    // Each layer step moves the RandomPool on by four bits, which draws anew when it runs out. The
    // step reads the low five bits (ThresholdRaise, and the draw e), so one bit overlaps the next
    // step's.
    void RefillPool() {
        randomPool_ >>= 4;
        if (randomPool_ == 0) randomPool_ = static_cast<uint32_t>(std::rand());
    }

    int16_t ThresholdRaise() const {
        return static_cast<int16_t>((static_cast<int32_t>(randomPool_ & 31) + Engine::kRaiseBase) *
                                    32);
    }

    void PrepareCell(int32_t cell, int32_t slot) {
        const int32_t column = pair_.startColumn + 2 * cell;
        if ((column & 2) != 0) {
            DrawOffset();
        } else {
            offset_ = 126 - offset_;
            bitSource_ >>= 2;
        }

        const CellPixels pixels = Gather(cell);
        std::array<InkAmounts, 4> amounts;  // by pixel
        const bool flat = IsFlat(pixels);
        if (flat) {
            std::array<uint8_t, 4> mean{};
            for (int k = 0; k < 4; ++k) {
                mean[k] = static_cast<uint8_t>((pixels.pixels[0][k] + pixels.pixels[1][k] +
                                                pixels.pixels[2][k] + pixels.pixels[3][k]) >>
                                               2);
            }
            amounts.fill(FlatAmounts(mean.data(), pixels.pixels[0], pixels.tags[0]));
        } else {
            // Each pixel alone, with its own tag. With a repeat code b is a, and d is c.
            const auto alone = [&](int pixel) {
                return Amounts(NodeSums(pixels.pixels[pixel], pixels.tags[pixel]));
            };
            const bool repeated = repeatCode_ > 0;
            amounts[0] = alone(0);
            amounts[2] = alone(2);
            amounts[1] = repeated ? amounts[0] : alone(1);
            amounts[3] = repeated ? amounts[2] : alone(3);
        }
        previousFlat_ = flat;

        if constexpr (kLanes) {
            PutCellLanes(chunk_[slot], amounts, flat);
            return;
        }
        // The first ink never idles, so every cell draws its own raise before any layer uses it.
        static_assert(!kInks[0].idles);
        int16_t thresholdRaise = 0;
        for (int ink = 0; ink < kInkCount; ++ink) {
            CellLanes& cells = chunk_[slot];
            const int32_t nodeByte = kInks[ink].nodeByte;
            const bool idle = flat && kInks[ink].idles && amounts[0][nodeByte] == 0;
            if (idle) {
                // One draw for all the ink's layers, and no new raise; the steps run empty.
                RefillPool();
                for (int layer = 0; layer < kLayers; ++layer) {
                    for (int pixel = 0; pixel < 4; ++pixel) cells.sizes[layer][pixel][ink] = 0;
                    cells.e[layer][ink] = 0;
                    cells.thresholdRaise[layer][ink] = 0;
                }
                cells.quarters[ink] = kBilevel && ink == kQuarterPassingInk ? 1 : 0;
                continue;
            }
            for (int pixel = 0; pixel < 4; ++pixel) {
                PutSizes(cells, pixel, ink, amounts[pixel][nodeByte]);
            }
            cells.quarters[ink] = 0;
            for (int layer = 0; layer < kLayers; ++layer) {
                RefillPool();
                // The raise is drawn with layer 1 of the first ink and with every last layer;
                // the other layers use the one drawn last.
                if (kBilevel || layer == 2 || (ink == 0 && layer == 0)) {
                    thresholdRaise = ThresholdRaise();
                }
                cells.e[layer][ink] = static_cast<int16_t>(randomPool_ & 31);
                cells.thresholdRaise[layer][ink] = thresholdRaise;
            }
        }
    }

    // The amounts of a pixel's dot layers for an ink amount: the three cumulative dot sizes of
    // the dot-size table, or the one dot of the inverse tone table.
    void PutSizes(CellLanes& cells, int pixel, int ink, int32_t amount) const {
        if constexpr (kBilevel) {
            cells.sizes[0][pixel][ink] =
                static_cast<int16_t>(halftone_tables::kInverseToneTable[amount]);
        } else {
            const std::array<int16_t, 4>& sizes = layerSizes_[amount >> 1];
            for (int layer = 0; layer < kLayers; ++layer) {
                cells.sizes[layer][pixel][ink] = sizes[layer];
            }
        }
    }

    // ---- first pass, all inks at once --------------------------------------------------------
    //
    // The lanes' first pass writes a cell's lanes a vector at a time: the layer amounts of a pixel
    // come from the dot-size entries of its seven inks turned into one vector a layer, and the
    // draws of the seven inks from a queue of the RandomPool's values, which rand() fills only
    // when the cell needs more than it holds. The draws thus stay the steps' draws, in their
    // order, and between the same rounding-offset draws.

    // A pixel's (or a flat cell's) ink amounts in the order the inks are screened; lane 7 holds
    // what the node's eighth byte gives, which is no ink.
    static InkAmounts InScreenOrder(const InkAmounts& byNodeByte) {
        return __builtin_shufflevector(byNodeByte, byNodeByte, kInks[0].nodeByte, kInks[1].nodeByte,
                                       kInks[2].nodeByte, kInks[3].nodeByte, kInks[4].nodeByte,
                                       kInks[5].nodeByte, kInks[6].nodeByte, 7);
    }

    static constexpr int16_t IdlingLane(int ink) {
        return kInks[ink].idles ? int16_t{-1} : int16_t{0};
    }

    // All ones in the lanes of the inks that a flat cell without them leaves idle.
    static constexpr InkAmounts kIdlingLanes{
        IdlingLane(0), IdlingLane(1), IdlingLane(2), IdlingLane(3),
        IdlingLane(4), IdlingLane(5), IdlingLane(6), 0};
    // All ones in the lanes of the seven inks.
    static constexpr InkAmounts kInkLanes{-1, -1, -1, -1, -1, -1, -1, 0};
    // The one ink of the idling ones that other inks follow in a cell.
    static constexpr int kFirstIdlingInk = 4;
    static_assert(kInks[kFirstIdlingInk].idles && kInks[kInkCount - 1].idles);
    static_assert(std::ranges::count_if(kInks, [](const Ink& ink) { return ink.idles; }) == 2);

    using LayerAmounts = std::array<InkAmounts, kLayers>;

    // The layers' amounts of every ink of one pixel, from its ink amounts in screening order.
    LayerAmounts PixelLayers(const InkAmounts& amounts) const {
        if constexpr (kBilevel) {
            InkAmounts sizes{};
            for (int ink = 0; ink < kInkCount; ++ink) {
                sizes[ink] = static_cast<int16_t>(halftone_tables::kInverseToneTable[amounts[ink]]);
            }
            return {sizes};
        } else {
            // Each ink's entry holds its three layers; two entries to a vector, then two rounds
            // of interleaving turn the entries of the eight lanes into one vector a layer.
            using Entries = uint64_t __attribute__((vector_size(16)));
            const InkAmounts index = amounts >> 1;
            const auto entry = [&](int ink) {
                uint64_t bits;
                std::memcpy(&bits, layerSizes_[index[ink]].data(), sizeof(bits));
                return bits;
            };
            const auto two = [&](uint64_t first, uint64_t second) {
                return std::bit_cast<InkAmounts>(Entries{first, second});
            };
            const InkAmounts inks01 = two(entry(0), entry(1));
            const InkAmounts inks23 = two(entry(2), entry(3));
            const InkAmounts inks45 = two(entry(4), entry(5));
            const InkAmounts inks67 = two(entry(6), 0);
            const auto low = [](const InkAmounts& x, const InkAmounts& y) {
                return __builtin_shufflevector(x, y, 0, 8, 1, 9, 2, 10, 3, 11);
            };
            const auto high = [](const InkAmounts& x, const InkAmounts& y) {
                return __builtin_shufflevector(x, y, 4, 12, 5, 13, 6, 14, 7, 15);
            };
            // Lanes 0 to 3, then 4 to 7: layers 1 and 2, and layer 3.
            const InkAmounts first12 = low(low(inks01, inks23), high(inks01, inks23));
            const InkAmounts first3 = high(low(inks01, inks23), high(inks01, inks23));
            const InkAmounts last12 = low(low(inks45, inks67), high(inks45, inks67));
            const InkAmounts last3 = high(low(inks45, inks67), high(inks45, inks67));
            const auto halves = [](const InkAmounts& x, const InkAmounts& y, int half) {
                const auto quads = half == 0
                                       ? __builtin_shufflevector(std::bit_cast<Entries>(x),
                                                                 std::bit_cast<Entries>(y), 0, 2)
                                       : __builtin_shufflevector(std::bit_cast<Entries>(x),
                                                                 std::bit_cast<Entries>(y), 1, 3);
                return std::bit_cast<InkAmounts>(quads);
            };
            return {halves(first12, last12, 0), halves(first12, last12, 1),
                    halves(first3, last3, 0)};
        }
    }

    // Values of the RandomPool for the steps to come, draw & 31 each, from queuedFrom_ to
    // queuedTo_. A cell takes at most 21 and a rand() gives at most 8, so fewer than 28 are ever
    // left; once the front has passed kQueueKept values, the rest moves to the front. The front
    // thus stays below kQueueKept + 21 and the end below 2 * kQueueKept + 21 + 8.
    static constexpr int32_t kQueueKept = 32;
    std::array<int16_t, 3 * kQueueKept> queuedDraws_{};
    int32_t queuedFrom_ = 0;
    int32_t queuedTo_ = 0;

    // At least `needed` values in the queue. A rand() gives the values that moving the pool on
    // four bits a step leaves before it runs empty: one for every four bits it fills, at least one.
    void QueueDraws(int32_t needed) {
        if (queuedFrom_ >= kQueueKept) {  // what is left lies wholly behind the front
            std::memcpy(queuedDraws_.data(), queuedDraws_.data() + queuedFrom_,
                        kQueueKept * sizeof(int16_t));
            queuedTo_ -= queuedFrom_;
            queuedFrom_ = 0;
        }
        while (queuedTo_ - queuedFrom_ < needed) {
            const auto drawn = static_cast<uint32_t>(std::rand());
            using Nibbles = uint32_t __attribute__((vector_size(32)));
            const Nibbles values =
                ((Nibbles{} + drawn) >> Nibbles{0, 4, 8, 12, 16, 20, 24, 28}) & 31;
            const auto narrow = __builtin_convertvector(values, InkAmounts);
            std::memcpy(queuedDraws_.data() + queuedTo_, &narrow, sizeof(narrow));
            queuedTo_ += std::max(1, static_cast<int32_t>(std::bit_width(drawn) + 3) / 4);
        }
    }

    void PutCellLanes(CellLanes& cells, const std::array<InkAmounts, 4>& amounts, bool flat) {
        const InkAmounts first = InScreenOrder(amounts[0]);
        const InkAmounts idle = flat ? (first == 0) & kIdlingLanes : InkAmounts{};
        const InkAmounts live = kInkLanes & ~idle;
        const auto store = [](InkLanes& lanes, const InkAmounts& values) {
            std::memcpy(lanes.data(), &values, sizeof(values));
        };

        // The layer amounts: a flat cell's pixels share them, and with a repeat code b is a and
        // d is c.
        const LayerAmounts a = PixelLayers(first);
        if (flat) {
            for (int layer = 0; layer < kLayers; ++layer) {
                for (int pixel = 0; pixel < 4; ++pixel)
                    store(cells.sizes[layer][pixel], a[layer] & live);
            }
        } else {
            const LayerAmounts c = PixelLayers(InScreenOrder(amounts[2]));
            const bool repeated = repeatCode_ > 0;
            const LayerAmounts b = repeated ? a : PixelLayers(InScreenOrder(amounts[1]));
            const LayerAmounts d = repeated ? c : PixelLayers(InScreenOrder(amounts[3]));
            for (int layer = 0; layer < kLayers; ++layer) {
                store(cells.sizes[layer][0], a[layer] & kInkLanes);
                store(cells.sizes[layer][1], b[layer] & kInkLanes);
                store(cells.sizes[layer][2], c[layer] & kInkLanes);
                store(cells.sizes[layer][3], d[layer] & kInkLanes);
            }
        }

        // The draws: an idle ink moves the pool on once for all its layers, the others once a
        // layer, ink by ink.
        const bool firstIdles = idle[kFirstIdlingInk] != 0;
        const int idleInks = (firstIdles ? 1 : 0) + (idle[kInkCount - 1] != 0 ? 1 : 0);
        QueueDraws(kLayers * kInkCount - (kLayers - 1) * idleInks);
        const int16_t* const queued = queuedDraws_.data() + queuedFrom_;
        queuedFrom_ += kLayers * kInkCount - (kLayers - 1) * idleInks;
        std::array<InkAmounts, kLayers> e{};
        for (int ink = 0; ink < kInkCount; ++ink) {
            const int skipped = firstIdles && ink > kFirstIdlingInk ? kLayers - 1 : 0;
            for (int layer = 0; layer < kLayers; ++layer) {
                e[layer][ink] = queued[kLayers * ink + layer - skipped];
            }
        }
        const auto raise = [](const InkAmounts& draw) {
            return static_cast<InkAmounts>((draw + static_cast<int16_t>(Engine::kRaiseBase)) * 32);
        };
        for (int layer = 0; layer < kLayers; ++layer) store(cells.e[layer], e[layer] & live);
        if constexpr (kBilevel) {
            store(cells.thresholdRaise[0], raise(e[0]) & live);
            static_assert(kQuarterPassingInk == 6);
            store(cells.quarters, idle & InkAmounts{0, 0, 0, 0, 0, 0, 1, 0});
        } else {
            // The last layer draws its own raise; the first two take the one drawn last, which
            // for the first ink is the one drawn with its first layer, and for the others the
            // last layer's of the ink before them that did not idle.
            const InkAmounts last = raise(e[2]);
            InkAmounts before = __builtin_shufflevector(last, raise(e[0]), 8, 0, 1, 2, 3, 4, 5, 6);
            if (firstIdles) before[kFirstIdlingInk + 1] = last[kFirstIdlingInk - 1];
            store(cells.thresholdRaise[0], before & live);
            store(cells.thresholdRaise[1], before & live);
            store(cells.thresholdRaise[2], last & live);
            store(cells.quarters, InkAmounts{});
        }
    }

    // ---- second pass -----------------------------------------------------------------------

    // One ink's lane of a cell, for a scalar step.
    static CellValues LaneAmounts(const CellLanes& cells, int layer, int ink) {
        const std::array<InkLanes, 4>& sizes = cells.sizes[layer];
        return {sizes[0][ink], sizes[1][ink], sizes[2][ink], sizes[3][ink]};
    }
    static StepDraw LaneDraw(const CellLanes& cells, int layer, int ink) {
        return {.e = static_cast<uint8_t>(cells.e[layer][ink]),
                .quarters = cells.quarters[ink] != 0,
                .thresholdRaise = cells.thresholdRaise[layer][ink]};
    }

    using LayerDots = std::array<std::array<std::array<uint32_t, kChunkCells>, kLayers>, kInkCount>;

    // One layer of every ink over the stretch. The inks take turns cell by cell: their errors
    // never meet, so the processor can work on several of them at once.
    template <int kLayer>
    void ScreenLayer(int32_t stretch, int32_t column, LayerDots& dots) {
        int32_t* const rows = rows_[kLayer - 1] + kStride * column;
        for (int32_t cell = 0; cell < stretch; ++cell) {
            int32_t* const at = rows + 2 * kStride * cell;
            for (int ink = 0; ink < kInkCount; ++ink) {
                const uint32_t previous =
                    kLayer > 1 ? dots[ink][kLayer > 1 ? kLayer - 2 : 0][cell] : 0;
                dots[ink][kLayer - 1][cell] = Engine::template Step<kLayer>(
                    layers_[ink][kLayer - 1], at + ink, LaneAmounts(chunk_[cell], kLayer - 1, ink),
                    LaneDraw(chunk_[cell], kLayer - 1, ink), thresholds_, previous);
            }
        }
    }

    // One layer of every ink at one cell of the stretch, the inks side by side in lanes.
    template <int kLayer>
    [[gnu::always_inline]] void StepLanes(LaneState& state, int32_t column, int32_t cell) {
        constexpr int kAt = kLayer - 1;
        const CellLanes& cells = chunk_[cell];
        int32_t* const at = rows_[kAt] + kStride * (column + 2 * cell);
        // Every field given, so that nothing of the cell is cleared first.
        const Lanes a = WidenLanes(cells.sizes[kAt][0].data());
        const Lanes b = WidenLanes(cells.sizes[kAt][1].data());
        const Lanes c = WidenLanes(cells.sizes[kAt][2].data());
        const Lanes d = WidenLanes(cells.sizes[kAt][3].data());
        const Lanes m = a + b + c + d;
        Lanes threshold;
        for (int ink = 0; ink < kLaneCount; ++ink) threshold[ink] = thresholds_[m[ink] >> 6];
        const Lanes rowT = LoadLanes(at);
        const Lanes rowT1 = LoadLanes(at + kLaneCount);
        const Lanes incoming = rowT + rowT1 + state.carryTop + state.carryBottom;
        const LaneCell step{
            .a = a,
            .b = b,
            .c = c,
            .d = d,
            .m = m,
            .e = WidenLanes(cells.e[kAt].data()),
            .raise = WidenLanes(cells.thresholdRaise[kAt].data()),
            .threshold = threshold,
            .rowT = rowT,
            .rowT1 = rowT1,
            .incoming = incoming,
            .total = incoming + m,
            .previous = kLayer > 1 ? laneDots_[kLayer > 1 ? kAt - 1 : 0][cell] : Lanes{},
            .state = state};

        const LaneScreened screened = Engine::template LaneScreen<kLayer>(step);
        const Lanes empty = step.m == 0;
        const Lanes full = step.m == static_cast<int32_t>(kFullCell);
        const Lanes live = state.activity != 0;
        const Lanes quarters = WidenLanes(cells.quarters.data()) != 0;
        LaneOutcome passed =
            Engine::template LanePass<kLayer>(step.incoming, quarters, state.history);
        passed.dots = full & static_cast<int32_t>(kAllDots);
        const LaneOutcome outcome = SelectOutcome(
            screened.use, screened.outcome, SelectOutcome(empty & ~live, DropLanes(state), passed));
        const Lanes inLanes = screened.use | empty | full;
        // Lane 7 always sees an empty cell, so it never steps alone.
        const Lanes stepsAlone = ~inLanes;
        const auto add = [&](int offset, Lanes amount) {
            int32_t* const entries = at + kLaneCount * offset;
            StoreLanes(entries, LoadLanes(entries) + (amount & inLanes));
        };
        add(-4, outcome.addMinus4);
        add(-3, outcome.addMinus3);
        add(3, outcome.addPlus3);
        add(4, outcome.addPlus4);

        StoreLanes(at - 2 * kLaneCount, state.pending0 + outcome.extra);
        StoreLanes(at - kLaneCount, state.pending1 + outcome.x);
        state.pending0 = state.pending2 + outcome.y;
        state.pending1 = outcome.z;
        state.pending2 = outcome.v;
        state.carryTop = outcome.carryTop;
        state.carryBottom = outcome.carryBottom;
        state.history = outcome.history;
        state.activity = ShiftRightUnsigned(state.activity, 1) |
                         (~empty & static_cast<int32_t>(Engine::kRegisterStart));
        Lanes dots = outcome.dots;
        for (uint32_t alone = AnyLane(stepsAlone) ? LaneMaskBits(stepsAlone) : 0; alone != 0;
             alone &= alone - 1) {
            const int ink = std::countr_zero(alone);
            uint32_t stepped = 0;
            if constexpr (kStepAloneOutOfLine) {
                stepped = StepAloneOutOfLine<kLayer>(state, step.state, at, cells, ink,
                                                     step.previous[ink]);
            } else {
                stepped = StepAlone<kLayer>(state, step.state, at, cells, ink, step.previous[ink]);
            }
            dots[ink] = static_cast<int32_t>(stepped);
        }
        laneDots_[kAt][cell] = dots;
    }

    // The layers of every ink over the stretch. Each cell's step waits on the one before in the
    // same layer, so the layers go side by side, each a cell behind the one before (whose dots
    // it reads): three chains of work that the processor can overlap.
    void ScreenLayersLanes(int32_t stretch, int32_t column) {
        std::array<LaneState, kLayers> states = laneStates_;
        for (int32_t cell = 0; cell < stretch + kLayers - 1; ++cell) {
            if (cell < stretch) StepLanes<1>(states[0], column, cell);
            if constexpr (kLayers == 3) {
                if (cell >= 1 && cell <= stretch) StepLanes<2>(states[1], column, cell - 1);
                if (cell >= 2) StepLanes<3>(states[2], column, cell - 2);
            }
        }
        laneStates_ = states;
    }

    // The scalar step of one lane, on its own entries of the rows, expanded in the lane step: a
    // call would take the address of the lanes' state and keep the whole cell in memory. The
    // widest-reaching step, with its far light spreads, is the exception: expanded, it had the
    // compiler keep the lanes' outcomes in memory, and the 2880 x 720 lanes ran at under three
    // quarters of their speed, so they call it.
    static constexpr bool kStepAloneOutOfLine = Engine::kReach > 16;

    template <int kLayer>
    [[gnu::noinline]] uint32_t StepAloneOutOfLine(LaneState& state, const LaneState& before,
                                                  int32_t* at, const CellLanes& cells, int lane,
                                                  int32_t previous) const {
        return StepAlone<kLayer>(state, before, at, cells, lane, previous);
    }

    template <int kLayer>
    [[gnu::always_inline]] uint32_t StepAlone(LaneState& state, const LaneState& before,
                                              int32_t* at, const CellLanes& cells, int lane,
                                              int32_t previous) const {
        LayerState layer = before.Lane(lane);
        const uint32_t dots = Engine::template Step<kLayer>(
            layer, at + lane, LaneAmounts(cells, kLayer - 1, lane),
            LaneDraw(cells, kLayer - 1, lane), thresholds_, static_cast<uint32_t>(previous));
        state.SetLane(lane, layer);
        return dots;
    }

    void ScreenInks(int32_t stretch, int32_t column) {
        if constexpr (kLanes) {
            ScreenLayersLanes(stretch, column);
            PutCodeLanes(stretch);
        } else {
            ScreenLayer<1>(stretch, column, dots_);
            if constexpr (kLayers == 3) {
                ScreenLayer<2>(stretch, column, dots_);
                ScreenLayer<3>(stretch, column, dots_);
            }
            for (int ink = 0; ink < kInkCount; ++ink) PutCodes(ink, stretch, dots_[ink]);
        }
    }

    // A cell's codes on each line, column t first: a then b on line 0, c then d on line 1.
    struct CellCodes {
        uint32_t top;
        uint32_t bottom;
    };

    // The codes of a cell's pixels by the two bits of each: the high one for a dot of layer 1 or
    // 2 (codes 3 and 2), the low one for a dot of layer 1 or one of layer 3 alone (codes 3 and 1).
    // Entry high << 4 | low holds line 0's codes in its top half and line 1's in its bottom half.
    static constexpr std::array<uint8_t, 256> kCellCodes = [] {
        std::array<uint8_t, 256> codes{};
        for (uint32_t high = 0; high < 16; ++high) {
            for (uint32_t low = 0; low < 16; ++low) {
                const auto code = [&](uint32_t pixel) {
                    return (high / pixel & 1) << 1 | (low / pixel & 1);
                };
                const uint32_t top = code(kDotA) << kBitsPerPixel | code(kDotB);
                const uint32_t bottom = code(kDotC) << kBitsPerPixel | code(kDotD);
                codes[high << 4 | low] = static_cast<uint8_t>(top << 4 | bottom);
            }
        }
        return codes;
    }();

    static CellCodes Codes(const std::array<std::array<uint32_t, kChunkCells>, kLayers>& dots,
                           int32_t cell) {
        uint32_t high = 0;
        uint32_t low = dots[0][cell];
        if constexpr (!kBilevel) {
            high = dots[0][cell] | dots[1][cell];
            low |= dots[2][cell] & ~dots[1][cell];
        }
        const uint32_t codes = kCellCodes[high << 4 | low];
        return {.top = codes >> 4, .bottom = codes & 15};
    }

    // Puts the codes of a stretch's cells into `words` (one row's pair of words, or every row's
    // side by side) from the pixel and word position where the last stretch left off, and hands
    // each word that fills to `store` with its byte position in the rows.
    template <typename Word, typename CodesOf, typename Store>
    [[gnu::always_inline]] void FillWords(std::array<Word, 2>& words, int32_t stretch,
                                          CodesOf codesOf, Store store) {
        uint32_t pixelInWord = pixelInWord_;
        int32_t writePosition = writePosition_;
        // The codes of `pixels` pixels on each line, the first in the top bits.
        const auto put = [&](Word top, Word bottom, uint32_t pixels) {
            const uint32_t shift = 32 - kBitsPerPixel * (pixelInWord + pixels);
            words[0] |= top << shift;
            words[1] |= bottom << shift;
            pixelInWord += pixels;
            if (pixelInWord == kWordPixels) {
                store(words, writePosition);
                writePosition += 4;
                words = {};
                pixelInWord = 0;
            }
        };
        for (int32_t cell = 0; cell < stretch; ++cell) {
            const auto codes = codesOf(cell);
            if (pixelInWord + 2 <= kWordPixels) {
                put(codes.top, codes.bottom, 2);
            } else {  // the word ends between the cell's columns
                constexpr uint32_t kCode = (1U << kBitsPerPixel) - 1;
                put(codes.top >> kBitsPerPixel, codes.bottom >> kBitsPerPixel, 1);
                put(codes.top & kCode, codes.bottom & kCode, 1);
            }
        }
        chunkPixelInWord_ = pixelInWord;
        chunkWritePosition_ = writePosition;
    }

    void PutCodes(int ink, int32_t stretch,
                  const std::array<std::array<uint32_t, kChunkCells>, kLayers>& dots) {
        FillWords(
            words_[ink], stretch, [&](int32_t cell) { return Codes(dots, cell); },
            [&](const std::array<uint32_t, 2>& /*words*/, int32_t position) {
                StoreWord(ink, 0, position, 4);
                StoreWord(ink, 1, position, 4);
            });
    }

    // The codes of every ink at once, one lane an ink: each pixel's code from the bits of its
    // dots, as kCellCodes has them, and the words of all rows filled side by side (every row is
    // at the same pixel of its word).
    struct CellCodeLanes {
        LaneBits top;
        LaneBits bottom;
    };

    CellCodeLanes CodeLanes(int32_t cell) const {
        LaneBits high{};
        auto low = std::bit_cast<LaneBits>(laneDots_[0][cell]);
        if constexpr (!kBilevel) {
            const auto second = std::bit_cast<LaneBits>(laneDots_[1][cell]);
            high = low | second;
            low |= std::bit_cast<LaneBits>(laneDots_[2][cell]) & ~second;
        }
        const auto code = [&](uint32_t pixel) {
            const int bit = std::countr_zero(pixel);
            return ((high >> bit & 1) << 1) | (low >> bit & 1);
        };
        return {.top = code(kDotA) << kBitsPerPixel | code(kDotB),
                .bottom = code(kDotC) << kBitsPerPixel | code(kDotD)};
    }

    void PutCodeLanes(int32_t stretch) {
        std::array<LaneBits, 2> words{};
        for (int ink = 0; ink < kInkCount; ++ink) {
            words[0][ink] = words_[ink][0];
            words[1][ink] = words_[ink][1];
        }
        FillWords(
            words, stretch, [&](int32_t cell) { return CodeLanes(cell); },
            [&](const std::array<LaneBits, 2>& full, int32_t position) {
                StoreWordLanes(full, position);
            });
        for (int ink = 0; ink < kInkCount; ++ink) words_[ink] = {words[0][ink], words[1][ink]};
    }

    // ---- output words ----------------------------------------------------------------------

    uint8_t* Row(int ink, int line) const {
        return pair_.outputLines[line] +
               static_cast<ptrdiff_t>(kInks[ink].outputRow) * pair_.rowStride;
    }

    // A word goes out first byte first, the first pixel in its top bits. Nothing is stored past
    // the row's stride: a row of a width that is no multiple of 8 must not run into the next.
    void StoreWord(int ink, int line, int32_t position, int32_t byteCount) const {
        const int32_t end = std::min(position + byteCount, pair_.rowStride);
        if (end <= position) return;
        uint8_t* row = Row(ink, line);
        for (int32_t at = position; at < end; ++at) {
            row[at] = static_cast<uint8_t>(words_[ink][line] >> (24 - 8 * (at - position)));
        }
    }

    // Every row's word at once, where the whole word fits in the row.
    void StoreWordLanes(const std::array<LaneBits, 2>& words, int32_t position) {
        if (position + 4 > pair_.rowStride) {
            for (int ink = 0; ink < kInkCount; ++ink) {
                words_[ink] = {words[0][ink], words[1][ink]};
                StoreWord(ink, 0, position, 4);
                StoreWord(ink, 1, position, 4);
            }
            return;
        }
        for (int line = 0; line < 2; ++line) {
            // First byte first: each lane's bytes reversed.
            using Bytes = uint8_t __attribute__((vector_size(32)));
            const Bytes bytes = __builtin_shufflevector(
                std::bit_cast<Bytes>(words[line]), std::bit_cast<Bytes>(words[line]), 3, 2, 1, 0, 7,
                6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 19, 18, 17, 16, 23, 22, 21, 20, 27, 26, 25,
                24, 31, 30, 29, 28);
            const auto ordered = std::bit_cast<LaneBits>(bytes);
            for (int ink = 0; ink < kInkCount; ++ink) {
                const uint32_t word = ordered[ink];
                std::memcpy(Row(ink, line) + position, &word, sizeof(word));
            }
        }
    }

    // The codes of the first firstPixel pixels stay as they are.
    void StartOutput() {
        const auto kept = static_cast<uint32_t>(pair_.firstPixel) * kBitsPerPixel;
        const uint32_t mask = kept == 0 ? 0 : ~uint32_t{0} << (32 - kept);
        const int32_t bytes = std::min(static_cast<int32_t>((kept + 7) / 8), pair_.rowStride);
        for (int ink = 0; ink < kInkCount && bytes > 0; ++ink) {
            for (int line = 0; line < 2; ++line) {
                const uint8_t* row = Row(ink, line);
                uint32_t word = 0;
                for (int32_t at = 0; at < bytes; ++at) word |= uint32_t{row[at]} << (24 - 8 * at);
                words_[ink][line] = word & mask;
            }
        }
        pixelInWord_ = static_cast<uint32_t>(pair_.firstPixel);
        writePosition_ = 0;
    }

    // What a layer's steps still hold for the next pair's last two columns goes into the rows.
    void Finish() {
        const int32_t column = pair_.startColumn + pair_.count;
        for (int layer = 0; layer < kLayers; ++layer) {
            int32_t* const at = rows_[layer] + kStride * column;
            for (int ink = 0; ink < kInkCount; ++ink) {
                const LayerState state =
                    kLanes ? laneStates_[layer].Lane(ink) : layers_[ink][layer];
                at[ink - 2 * kStride] = state.pending0;
                at[ink - kStride] = state.pending1;
            }
        }
        for (int ink = 0; ink < kInkCount; ++ink) {
            if (pixelInWord_ != 0) {
                const auto bytes = static_cast<int32_t>((pixelInWord_ * kBitsPerPixel + 7) / 8);
                StoreWord(ink, 0, writePosition_, bytes);
                StoreWord(ink, 1, writePosition_, bytes);
            }
        }
    }

    HalftoneContext& context_;
    const BandRequest& pair_;
    std::array<Pixel, 2> lines_{};
    std::array<Pixel, 2> tags_{};
    bool halved_ = false;
    int32_t repeatCode_ = 0;
    // By channel value, its grid step: the level in the high byte and 255 less the lower node's
    // share in the low byte, so that adding an offset + 1 carries into the level exactly when the
    // share is at most the offset.
    std::array<uint16_t, 256> roundingSteps_{};
    const int16_t* thresholds_ = nullptr;
    std::array<const uint8_t*, 2> luts_{};
    std::array<uint32_t, 2> nodeBytes_{};
    std::array<bool, 2> wholeWords_{};  // a node's bytes may be read as one word
    // By dot-size table index, the three layers' amounts.
    std::array<std::array<int16_t, 4>, HalftoneContext::kDotSizeCount> layerSizes_{};

    // Random draws and the cell-to-cell memory of the first pass.
    uint32_t randomPool_ = 0;
    int32_t offset_ = 0;
    uint32_t bitSource_ = 0;
    bool previousFlat_ = false;
    std::array<int32_t, 4> previousFlatPixel_{-9, -9, -21, -9};
    InkAmounts previousAmounts_{};

    std::array<CellLanes, kChunkCells> chunk_{};
    LayerDots dots_{};
    // Each layer's entry of ink 0 at column 0 of the context's error rows.
    std::array<int32_t*, kLayers> rows_{};
    // The layers' state: one ink after another, or in lanes; and the lanes' dots.
    std::array<std::array<LayerState, kLayers>, kInkCount> layers_{};
    std::array<LaneState, kLayers> laneStates_{};
    std::array<std::array<Lanes, kChunkCells>, kLayers> laneDots_{};

    // One word being filled for each ink row of both lines.
    std::array<std::array<uint32_t, 2>, kInkCount> words_{};
    uint32_t pixelInWord_ = 0;
    int32_t writePosition_ = 0;
    uint32_t chunkPixelInWord_ = 0;
    int32_t chunkWritePosition_ = 0;
};

}  // namespace quilset::cells
