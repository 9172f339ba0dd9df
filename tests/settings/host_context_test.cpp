/*
 * Checks what a host context keeps for its host, how it reports status, and when the ink
 * combination is read again. That combination is cached for the whole process and not in the
 * context, and constructing a HostContext is what refreshes it, so the order of constructions and
 * stores in the last test matters.
 */
#include "settings/host_context.h"

#include <gtest/gtest.h>

#include "services/ink_combination.h"
#include "services/registry.h"
#include "support/sandbox.h"

namespace quilset {
namespace {

TEST(HostContext, KeepsTheHostsIdAndTheProfileChoices) {
    const test::Sandbox sandbox;
    const HostRecord record{.id = {1, 2, 3, 4, 5, 6, 7, 8}};
    HostContext host(record);
    EXPECT_EQ(host.GetId(), (HostContext::Id{1, 2, 3, 4, 5, 6, 7, 8}));
    // Printer 2 sits above bit 16, RGB source 1 in the second byte and CMYK source 1 in the
    // lowest.
    EXPECT_EQ(host.GetSelector(SelectorPart::kPacked), 0x20000 + 0x100 + 1);
    EXPECT_EQ(host.GetSelector(SelectorPart::kPrinter), 2);
    // An unknown part gives back its own number; setting one, as with 5 below, changes nothing.
    EXPECT_EQ(host.GetSelector(static_cast<SelectorPart>(7)), 7);

    host.SetSelector(0x00030402, SelectorPart::kPacked);
    EXPECT_EQ(host.GetSelector(SelectorPart::kCmykSource), 2);
    EXPECT_EQ(host.GetSelector(SelectorPart::kRgbSource), 4);
    EXPECT_EQ(host.GetSelector(SelectorPart::kPrinter), 3);
    EXPECT_EQ(host.GetSelector(SelectorPart::kPacked), 0x00030402);
    host.SetSelector(9, static_cast<SelectorPart>(5));
    EXPECT_EQ(host.GetSelector(SelectorPart::kPacked), 0x00030402);

    int slot = 0;
    host.SetDataSlot(&slot, 4);
    // Slot 5 is not kept: the call is ignored, and reading it gives null.
    host.SetDataSlot(&slot, 5);
    EXPECT_EQ(host.GetDataSlot(4), &slot);
    EXPECT_EQ(host.GetDataSlot(5), nullptr);
}

TEST(HostContext, ReportsToTheHostsCallback) {
    // Static, so that the lambda can reach it without a capture.
    static HostStatus reported{};
    const HostRecord record{.statusCallback = [](void*, HostStatus* status) {
        reported = *status;
        return int32_t{9};
    }};
    const test::Sandbox sandbox;
    EXPECT_EQ(HostContext(record).ReportStatus(HostStatus{.progress = 42}), 9);
    EXPECT_EQ(reported.progress, 42);
    EXPECT_EQ(HostContext(HostRecord{}).ReportStatus({}), 0);
}

TEST(InkCombination, IsCreatedAsZeroAndCachedUntilTheNextConstruction) {
    const test::Sandbox sandbox;
    StoreInkCombination(7);
    // Empties the registry while the cache still holds 7, so the 0 below shows that construction
    // read the value again.
    test::WriteText(sandbox.RegistryFile(), "");
    const HostContext fresh(HostRecord{});
    EXPECT_EQ(GetInkCombination(), 0);
    EXPECT_EQ(ReadRegistryDword({ModuleKeyPath("Printer")}, "InkCombination"), 0);

    sandbox.WriteRegistry(2);
    EXPECT_EQ(GetInkCombination(), 0);  // another program's change shows later
    // Reads the registry directly and leaves the cache as it is, so the next check still sees 0.
    EXPECT_EQ(LoadInkCombination(), 2);
    EXPECT_EQ(GetInkCombination(), 0);
    const HostContext next(HostRecord{});
    EXPECT_EQ(GetInkCombination(), 2);

    // A store reaches both the cache and the registry, with no new context needed.
    StoreInkCombination(11);
    EXPECT_EQ(GetInkCombination(), 11);
    EXPECT_EQ(LoadInkCombination(), 11);
}

}  // namespace
}  // namespace quilset
