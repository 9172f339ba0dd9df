// A host that showed a dialog and then ends without unloading the module.

#include <gtest/gtest.h>

#include "plugins/gui/virtual_screen.h"
#include "support/child_process.h"
#include "support/sandbox.h"

namespace quilset {
namespace {

TEST(ExitingHost, EndsCleanlyAfterADialog) {
    test::Sandbox sandbox;
    sandbox.InstallSamplePrinter();
    test::VirtualScreen screen;
    ASSERT_FALSE(screen.Display().empty()) << "Xvfb did not start";
    sandbox.SetEnvironment("DISPLAY", screen.Display());

    test::ChildProcess host(
        {test::BuiltFile("tests/bin/exiting_host").string(), "dialog",
         test::BuiltFile("lib/libquilset.so").string(), sandbox.Printer().Prefix()},
        sandbox.Root());
    const auto window = screen.AwaitWindow("Paper Configuration");
    ASSERT_TRUE(window) << "the dialog did not show: " << host.Errors();
    constexpr int kPixelsPerUnit = 2;
    // The click point is given in dialog units, two pixels to each: (215 + 25) * 2 = 480 across
    // and (29 + 7) * 2 = 72 down from the window's corner.
    screen.Click(*window, (215 + 25) * kPixelsPerUnit, (29 + 7) * kPixelsPerUnit);  // Cancel
    // The exit status is checked besides the printed answer, because a host that printed it and
    // then crashed while exiting would pass on its output alone.
    EXPECT_EQ(host.Wait(), 0) << host.Ending() << "\n" << host.Errors();
    EXPECT_EQ(host.Output(), "2\n") << "the dialog's answer: Cancel";
    EXPECT_EQ(host.Errors(), "");
}

}  // namespace
}  // namespace quilset
