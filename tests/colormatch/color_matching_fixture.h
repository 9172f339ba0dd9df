// A sandbox with the sample printer, and the colour-matching library of a test's choice: the real
// one, or a fake whose transforms are plain byte arithmetic and which counts what it is asked.
#pragma once

#include <gtest/gtest.h>
#include <quilset/color_matching.h>

#include <cstdint>
#include <memory>
#include <stdexcept>

#include "colormatch/color_matcher.h"
#include "platform/library.h"
#include "printer_data/sample_profiles.h"
#include "services/paths.h"
#include "support/sandbox.h"

namespace quilset::test {

// The sample printer's own profiles, as a host selects them.
constexpr uint32_t kSampleSelector = 1 | 1 << 8 | 1 << 16;

class FakeLibrary {
public:
    FakeLibrary() : library_("ZERivADU.DLL") {
        Bind("FakeMadeTransforms", made_);
        Bind("FakeLiveTransforms", live_);
        Bind("FakeExecutions", executions_);
        Bind("FakeLastIntent", lastIntent_);
        Bind("FakeFailAfter", failAfter_);
        void (*reset)() = nullptr;
        Bind("FakeReset", reset);
        reset();
    }

    int32_t Made() const { return made_(); }
    int32_t Live() const { return live_(); }
    int32_t Executions() const { return executions_(); }
    int32_t LastIntent() const { return lastIntent_(); }
    void FailAfter(int32_t calls) const { failAfter_(calls); }

private:
    template <typename Function>
    void Bind(const char* name, Function*& function) {
        if (!library_.Bind(name, function)) throw std::runtime_error("the fake library is missing");
    }

    platform::Library library_;
    int32_t (*made_)() = nullptr;
    int32_t (*live_)() = nullptr;
    int32_t (*executions_)() = nullptr;
    int32_t (*lastIntent_)() = nullptr;
    void (*failAfter_)(int32_t) = nullptr;
};

class ColorMatching : public testing::Test {
protected:
    enum class Plugin { kNone, kFake, kReal };

    explicit ColorMatching(Plugin plugin = Plugin::kFake) {
        sandbox.InstallSamplePrinter();
        sandbox.WriteRegistry(0);
        SetPathPrefix(sandbox.Printer().Prefix());
        if (plugin == Plugin::kFake) {
            sandbox.InstallPlugin(BuiltFile("tests/lib/libFakeColorMatching.so"), "libZERivADU.so");
            fake = std::make_unique<FakeLibrary>();
        } else if (plugin == Plugin::kReal) {
            sandbox.InstallPlugin(BuiltFile("lib/libZERivADU.so"), "libZERivADU.so");
        }
    }

    Sandbox sandbox;
    std::unique_ptr<FakeLibrary> fake;  // loaded before any matcher, unloaded after
    HostRecord host{};
};

}  // namespace quilset::test
