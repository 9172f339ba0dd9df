// Small colour states, parameters and block chains for the halftoning's tests. The blocks come
// from the sample printer's writers.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "common/halftone_params.h"
#include "common/separation_state.h"
#include "halftone/halftone.h"
#include "printer_data/halftone_blocks.h"
#include "printer_data/sample_blocks.h"

namespace quilset::test {

using printer_data::Bytes;

// The sample printer's numbers: the block number list that a chain starts from, and the dot
// table that the states name.
constexpr int32_t kFirstBlock = printer_data::kColorHalftoneList;
constexpr int32_t kDotTable = printer_data::kGrayDotTable;

// A state and the tables it points into; neither moves.
struct OwnedState {
    OwnedState() = default;
    OwnedState(const OwnedState&) = delete;
    OwnedState& operator=(const OwnedState&) = delete;

    // Points the state at its own table, and at the blocks of the sample chain.
    void PointAtTables();

    std::vector<uint8_t> lut;
    std::vector<uint16_t> fineValues;
    SeparationState state;
};

// Rising nodes from 0 to 255, evenly spread.
std::vector<uint8_t> EvenNodes(int32_t count);

// Gray: the key ramp along the first axis, the key ink in channel 5; `outputCurve` falls from
// 255 at tone 0 to 0 at tone 255.
std::unique_ptr<OwnedState> GrayState(int32_t classValue = 250, int32_t darkPercent = 100);

// Four inputs, eight channels, `nodes` nodes an axis; channel k is filled by `amount`.
template <typename Amount>
std::unique_ptr<OwnedState> ColorState(int32_t nodes, Amount amount) {
    auto owned = std::make_unique<OwnedState>();
    SeparationState& s = owned->state;
    s.inkCount = 8;
    const std::vector<uint8_t> list = EvenNodes(nodes);
    for (int32_t axis = 0; axis < 4; ++axis) {
        s.gridCounts[axis] = nodes;
        std::copy(list.begin(), list.end(), s.nodeLists[axis].begin());
    }
    owned->lut.resize(size_t(nodes) * nodes * nodes * nodes * 8);
    size_t at = 0;
    for (int32_t a = 0; a < nodes; ++a)
        for (int32_t b = 0; b < nodes; ++b)
            for (int32_t c = 0; c < nodes; ++c)
                for (int32_t d = 0; d < nodes; ++d)
                    for (int32_t k = 0; k < 8; ++k)
                        owned->lut[at++] = static_cast<uint8_t>(
                            amount(k, std::array<int32_t, 4>{list[a], list[b], list[c], list[d]}));
    owned->PointAtTables();
    return owned;
}

// Three inputs and four inks on two nodes an axis: ink k is channel k for k < 3, and ink 3 the
// mean of the three. Linear, so any regrid reproduces it.
std::unique_ptr<OwnedState> ThreeChannelState();

HalftoneParams GrayParams(int32_t hRes, int32_t vRes, int32_t bits, int32_t width);
HalftoneParams ColorParams(int32_t hRes, int32_t vRes, int32_t bits, int32_t width);
HalftoneParams ThreeChannelParams(int32_t width);

// The blocks of a set-up chain by number: the list is numbered firstHalftoneBlock.
struct BlockChain {
    std::map<int32_t, Bytes> blocks;

    // The sample printer's list, node block, matrix and a dot table of `dotEntries` entries.
    static BlockChain Sample(int32_t firstBlock, int32_t dotEntries);
};

struct SetupResult {
    EngineStatus status = EngineStatus::kOk;
    std::unique_ptr<HalftoneContext> context;
    std::vector<int32_t> visited;  // block numbers, in order
};

// A context of one state before any set-up step, or null where the create fails. `firstBlock`
// gets the number of the block that the set-up starts from.
std::unique_ptr<HalftoneContext> CreatedContext(const HalftoneParams& params,
                                                const SeparationState& state, int32_t& firstBlock);

// Creates a context and runs its chain to the end, or to the first failure.
SetupResult RunSetup(const HalftoneParams& params, const SeparationState& a,
                     const BlockChain& chain, const SeparationState* b = nullptr);

// A band of `lines` lines of `width` pixels of `pixelBytes` each, and the output rows.
struct Band {
    Band(int32_t width, int32_t pixelBytes, int32_t rows, int32_t bits, int32_t lines = 2);

    std::array<std::vector<uint8_t>, 2> input;
    std::array<std::vector<uint8_t>, 2> tags;
    std::array<std::vector<uint8_t>, 2> output;
    int32_t rowStride;
    std::array<const uint8_t*, 4> inputPointers{};
    std::array<uint8_t*, 2> outputPointers{};
    BandRequest request;

    void Fill(std::span<const uint8_t> pixel);
    // The code of pixel x in ink row `row` of line `line`.
    uint32_t Code(int32_t line, int32_t row, int32_t x, int32_t bits) const;
};

// The 64-bit FNV-1a hash of the bytes, by which tests pin an engine's output.
uint64_t Fnv1a(std::span<const uint8_t> bytes);

}  // namespace quilset::test
