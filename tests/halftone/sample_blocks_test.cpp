/*
 * Walks the complete halftone set-up on the block files of an installed sample printer, where the
 * other set-up tests take their blocks from memory. The path prefix has to point at the sandbox
 * before a block is loaded. Creating the context names the first block, and each step takes the
 * loaded block and names the next, until kNoBlock ends the chain.
 */
#include "printer_data/sample_blocks.h"

#include <gtest/gtest.h>

#include "halftone/halftone_fixture.h"
#include "services/data_files.h"
#include "services/ink_combination.h"
#include "services/paths.h"
#include "support/sandbox.h"

namespace quilset {
namespace {

using namespace test;

// Every kind of job sets up from the sample printer's own blocks, with either ink set.
TEST(SamplePrinter, HalftoneBlocksCompleteEverySetUp) {
    Sandbox sandbox;
    sandbox.InstallSamplePrinter();
    SetPathPrefix(sandbox.Printer().Prefix());
    auto gray = GrayState();
    auto color =
        ColorState(2, [](int32_t k, const std::array<int32_t, 4>& in) { return in[k % 4]; });
    auto three = ThreeChannelState();
    struct Case {
        HalftoneParams params;
        SeparationState* state;
        int32_t list;
        int32_t dotTable;
    };
    const Case cases[] = {
        {GrayParams(720, 720, 2, 32), &gray->state, printer_data::kGrayHalftoneList,
         printer_data::kGrayDotTable},
        {GrayParams(1440, 720, 1, 32), &gray->state, printer_data::kBilevelGrayHalftoneList, 0},
        {ColorParams(2880, 720, 2, 32), &color->state, printer_data::kColorHalftoneList,
         printer_data::kColorDotTable},
        {ColorParams(720, 360, 1, 32), &color->state, printer_data::kBilevelColorHalftoneList, 0},
        {ThreeChannelParams(32), &three->state, printer_data::kColorHalftoneList,
         printer_data::kThreeChannelDotTable},
    };
    for (const int32_t combination : {0, 1}) {
        // The stored ink combination is switched before the contexts are made, so the same block
        // numbers have to load and set up under both values.
        StoreInkCombination(combination);
        for (const Case& c : cases) {
            c.state->firstHalftoneBlock = c.list;
            c.state->dotTableBlock = c.dotTable;
            const HalftoneStates states{c.state, nullptr};
            std::unique_ptr<HalftoneContext> context;
            int32_t next = kNoBlock;
            EngineStatus status = CreateHalftoneContext(&c.params, &states, 0, next, context);
            int32_t steps = 0;
            while (status == EngineStatus::kOk && next != kNoBlock) {
                const FileContents block = LoadDataBlock(next);
                // A block that fails to load ends the test here, before an empty one reaches the
                // step and hides which number was at fault.
                ASSERT_TRUE(block) << "block " << next;
                status = StepHalftoneSetup(*context, block, next);
                ++steps;
            }
            EXPECT_EQ(status, EngineStatus::kOk) << c.list;
            // List, nodes and matrix take three steps; a dot table adds the fourth, so cases with
            // block 0 stop one earlier.
            EXPECT_EQ(steps, c.dotTable == 0 ? 3 : 4) << c.list;
        }
    }
}

}  // namespace
}  // namespace quilset
