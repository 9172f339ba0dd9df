// Hosts that end without unloading the module: returning from main, or calling exit() while the
// module is at work, must end the process cleanly wherever the host stopped.

#include <gtest/gtest.h>

#include <string>

#include "host/module_library.h"
#include "support/child_process.h"
#include "support/sandbox.h"

namespace quilset {
namespace {

class ExitingHost : public testing::Test {
protected:
    ExitingHost() { sandbox.InstallSamplePrinter(); }

    // The host, stopped at `stage`, ended cleanly.
    void ExpectACleanEnd(const char* stage) {
        test::ChildProcess host(
            {test::BuiltFile("tests/bin/exiting_host").string(), stage,
             test::BuiltFile("lib/libquilset.so").string(), sandbox.Printer().Prefix()},
            sandbox.Root());
        EXPECT_EQ(host.Wait(), 0) << host.Ending() << "\n" << host.Errors();
        // A sanitizer that finds a fault, or a leak, says so here.
        EXPECT_EQ(host.Errors(), "");
    }

    test::Sandbox sandbox;
};

class ProcessExit : public ExitingHost, public testing::WithParamInterface<const char*> {};

TEST_P(ProcessExit, EndsCleanlyWithoutUnloadingTheModule) { ExpectACleanEnd(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Stages, ProcessExit,
                         testing::Values("loaded", "deleted", "started", "in-page", "printed",
                                         "in-callback"),
                         [](const auto& stage) {
                             std::string name = stage.param;
                             std::erase(name, '-');
                             return name;
                         });

// The exit destroys the objects of static storage before it runs the handlers that the host
// registered before it loaded the module; the module is whole still when one of them deletes it.
TEST_F(ExitingHost, AnExitHandlerOfTheHostMayStillDeleteTheModule) {
    ExpectACleanEnd("exit-handler");

    host::ModuleLibrary module(test::BuiltFile("lib/libquilset.so"));
    HostRecord record{};
    HostMessageSink sink{};
    sink.send = [](HostMessage*) {};
    const std::string prefix = sandbox.Printer().Prefix();
    ASSERT_EQ(QUILSET_CALL(module, BeNew)(prefix.c_str(), 0, &sink, &record), kBeReady);
    int32_t row = 0;
    int32_t field = kPaperThickness;
    int16_t thickness = 0;
    EXPECT_EQ(QUILSET_CALL(module, BeGetPrOptions)(kOptionPaperValue, &row, &field, &thickness),
              kBeOk);
    EXPECT_EQ(thickness, 13) << "saved by the BeDelete in the exit handler";
    EXPECT_EQ(QUILSET_CALL(module, BeDelete)(nullptr), kBeOk);
}

}  // namespace
}  // namespace quilset
