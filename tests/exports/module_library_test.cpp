// The module as a host meets it: loaded by path, called through its exports only.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

#include "host/module_library.h"
#include "printer_data/printer_tables.h"
#include "support/sandbox.h"

namespace quilset {
namespace {

namespace fs = std::filesystem;
using printer_data::InkSet;
using printer_data::MediaOf;

const fs::path& LibraryPath() {
    static const fs::path path = test::BuiltFile("lib/libquilset.so");
    return path;
}

// The lines that a command prints.
std::vector<std::string> OutputOf(const std::string& command) {
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::vector<std::string> lines;
    std::array<char, 512> line{};
    while (pipe && fgets(line.data(), line.size(), pipe.get()) != nullptr) {
        lines.emplace_back(line.data());
        lines.back().pop_back();
    }
    return lines;
}

TEST(ModuleLibrary, ExportsTheHostInterfaceAndNothingElse) {
    const std::set<std::string> hostInterface = {
        "BeNew",
        "BeDelete",
        "BeJobBegin",
        "BePageBegin",
        "BePrintBand",
        "BePageEnd",
        "BeJobEnd",
        "BeSetPrOptions",
        "BeGetPrOptions",
        "RIP_SetPageDevice",
        "RIP_ExternalCommand",
        "RIP_GetTrayDetails",
        "RIP_GetConfirmation",
        "RIP_BeginPage",
        "RIP_EndPage",
        "CSOCAAdjust",
        "CallPrinterSetting",
        "CallPaperConfiguration",
    };
    std::set<std::string> exported;
    for (const std::string& line : OutputOf("nm -D --defined-only " + LibraryPath().string())) {
        std::istringstream fields(line);
        std::string address, kind, name;
        fields >> address >> kind >> name;
        exported.insert(name);
    }
    for (const char* required : {"BeNew", "BeDelete", "BeSetPrOptions", "BeGetPrOptions"}) {
        EXPECT_TRUE(exported.contains(required)) << required;
    }
    for (const std::string& name : exported) EXPECT_TRUE(hostInterface.contains(name)) << name;
}

TEST(ModuleLibrary, NeedsOnlyTheStandardLibraries) {
    // The sanitizers' own runtimes come with a sanitizing build.
    const std::set<std::string> standard = {"libstdc++.so.6", "libm.so.6",    "libgcc_s.so.1",
                                            "libc.so.6",      "libasan.so.8", "libubsan.so.1"};
    std::vector<std::string> needed;
    for (const std::string& line : OutputOf("readelf -d " + LibraryPath().string())) {
        const size_t open = line.find("Shared library: [");
        if (open == std::string::npos) continue;
        const size_t start = open + std::string_view("Shared library: [").size();
        needed.push_back(line.substr(start, line.find(']', start) - start));
    }
    EXPECT_FALSE(needed.empty());
    for (const std::string& library : needed) EXPECT_TRUE(standard.contains(library)) << library;
}

class Host : public testing::Test {
protected:
    Host() : module(LibraryPath()) {
        sandbox.InstallSamplePrinter();
        test::WriteText(sandbox.HostFolder() / "SpoolDir" / "old.spl", "an old job");
        host.statusCallback = [](void*, HostStatus* status) {
            lastProgress = status->progress;
            return int32_t{0};
        };
        sink.send = [](HostMessage*) {};
    }

    int32_t Start() {
        return QUILSET_CALL(module, BeNew)(sandbox.Printer().Prefix().c_str(), 0, &sink, &host);
    }
    int32_t Stop() { return QUILSET_CALL(module, BeDelete)(nullptr); }
    int32_t Set(int32_t option, int32_t value, int32_t value2, void* record) {
        return QUILSET_CALL(module, BeSetPrOptions)(option, value, value2, record);
    }
    int32_t Get(int32_t option, int32_t* value, int32_t* value2, void* record) {
        return QUILSET_CALL(module, BeGetPrOptions)(option, value, value2, record);
    }
    bool WasReset() const { return !fs::exists(sandbox.HostFolder() / "SpoolDir" / "old.spl"); }

    static inline int32_t lastProgress = -1;
    test::Sandbox sandbox;
    host::ModuleLibrary module;
    HostRecord host{};
    HostMessageSink sink{};
};

TEST_F(Host, StartsResetsAnswersOptionsSendsAFileAndStartsAgain) {
    int32_t value = 0;
    int32_t value2 = 0;
    EXPECT_EQ(Get(kOptionMedia, &value, &value2, nullptr), kBeUnavailable);  // before BeNew

    // The first start: the registry is empty and there are no working tables.
    ASSERT_EQ(Start(), kBeReady);
    EXPECT_TRUE(WasReset());
    EXPECT_NE(test::ReadText(sandbox.RegistryFile()).find("InkCombination=0"), std::string::npos);

    PrinterSettingRecord settings{};
    EXPECT_EQ(Get(kOptionSettings, &value, &value2, &settings), kBeOk);
    settings.values[kSettingMediaType] = 9;
    EXPECT_EQ(Set(kOptionSettings, 0, 0, &settings), kBeOk);
    EXPECT_EQ(Get(kOptionMedia, &value, &value2, nullptr), kBeOk);
    EXPECT_EQ(value, 8);
    EXPECT_EQ(Get(kOptionMediaFactors, &value, &value2, nullptr), kBeOk);
    const auto& media = MediaOf(InkSet::kStandard)[8];
    EXPECT_EQ(std::pair(value, value2), std::pair(media.hRes / 360, media.vRes / 360));

    int16_t density = -20;
    EXPECT_EQ(Set(kOptionPaperValue, 8, kPaperColorDensity, &density), kBeOk);
    int32_t row = 8;
    int32_t field = 15;
    EXPECT_EQ(Get(kOptionPaperValue, &row, &field, &density), kBeFailed);

    // A file reaches the printer whole.
    const fs::path file = sandbox.Root() / "commands.prn";
    test::WriteText(file, std::string(70000, 'x') + "end");
    const int descriptor = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(Set(kOptionSendFile, descriptor, 0, nullptr), kBeOk);
    close(descriptor);
    EXPECT_EQ(test::ReadFile(sandbox.PrinterFile()), test::ReadFile(file));
    EXPECT_EQ(lastProgress, 100);
    int32_t isOpen = -1;
    EXPECT_EQ(Get(kOptionPrinterStatus, &value, &isOpen, nullptr), kBeOk);
    EXPECT_EQ(isOpen, 0);

    EXPECT_EQ(Stop(), kBeOk);
    EXPECT_EQ(Set(kOptionMedia, 1, 0, nullptr), kBeUnavailable);
    EXPECT_TRUE(fs::exists(sandbox.Printer().PathOf(printer_data::kWorkingMediaTableName)));

    // The second start finds its working tables, with the change, and resets nothing.
    test::WriteText(sandbox.HostFolder() / "SpoolDir" / "old.spl", "an old job");
    ASSERT_EQ(Start(), kBeReady);
    EXPECT_FALSE(WasReset());
    row = 8;
    field = kPaperColorDensity;
    EXPECT_EQ(Get(kOptionPaperValue, &row, &field, &density), kBeOk);
    EXPECT_EQ(density, -20);
    EXPECT_EQ(Stop(), kBeOk);
    EXPECT_EQ(Stop(), kBeOk);  // a second one finds nothing to do
}

TEST_F(Host, ASecondBeNewStartsAfreshAndNullRecordsAreTolerated) {
    const auto beNew = QUILSET_CALL(module, BeNew);
    const std::string prefix = sandbox.Printer().Prefix();
    ASSERT_EQ(beNew(prefix.c_str(), 0, nullptr, nullptr), kBeReady);
    int16_t thickness = 13;
    EXPECT_EQ(Set(kOptionPaperValue, 0, kPaperThickness, &thickness), kBeOk);
    // The first module is stopped, so its tables are saved, before the second starts.
    ASSERT_EQ(beNew(prefix.c_str(), 0, &sink, &host), kBeReady);
    int32_t row = 0;
    int32_t field = kPaperThickness;
    thickness = 0;
    EXPECT_EQ(Get(kOptionPaperValue, &row, &field, &thickness), kBeOk);
    EXPECT_EQ(thickness, 13);
    EXPECT_EQ(Stop(), kBeOk);
    EXPECT_EQ(beNew(nullptr, 0, &sink, &host), kBeUnavailable);  // no prefix, no printer
    EXPECT_EQ(Stop(), kBeOk);
}

TEST_F(Host, WithoutPrinterTablesTheModuleIsUnavailable) {
    fs::remove_all(sandbox.Printer().PathOf("_data"));
    EXPECT_EQ(Start(), kBeUnavailable);
    int32_t value = 0;
    EXPECT_EQ(Get(kOptionMediaFactors, &value, &value, nullptr), kBeFailed);
    EXPECT_EQ(Set(kOptionSendFile, 0, 0, nullptr), kBeUnavailable);
    EXPECT_EQ(Stop(), kBeOk);
}

}  // namespace
}  // namespace quilset
