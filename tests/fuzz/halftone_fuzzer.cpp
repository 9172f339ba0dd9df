// The halftone set-up's data blocks. The first byte of an input chooses the job kind, the second
// which block of the sample chain the rest replaces; a set-up that succeeds then screens a band.
// A first byte of 7 (modulo 8) reads the rest as a colour job's dot table.

#include <array>

#include "fuzz/fuzz_target.h"
#include "halftone/halftone.h"
#include "halftone/halftone_fixture.h"
#include "halftone/tone_tables.h"

namespace quilset::fuzz {
namespace {

using namespace test;

constexpr int32_t kWidth = 24;

struct Kind {
    HalftoneParams params;
    int32_t dotEntries;
    int32_t pixelBytes;
    int32_t rows;
};

// The colour kinds would regrid a whole table at every input: their dot table, the one block
// they read that the others do not, is read on its own.
const std::array<Kind, 7>& Kinds() {
    static const std::array<Kind, 7> kinds{{
        {GrayParams(720, 720, 2, kWidth), 256, 1, 1},
        {GrayParams(2880, 720, 2, kWidth), 256, 1, 1},
        {GrayParams(1440, 720, 1, kWidth), 256, 1, 1},
        {GrayParams(720, 360, 1, kWidth), 256, 1, 1},
        {ThreeChannelParams(kWidth), 256, 4, 4},
        {ThreeChannelParams(kWidth), 256, 4, 4},
        {GrayParams(360, 720, 2, kWidth), 256, 1, 1},
    }};
    return kinds;
}

std::unique_ptr<OwnedState> StateFor(const Kind& kind) {
    if (kind.params.halftoneType == HalftoneType::kGray) return GrayState();
    return ThreeChannelState();
}

// The blocks of a chain in the order the set-up reads them.
std::array<int32_t, 4> ChainNumbers() {
    return {kFirstBlock, printer_data::kHalftoneNodeBlock, printer_data::kDitherMatrixBlock,
            kDotTable};
}

}  // namespace

void Run(ByteSpan input) {
    if (input.size() < 2) return;
    if (input[0] % 8 == 7) {
        std::array<DotSize, 512> table{};
        static_cast<void>(BuildDotSizeTables(input.subspan(2), table, input[1] % 2 == 0));
        return;
    }
    const Kind& kind = Kinds()[input[0] % 8];
    const int32_t replaced = ChainNumbers()[input[1] % 4];
    const auto state = StateFor(kind);
    BlockChain chain = BlockChain::Sample(kFirstBlock, kind.dotEntries);
    chain.blocks[replaced] = Bytes(input.begin() + 2, input.end());
    const SetupResult result = RunSetup(kind.params, state->state, chain);
    if (result.status != EngineStatus::kOk) return;
    Band band(kWidth, kind.pixelBytes, kind.rows, kind.params.bitsPerPixel);
    for (int32_t line = 0; line < 4; line += 2) {
        band.request.lineNumber = line;
        static_cast<void>(HalftoneBand(*result.context, band.request));
    }
}

std::vector<test::Bytes> Seeds() {
    std::vector<test::Bytes> seeds;
    for (size_t k = 0; k < Kinds().size(); ++k) {
        const BlockChain chain = BlockChain::Sample(kFirstBlock, Kinds()[k].dotEntries);
        for (size_t step = 0; step < 4; ++step) {
            test::Bytes seed{static_cast<uint8_t>(k), static_cast<uint8_t>(step)};
            const test::Bytes& block = chain.blocks.at(ChainNumbers()[step]);
            seed.insert(seed.end(), block.begin(), block.end());
            seeds.push_back(std::move(seed));
        }
    }
    test::Bytes dotSizes{7, 0};
    const Bytes table = printer_data::TripletTableBlock(printer_data::SampleDotSplits(512));
    dotSizes.insert(dotSizes.end(), table.begin(), table.end());
    seeds.push_back(std::move(dotSizes));
    return seeds;
}

}  // namespace quilset::fuzz
