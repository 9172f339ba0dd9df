// A module started on the sample printer, with an I/O library that records its calls.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "job/module.h"
#include "support/sandbox.h"

namespace quilset::test {

class ModuleTest : public testing::Test {
protected:
    ModuleTest();
    ~ModuleTest() override;

    // BeNew, as a host makes it, with a message function unless told otherwise.
    Status Start(bool withMessages = true);
    Module& Current() { return *CurrentModule(); }
    BackEnd& Back() { return CurrentModule()->Back(); }

    void InstallTransport(std::string_view library) const;
    // What the I/O library was asked, one call a line; the record starts anew.
    std::vector<std::string> TakeTransportCalls() const;

    static std::vector<HostStatus>& Reports();

    Sandbox sandbox;
    HostRecord host{};
    HostMessageSink sink{};
};

}  // namespace quilset::test
