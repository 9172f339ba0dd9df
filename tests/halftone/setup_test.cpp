/*
 * Covers the two stages that make a halftone context ready to screen: creation, which checks the
 * parameters, picks the mode and locates the dot table, and the steps that follow. Each step
 * receives one data block, fills part of the context and names the block to load next, in the
 * order list, grid nodes, dither matrix and, for modes with three dot sizes, dot table. Most tests
 * damage or swap one block in an otherwise good chain, and then check the status and how many
 * blocks were visited. Others stop after the first step and look at the buffers it made.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "halftone/halftone.h"
#include "halftone/halftone_fixture.h"
#include "halftone/regrid.h"
#include "printer_data/byte_writer.h"

namespace quilset {
namespace {

using namespace test;
using printer_data::BlockNumberListBlock;
using printer_data::DitherMatrixBlock;
using printer_data::DotTableLocator;
using printer_data::kDitherMatrixBlock;
using printer_data::kHalftoneNodeBlock;
using printer_data::SampleHalftoneList;

// Creates with a single state and checks that a refusal leaves no context behind. The context is
// destroyed on return unless the caller passes `made`, which becomes null on failure.
EngineStatus Create(const HalftoneParams* params, const SeparationState* a, int32_t flag = 0,
                    std::unique_ptr<HalftoneContext>* made = nullptr) {
    std::unique_ptr<HalftoneContext> context;
    const HalftoneStates states{a, nullptr};
    int32_t first = 0;
    const EngineStatus status = CreateHalftoneContext(params, &states, flag, first, context);
    if (status != EngineStatus::kOk) {
        EXPECT_EQ(context, nullptr);
    }
    if (made) *made = std::move(context);
    return status;
}

TEST(CreateHalftoneContext, RefusesParametersInTheirOrder) {
    const auto gray = GrayState();
    auto sevenInks = GrayState();
    sevenInks->state.inkCount = 7;
    struct Case {
        const char* what;
        HalftoneParams params;
        const SeparationState* state;
        int32_t flag;
        EngineStatus status;
    };
    HalftoneParams noFormat = ColorParams(720, 720, 2, 64);
    noFormat.pixelFormat = PixelFormat::kGray;
    HalftoneParams badVersion = GrayParams(720, 720, 2, 64);
    badVersion.version = 2;
    HalftoneParams badType = GrayParams(720, 720, 2, 64);
    badType.halftoneType = static_cast<HalftoneType>(3);
    HalftoneParams halvedPlain = GrayParams(720, 720, 2, 64);
    halvedPlain.repeatCode = HalftoneParams::kHalved;
    halvedPlain.extension = 0;
    HalftoneParams negativeWidth = GrayParams(720, 720, 2, -2);
    HalftoneParams halvedVariant2 = halvedPlain;
    halvedVariant2.extension = HalftoneParams::kExtended;
    halvedVariant2.variant = 2;
    // The first case breaks three rules at once, and kOutputMissing shows that the flag is looked
    // at before the state and the version. The later cases break one rule at a time to tell the
    // statuses apart: parameters that contradict each other are kBadParameters, while a halved job
    // without the extension or with variant 2 is kUnsupported.
    const Case cases[] = {
        {"flag first", badVersion, nullptr, 1, EngineStatus::kOutputMissing},
        {"no state", GrayParams(720, 720, 2, 64), nullptr, 0, EngineStatus::kInputMissing},
        {"version", badVersion, &gray->state, 0, EngineStatus::kBadParameters},
        {"type", badType, &gray->state, 0, EngineStatus::kBadParameters},
        {"cells need 8 inks", ColorParams(720, 720, 2, 64), &sevenInks->state, 0,
         EngineStatus::kBadParameters},
        {"format and type disagree", noFormat, &gray->state, 0, EngineStatus::kBadParameters},
        {"negative width", negativeWidth, &gray->state, 0, EngineStatus::kBadParameters},
        {"halved without extension", halvedPlain, &gray->state, 0, EngineStatus::kUnsupported},
        {"halved variant 2", halvedVariant2, &gray->state, 0, EngineStatus::kUnsupported},
    };
    for (const Case& c : cases) EXPECT_EQ(Create(&c.params, c.state, c.flag), c.status) << c.what;
    EXPECT_EQ(Create(nullptr, &gray->state), EngineStatus::kBadParameters);
    // The state refused above for the cell engines passes here: the eight-ink rule does not hold
    // for the three-input mode.
    HalftoneParams threeChannel = ThreeChannelParams(64);
    EXPECT_EQ(Create(&threeChannel, &sevenInks->state), EngineStatus::kOk);
}

TEST(CreateHalftoneContext, ChoosesTheModeAndKeepsOneMoreColumn) {
    const auto gray = GrayState();
    const auto color = ColorState(2, [](int32_t, auto) { return 0; });
    HalftoneParams halved = GrayParams(720, 720, 2, 64);
    halved.repeatCode = HalftoneParams::kHalved;
    halved.variant = 1;
    // The variant counts only together with halving, so 5 is accepted in a plain job and leaves
    // the mode at kGray.
    HalftoneParams variantIgnored = GrayParams(720, 720, 2, 64);
    variantIgnored.variant = 5;
    const std::tuple<HalftoneParams, const SeparationState*, HalftoneMode> cases[] = {
        {GrayParams(720, 720, 2, 64), &gray->state, HalftoneMode::kGray},
        {halved, &gray->state, HalftoneMode::kGrayHalved},
        {variantIgnored, &gray->state, HalftoneMode::kGray},
        {GrayParams(720, 720, 1, 64), &gray->state, HalftoneMode::kGrayBilevel},
        {ColorParams(720, 720, 2, 64), &color->state, HalftoneMode::kColor},
        {ColorParams(720, 720, 1, 64), &color->state, HalftoneMode::kColorBilevel},
        {ThreeChannelParams(64), &gray->state, HalftoneMode::kThreeChannel},
    };
    for (const auto& [params, state, mode] : cases) {
        std::unique_ptr<HalftoneContext> context;
        ASSERT_EQ(Create(&params, state, 0, &context), EngineStatus::kOk);
        EXPECT_EQ(context->halftoneMode, mode);
        // One column more than the 64 asked for, which is what lets a band start at column 1 and
        // still be 64 pixels wide.
        EXPECT_EQ(context->Width(), 65);
        EXPECT_EQ(context->planeReplication, 1);
        EXPECT_EQ(context->stateCount, 1);
        EXPECT_EQ(DestroyHalftoneContext(context), EngineStatus::kOk);
        // Destroying also resets the caller's pointer.
        EXPECT_EQ(context, nullptr);
    }
}

TEST(LocateDotTableBlock, ReadsTheLocatorOnlyWithoutABlockOfItsOwn) {
    auto owned = GrayState();
    SeparationState& state = owned->state;
    // The first number, 2010, serves colour jobs and the second, 2210, gray ones. The copies below
    // spoil the two bytes at offset 4, spoil the mark at offset 9, or stop after 18 bytes, before
    // the gray number is complete.
    const Bytes locator = DotTableLocator(2010, 2210);
    Bytes refused = locator;
    refused[4] = 0xfe;
    refused[5] = 0xff;
    Bytes noSignature = locator;
    noSignature[9] = 0;
    const Bytes shortLocator(locator.begin(), locator.begin() + 18);
    struct Case {
        int32_t own;
        Bytes bytes;
        HalftoneType type;
        EngineStatus status;
        int32_t block;
    };
    // A positive block number in the state wins and the locator is not consulted; 0 and -1 both
    // mean that the state has none. With no number and an empty locator, creation still succeeds
    // and records kNoBlock, so a mode that needs the table fails later, during set-up.
    const Case cases[] = {
        {2300, locator, HalftoneType::kGray, EngineStatus::kOk, 2300},
        {0, {}, HalftoneType::kGray, EngineStatus::kOk, kNoBlock},
        {-1, locator, HalftoneType::kGray, EngineStatus::kOk, 2210},
        {0, locator, HalftoneType::kCells, EngineStatus::kOk, 2010},
        {0, refused, HalftoneType::kGray, EngineStatus::kBadBlock, 0},
        {0, noSignature, HalftoneType::kGray, EngineStatus::kBadBlock, 0},
        {0, shortLocator, HalftoneType::kGray, EngineStatus::kBadBlock, 0},
        // Without the gray job's number, a colour job still finds its own.
        {0, shortLocator, HalftoneType::kCells, EngineStatus::kOk, 2010},
    };
    for (const Case& c : cases) {
        state.dotTableBlock = c.own;
        state.locatorBlock = c.bytes;
        const HalftoneParams params = GrayParams(720, 720, 2, 16);
        std::unique_ptr<HalftoneContext> context;
        HalftoneParams typed = params;
        if (c.type != HalftoneType::kGray) typed = ColorParams(720, 720, 2, 16);
        // Colour jobs need eight inks to be accepted; the count goes back to 6 at the end of the
        // pass because the cases share one state.
        if (c.type != HalftoneType::kGray) state.inkCount = 8;
        EXPECT_EQ(Create(&typed, &state, 0, &context), c.status) << c.own;
        if (c.status == EngineStatus::kOk) {
            EXPECT_EQ(context->dotTableBlock, c.block);
        }
        state.inkCount = 6;
    }
}

// The whole chain of every mode, from the sample printer's blocks.
TEST(StepHalftoneSetup, RunsEveryModesChainAndRefusesAStepBeyondIt) {
    const auto gray = GrayState();
    const auto color = ColorState(3, [](int32_t k, auto in) { return (in[0] + in[k % 4]) / 2; });
    const auto three = ThreeChannelState();
    struct Case {
        HalftoneParams params;
        const SeparationState* state;
        int32_t dotEntries;
        std::vector<int32_t> visited;
    };
    // The block numbers in the order the chain asks for them. One-bit modes stop after the matrix,
    // since a single dot size needs no dot table. The colour cases are given 512 dot entries, the
    // others 256.
    const std::vector<int32_t> threeSteps{kFirstBlock, kHalftoneNodeBlock, kDitherMatrixBlock};
    std::vector<int32_t> fourSteps = threeSteps;
    fourSteps.push_back(kDotTable);
    const Case cases[] = {
        {GrayParams(720, 720, 2, 40), &gray->state, 256, fourSteps},
        {GrayParams(1440, 720, 1, 40), &gray->state, 256, threeSteps},
        {ColorParams(720, 360, 2, 40), &color->state, 512, fourSteps},
        {ColorParams(720, 720, 1, 40), &color->state, 512, threeSteps},
        {ThreeChannelParams(40), &three->state, 256, fourSteps},
    };
    for (const Case& c : cases) {
        SetupResult result =
            RunSetup(c.params, *c.state, BlockChain::Sample(kFirstBlock, c.dotEntries));
        ASSERT_EQ(result.status, EngineStatus::kOk) << int(c.params.halftoneType);
        EXPECT_EQ(result.visited, c.visited);
        EXPECT_EQ(result.context->matrixCells, 64 * 64);
        int32_t next = 0;
        // The chain is complete, so a further step has no place to go and is refused, whatever it
        // is given.
        EXPECT_EQ(StepHalftoneSetup(*result.context, {}, next), EngineStatus::kBadBlock);
    }
}

TEST(StepHalftoneSetup, ReadsTheBlockNumberList) {
    const auto gray = GrayState();
    // A new context for each list keeps its step the first one; the block number that creation
    // returns is not needed here.
    const auto stepOne = [&](const Bytes& list, int32_t& next) {
        int32_t first = 0;
        const auto context = CreatedContext(GrayParams(720, 720, 2, 16), gray->state, first);
        return StepHalftoneSetup(*context, list, next);
    };
    std::vector<int32_t> fourteen(14, 7);
    // Fourteen numbers are the most a list may hold. The first of them becomes the next block,
    // hence 7 below.
    std::vector<int32_t> fifteen(15, 7);
    int32_t next = 0;
    EXPECT_EQ(stepOne(BlockNumberListBlock(fourteen), next), EngineStatus::kOk);
    EXPECT_EQ(next, 7);
    EXPECT_EQ(stepOne(BlockNumberListBlock(fifteen), next), EngineStatus::kBadBlock);
    // A list that ends before naming any block leaves the mode without its tables.
    EXPECT_EQ(stepOne(BlockNumberListBlock({}), next), EngineStatus::kBadBlock);
    // Numbers take two bytes each, so the third byte is half of a second number.
    const Bytes cut = {7, 0, 8};
    EXPECT_EQ(stepOne(cut, next), EngineStatus::kBadBlock);
}

TEST(StepHalftoneSetup, ChoosesTheMatrixByResolution) {
    const auto gray = GrayState();
    const std::tuple<int32_t, int32_t, int32_t> cases[] = {
        {1440, 720, 3}, {2880, 720, 3}, {720, 720, 1}, {360, 720, 4}, {720, 360, 2}};
    for (const auto& [h, v, entry] : cases) {
        BlockChain chain = BlockChain::Sample(kFirstBlock, 256);
        // Entry 0 names the node block and entries 1 to 4 the matrices, numbered so that the block
        // visited tells which entry was chosen: 720x720 picks entry 1, block 11, and 360x720 picks
        // entry 4, block 14. The status is not checked, because the run stops at that third block.
        std::vector<int32_t> list = {kHalftoneNodeBlock, 11, 12, 13, 14};
        chain.blocks[kFirstBlock] = BlockNumberListBlock(list);
        const SetupResult result = RunSetup(GrayParams(h, v, 2, 16), gray->state, chain);
        ASSERT_EQ(result.visited.size(), 3u);
        EXPECT_EQ(result.visited[2], 10 + entry) << h << "x" << v;
    }
    BlockChain chain = BlockChain::Sample(kFirstBlock, 256);
    // With the node block alone in the list, the entry for this resolution does not exist.
    chain.blocks[kFirstBlock] = BlockNumberListBlock(std::vector<int32_t>{kHalftoneNodeBlock});
    EXPECT_EQ(RunSetup(GrayParams(720, 720, 2, 16), gray->state, chain).status,
              EngineStatus::kBadBlock);
}

TEST(StepHalftoneSetup, RefusesDamagedMatrices) {
    const auto gray = GrayState();
    const std::vector<uint16_t> cells(12 * 4, 1);
    // A good 4 x 4 matrix from the first 16 cells. Two of the cases are cut from it, and it is run
    // whole at the end, which shows that the damage and not the small size causes the refusals.
    const Bytes matrix = DitherMatrixBlock(4, 4, std::span(cells).first(16));
    const Bytes cases[] = {
        DitherMatrixBlock(12, 4, cells),            // width not a power of 2
        DitherMatrixBlock(0, 4, {}),                // no cells
        Bytes(matrix.begin(), matrix.end() - 1),    // cut short
        Bytes(matrix.begin(), matrix.begin() + 3),  // no header
    };
    for (const Bytes& block : cases) {
        BlockChain chain = BlockChain::Sample(kFirstBlock, 256);
        chain.blocks[kDitherMatrixBlock] = block;
        EXPECT_EQ(RunSetup(GrayParams(720, 720, 2, 16), gray->state, chain).status,
                  EngineStatus::kBadBlock);
    }
    BlockChain chain = BlockChain::Sample(kFirstBlock, 256);
    chain.blocks[kDitherMatrixBlock] = matrix;
    const SetupResult result = RunSetup(GrayParams(720, 720, 2, 16), gray->state, chain);
    ASSERT_EQ(result.status, EngineStatus::kOk);
    EXPECT_EQ(result.context->matrixWidth, 4);
    EXPECT_EQ(result.context->DitherMatrix().size(), 16u);
    // The level counts have 256 entries even though the matrix has only 16 cells.
    EXPECT_EQ(result.context->LevelCounts().size(), 256u);
}

TEST(StepHalftoneSetup, AThreeSizeModeWithoutDotTableFails) {
    auto gray = GrayState();
    gray->state.dotTableBlock = 0;
    auto color = ColorState(2, [](int32_t, auto) { return 0; });
    color->state.dotTableBlock = 0;
    // One chain serves the three runs, and it does contain a dot table. What the states lack is
    // its number, so the table is not reached.
    const BlockChain chain = BlockChain::Sample(kFirstBlock, 256);
    EXPECT_EQ(RunSetup(GrayParams(720, 720, 2, 16), gray->state, chain).status,
              EngineStatus::kBadBlock);
    EXPECT_EQ(RunSetup(ColorParams(720, 720, 2, 16), color->state, chain).status,
              EngineStatus::kBadBlock);
    // One dot size needs none.
    EXPECT_EQ(RunSetup(GrayParams(720, 720, 1, 16), gray->state, chain).status, EngineStatus::kOk);
}

// The three-input mode names its dot table at its third step, through a locator of its own form.
TEST(StepHalftoneSetup, ThreeChannelModeReadsItsOwnLocator) {
    auto three = ThreeChannelState();
    SeparationState& state = three->state;
    // The short form of the locator in little-endian order: four bytes of lead, two of form, two
    // of block number. With 4, 1 and 2410 the bytes are 04 00 00 00 01 00 6a 09.
    const auto formOne = [](int32_t lead, int32_t form, int32_t block) {
        printer_data::ByteWriter bytes;
        bytes.Le32(lead).Le16(form).Le16(block);
        return bytes.Take();
    };
    Bytes noSignature = DotTableLocator(2410, 2510);
    noSignature[8] = 0;
    struct Case {
        const char* what;
        int32_t own;
        Bytes locator;
        EngineStatus status;
        int32_t block;
    };
    // As with the other modes, a number in the state goes before the locator. 50000 tells an
    // unsigned reading from a signed one, which would give -15536. Form 2 holds two numbers and
    // this mode takes the first. Unlike creation in the gray modes, having no table at all is an
    // error here.
    const Case cases[] = {
        {"own block first", 2300, formOne(4, 1, 2410), EngineStatus::kOk, 2300},
        {"form 1, unsigned", 0, formOne(4, 1, 50000), EngineStatus::kOk, 50000},
        {"form 2", 0, DotTableLocator(2410, 2510), EngineStatus::kOk, 2410},
        {"form 2 without its mark", 0, noSignature, EngineStatus::kBadBlock, 0},
        {"lead below 4", 0, formOne(3, 1, 2410), EngineStatus::kBadBlock, 0},
        {"unknown form", 0, formOne(4, 3, 2410), EngineStatus::kBadBlock, 0},
        {"no locator", 0, {}, EngineStatus::kBadBlock, 0},
        // Naming no dot table would leave every ink blank.
        {"names none", 0, DotTableLocator(-1, 2510), EngineStatus::kBadBlock, 0},
    };
    for (const Case& c : cases) {
        state.dotTableBlock = c.own;
        state.locatorBlock = c.locator;
        BlockChain chain = BlockChain::Sample(kFirstBlock, 256);
        // Puts a copy of the sample dot table under the number the case expects, so that a correct
        // reading lets the chain finish. In the failing cases the copy lands on block 0 and is not
        // asked for.
        chain.blocks[c.block] = chain.blocks[kDotTable];
        const SetupResult result = RunSetup(ThreeChannelParams(16), state, chain);
        EXPECT_EQ(result.status, c.status) << c.what;
        if (c.status == EngineStatus::kOk) {
            ASSERT_EQ(result.visited.size(), 4u) << c.what;
            EXPECT_EQ(result.visited[3], c.block) << c.what;
        } else {
            // List, nodes and matrix were visited, and the refusal comes while the matrix step
            // looks for the fourth block.
            EXPECT_EQ(result.visited.size(), 3u) << c.what;
        }
    }
}

TEST(StepHalftoneSetup, ReplicatesPlanesThatTheEnginesCannotRepeat) {
    const auto gray = GrayState();
    const auto color = ColorState(2, [](int32_t, auto) { return 0; });
    struct Case {
        HalftoneParams params;
        const SeparationState* state;
        int32_t repeatCode;
        EngineStatus status;
        int32_t replication;
        int32_t rewritten;
    };
    const auto with = [](HalftoneParams p, int32_t repeat) {
        p.repeatCode = repeat;
        return p;
    };
    const HalftoneParams rows = GrayParams(720, 720, 2, 16);
    const HalftoneParams cells = ColorParams(720, 720, 2, 16);
    // Copies times what the engine repeats itself equals the repeat asked for, code + 1. For rows,
    // code 3 means four times and becomes 2 copies with code 1, while five times becomes 5 copies
    // with code 0. The cell engines repeat four times themselves, so eight becomes 2 copies with
    // code 3. Three times is refused for them, and the code stays as it was.
    const Case cases[] = {
        {rows, &gray->state, 1, EngineStatus::kOk, 1, 1},
        {rows, &gray->state, 3, EngineStatus::kOk, 2, 1},
        {rows, &gray->state, 4, EngineStatus::kOk, 5, 0},
        {cells, &color->state, 3, EngineStatus::kOk, 1, 3},
        {cells, &color->state, 7, EngineStatus::kOk, 2, 3},
        {cells, &color->state, 2, EngineStatus::kUnsupported, 1, 2},
    };
    for (const Case& c : cases) {
        int32_t next = 0;
        const auto context = CreatedContext(with(c.params, c.repeatCode), *c.state, next);
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(StepHalftoneSetup(*context, SampleHalftoneList(), next), c.status)
            << c.repeatCode;
        EXPECT_EQ(context->planeReplication, c.replication);
        EXPECT_EQ(context->params.repeatCode, c.rewritten);
    }
}

// The row engines' three rows share one block while they fit one of 65535 bytes.
TEST(StepHalftoneSetup, ErrorRowsShareABlockWhileTheyFitOne) {
    const auto gray = GrayState();
    for (const int32_t width : {100, 6000}) {
        int32_t next = 0;
        const auto context = CreatedContext(GrayParams(720, 720, 2, width), gray->state, next);
        ASSERT_NE(context, nullptr);
        ASSERT_EQ(StepHalftoneSetup(*context, SampleHalftoneList(), next), EngineStatus::kOk);
        for (int32_t row = 0; row < 3; ++row) {
            // A row has the width, one extra column and 80 margin entries, four bytes each. For
            // width 100 that is 181 entries or 724 bytes, and three rows take 2172. For width 6000
            // one row takes 24324 bytes and three would take 72972, so each row owns its block;
            // when shared, row 0 alone is the owner.
            EXPECT_EQ(context->ErrorRow(row).size(), size_t(width + 1 + 80));
            EXPECT_EQ(bool(context->slots[kErrorRowSlot + row].owned), width == 6000 || row == 0);
        }
        // In the shared block row 1 starts right after the 181 entries of row 0. For the wide job
        // the comparison is with itself and holds trivially.
        EXPECT_EQ(context->ErrorRow(1).data(),
                  width == 100 ? context->ErrorRow(0).data() + 181 : context->ErrorRow(1).data());
    }
}

// The cell engines' rows come whole from the first step: eight zeroed entries a column, margins
// included, for each dot layer; the other row slots stay empty.
TEST(StepHalftoneSetup, CellErrorRowsAreMadeInterleavedByTheFirstStep) {
    const auto color = ColorState(2, [](int32_t, auto) { return 0; });
    for (const int32_t bits : {2, 1}) {
        for (const int32_t width : {100, 1000}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, " << width);
            int32_t next = 0;
            const auto context =
                CreatedContext(ColorParams(720, 720, bits, width), color->state, next);
            ASSERT_NE(context, nullptr);
            ASSERT_EQ(StepHalftoneSetup(*context, SampleHalftoneList(), next), EngineStatus::kOk);
            const int32_t layers = bits == 2 ? 3 : 1;
            const std::span<const int32_t> entries = context->slots[kErrorRowSlot].As<int32_t>();
            // Unlike the row engines' rows, the layers stay in one block even beyond 65535 bytes:
            // at two bits and width 1000 it holds 25944 entries, or 103776 bytes.
            EXPECT_EQ(entries.size(), size_t(layers) * 8 * (width + 1 + 80));
            EXPECT_TRUE(std::ranges::all_of(entries, [](int32_t e) { return e == 0; }));
            EXPECT_EQ(context->CellRows().Layers(), layers);
            // Layers follow one another; within a layer, columns start after a margin of 40 and
            // hold their eight inks side by side. At width 100 and two bits, ink 2 of layer 2 at
            // column 100 is entry 2896 + 1120 + 2 = 4018.
            EXPECT_EQ(&context->CellRows().At(2, layers - 1, width),
                      entries.data() + (layers - 1) * 8 * (width + 81) + 8 * (40 + width) + 2);
            for (int32_t slot = kErrorRowSlot + 1; slot < kDitherMatrixSlot; ++slot) {
                EXPECT_TRUE(context->slots[slot].bytes.empty()) << slot;
            }
            // Index `width` is the extra column, so the tag row and the blank line, at four bytes
            // a pixel, have to reach that far.
            EXPECT_EQ(context->tagRow[width], HalftoneContext::kFirstTableTag);
            EXPECT_EQ(context->blankLine[4 * width + 2], 255);
        }
    }
}

TEST(StepHalftoneSetup, WithOneStateBothStatesUseTheRegriddedTable) {
    const auto color = ColorState(3, [](int32_t k, auto in) { return in[k % 4]; });
    const SetupResult result =
        RunSetup(ColorParams(720, 720, 2, 16), color->state, BlockChain::Sample(kFirstBlock, 512));
    ASSERT_EQ(result.status, EngineStatus::kOk);
    const HalftoneContext& context = *result.context;
    // With a single state the second one views the first table, so code that picks either state
    // finds a valid table and LutB need not be built.
    EXPECT_EQ(context.stateB.lutData.data(), context.LutA().data());
    EXPECT_EQ(context.stateA.gridCounts[3], kFixedGridSize);
    EXPECT_EQ(context.LutA().size(), size_t(8) << 20);
    EXPECT_TRUE(context.LutB().empty());
    // Value 2 lies halfway between the first two grid nodes, 0 and 4; half of 255, rounded down,
    // is 127.
    const GridStep step2 = context.GridStepTable()[2];
    EXPECT_EQ(step2.level, 0);
    EXPECT_EQ(step2.weight, 127);

    const auto second = ColorState(3, [](int32_t, auto) { return 9; });
    const SetupResult two = RunSetup(ColorParams(720, 720, 2, 16), color->state,
                                     BlockChain::Sample(kFirstBlock, 512), &second->state);
    ASSERT_EQ(two.status, EngineStatus::kOk);
    // A second state gets a regridded table of its own.
    EXPECT_EQ(two.context->stateB.lutData.data(), two.context->LutB().data());
}

TEST(StepHalftoneSetup, ModesOfOneDotSizeWantOneBit) {
    const auto color = ColorState(2, [](int32_t, auto) { return 0; });
    auto gray = GrayState();
    // Three bits a code are refused for colour and gray alike, with the same status.
    for (const auto& [params, state] : {std::pair{ColorParams(720, 720, 3, 16), &color->state},
                                        std::pair{GrayParams(720, 720, 3, 16), &gray->state}}) {
        const SetupResult result = RunSetup(params, *state, BlockChain::Sample(kFirstBlock, 256));
        EXPECT_EQ(result.status, EngineStatus::kUnsupported);
    }
    // The parameters are valid for a one-bit job now, so this refusal comes from the value in the
    // state, and its status is kBadBlock rather than kUnsupported.
    gray->state.classValue = 300;
    EXPECT_EQ(
        RunSetup(GrayParams(1440, 720, 1, 16), gray->state, BlockChain::Sample(kFirstBlock, 256))
            .status,
        EngineStatus::kBadBlock);
}

}  // namespace
}  // namespace quilset
