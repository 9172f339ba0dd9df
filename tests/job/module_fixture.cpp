/*
 * Sets up a sandbox with a sample printer, a registry and a recording transport library. The
 * module itself starts only with Start, so a derived fixture can still change the sandbox or the
 * host record first. Status reports gather in a static list, transport calls in a log file that is
 * removed once read.
 */
#include "job/module_fixture.h"

#include <fstream>

namespace quilset::test {
namespace {

namespace fs = std::filesystem;

constexpr int32_t kIoParameter = 7;

}  // namespace

ModuleTest::ModuleTest() {
    sandbox.InstallSamplePrinter();
    sandbox.WriteRegistry(0);
    InstallTransport("tests/lib/librecording_transport.so");
    sandbox.SetEnvironment("QUILSET_TRANSPORT_LOG", (sandbox.Root() / "transport.log").string());
    host.statusCallback = [](void*, HostStatus* status) {
        Reports().push_back(*status);
        return int32_t{0};
    };
    sink.send = [](HostMessage*) {};
    // The list is static and outlives each test, so reports of an earlier one must go.
    Reports().clear();
}

// Members are destroyed after this body, so the module stops while the host and sink it was given
// still exist.
ModuleTest::~ModuleTest() { StopModule(); }

Status ModuleTest::Start(bool withMessages) {
    return StartModule(sandbox.Printer().Prefix(), kIoParameter, withMessages ? &sink : nullptr,
                       &host);
}

void ModuleTest::InstallTransport(std::string_view library) const {
    sandbox.InstallPlugin(BuiltFile(library), "libKvIO_Lib.so");
}

std::vector<std::string> ModuleTest::TakeTransportCalls() const {
    const fs::path log = sandbox.Root() / "transport.log";
    std::vector<std::string> calls;
    // Without a log the stream does not open and the result is empty.
    std::ifstream file(log);
    for (std::string line; std::getline(file, line);) calls.push_back(line);
    fs::remove(log);
    return calls;
}

std::vector<HostStatus>& ModuleTest::Reports() {
    static std::vector<HostStatus> reports;
    return reports;
}

}  // namespace quilset::test
