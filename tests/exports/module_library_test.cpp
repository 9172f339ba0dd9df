// The module as a host meets it: loaded by path, called through its exports only.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>
#include <span>
#include <sstream>

#include "host/module_library.h"
#include "printer_data/printer_tables.h"
#include "support/sandbox.h"

namespace quilset {
namespace {

namespace fs = std::filesystem;
using printer_data::InkSet;
using printer_data::MediaOf;

// The path is worked out on the first call and kept for the program's life, so callers may hold
// the reference.
const fs::path& LibraryPath() {
    static const fs::path path = test::BuiltFile("lib/libquilset.so");
    return path;
}

// The lines that a command prints.
std::vector<std::string> OutputOf(const std::string& command) {
    // `pclose` is the deleter, so the child is waited for on return; a null pipe gets no deleter
    // call and yields an empty list. The exit status is dropped, so a command that fails shows
    // only by the lines it did not print.
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::vector<std::string> lines;
    std::array<char, 512> line{};
    // `fgets` keeps the newline that ends a line, and the `pop_back` below takes it off.
    while (pipe && fgets(line.data(), line.size(), pipe.get()) != nullptr) {
        lines.emplace_back(line.data());
        lines.back().pop_back();
    }
    return lines;
}

// The exports are checked from both sides: four entry points must be there, and no name may be
// exported that the list lacks. A new export therefore has to be added to `hostInterface` too.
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
    // `nm` prints a defined symbol as address, kind and name, such as "0000000000001a30 T BeNew",
    // and only the third field is kept.
    for (const std::string& line : OutputOf("nm -D --defined-only " + LibraryPath().string())) {
        std::istringstream fields(line);
        std::string address, kind, name;
        fields >> address >> kind >> name;
        exported.insert(name);
    }
    // These also catch an `nm` that printed nothing: with an empty set the loop over `exported`
    // would pass without checking a name.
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
        // Other entries of the dynamic section lack this text and are skipped. From "Shared
        // library: [libm.so.6]" the part between the brackets is kept, "libm.so.6".
        const size_t open = line.find("Shared library: [");
        if (open == std::string::npos) continue;
        const size_t start = open + std::string_view("Shared library: [").size();
        needed.push_back(line.substr(start, line.find(']', start) - start));
    }
    // Without this, a `readelf` that failed would leave nothing to compare and the test would
    // pass.
    EXPECT_FALSE(needed.empty());
    for (const std::string& library : needed) EXPECT_TRUE(standard.contains(library)) << library;
}

// Gives each test its own sandbox and the loaded library, but does not start the module: a test
// first arranges the printer's files, then calls `Start` and checks its status itself. Members are
// destroyed in reverse order, so `module` goes before the sandbox whose files it works on.
class Host : public testing::Test {
protected:
    Host() : module(LibraryPath()) {
        sandbox.InstallSamplePrinter();
        // A marker for `WasReset`: a start that resets the spool folder removes it, one that does
        // not leaves it.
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
    // Tells about the latest start only if the marker was there before it, so a test must write
    // `old.spl` again before it asks about a second start.
    bool WasReset() const { return !fs::exists(sandbox.HostFolder() / "SpoolDir" / "old.spl"); }

    // Static because the status callback captures nothing and so cannot reach the fixture object.
    static inline int32_t lastProgress = -1;
    test::Sandbox sandbox;
    host::ModuleLibrary module;
    HostRecord host{};
    HostMessageSink sink{};
};

// One run through two starts in the same sandbox. The order matters: what the first stop saves is
// what the second start must find.
TEST_F(Host, StartsResetsAnswersOptionsSendsAFileAndStartsAgain) {
    int32_t value = 0;
    int32_t value2 = 0;
    EXPECT_EQ(Get(kOptionMedia, &value, &value2, nullptr), kBeUnavailable);  // before BeNew

    // The first start: the registry is empty and there are no working tables.
    ASSERT_EQ(Start(), kBeReady);
    EXPECT_TRUE(WasReset());
    // Read before any stop, so the start itself must have written the registry.
    EXPECT_NE(test::ReadText(sandbox.RegistryFile()).find("InkCombination=0"), std::string::npos);

    PrinterSettingRecord settings{};
    // The record is set as a whole, so it is read first and one value changed; a zeroed record
    // would overwrite the other settings as well.
    EXPECT_EQ(Get(kOptionSettings, &value, &value2, &settings), kBeOk);
    // The setting counts media from 1 and the option counts table rows from 0, so 9 here is read
    // back as row 8.
    settings.values[kSettingMediaType] = 9;
    EXPECT_EQ(Set(kOptionSettings, 0, 0, &settings), kBeOk);
    EXPECT_EQ(Get(kOptionMedia, &value, &value2, nullptr), kBeOk);
    EXPECT_EQ(value, 8);
    EXPECT_EQ(Get(kOptionMediaFactors, &value, &value2, nullptr), kBeOk);
    // The factors are the row's resolutions in units of 360: a row with 720 by 1440 would answer 2
    // and 4.
    const auto& media = MediaOf(InkSet::kStandard)[8];
    EXPECT_EQ(std::pair(value, value2), std::pair(media.hRes / 360, media.vRes / 360));

    int16_t density = -20;
    EXPECT_EQ(Set(kOptionPaperValue, 8, kPaperColorDensity, &density), kBeOk);
    // For this option the two value pointers carry the row and the field in, and the answer comes
    // through the record.
    int32_t row = 8;
    int32_t field = 15;
    EXPECT_EQ(Get(kOptionPaperValue, &row, &field, &density), kBeFailed);

    // A file reaches the printer whole.
    const fs::path file = sandbox.Root() / "commands.prn";
    // At 70003 bytes the file is larger than 64 KiB, so a copy that stopped after one buffer of
    // that size would lose the tail, which "end" makes distinct from the rest.
    test::WriteText(file, std::string(70000, 'x') + "end");
    // The module is handed only the descriptor's number; the test opened it and closes it after
    // the call.
    const int descriptor = open(file.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(Set(kOptionSendFile, descriptor, 0, nullptr), kBeOk);
    close(descriptor);
    EXPECT_EQ(test::ReadFile(sandbox.PrinterFile()), test::ReadFile(file));
    EXPECT_EQ(lastProgress, 100);
    int32_t isOpen = -1;
    EXPECT_EQ(Get(kOptionPrinterStatus, &value, &isOpen, nullptr), kBeOk);
    // The second value is the open state: the printer must be closed again once the file is sent.
    EXPECT_EQ(isOpen, 0);

    EXPECT_EQ(Stop(), kBeOk);
    EXPECT_EQ(Set(kOptionMedia, 1, 0, nullptr), kBeUnavailable);
    // The stop saves the working tables, and their presence is what keeps the next start from
    // resetting.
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

// Links the entries into one dictionary.
PageDeviceEntry* Linked(std::span<PageDeviceEntry> entries) {
    // Writing the bound as `i + 1 < size` keeps an empty span from wrapping around. The last entry
    // keeps its own `next`, null from `Entry`. The links point into the caller's array, which must
    // stay in place while the list is used.
    for (size_t i = 0; i + 1 < entries.size(); ++i) entries[i].next = &entries[i + 1];
    return entries.data();
}

// An `accepted` of -1 marks an entry as unanswered, since the module writes 1 or 0; tests look for
// it to show that an entry was left alone. The key is borrowed, not copied.
PageDeviceEntry Entry(const char* key, int16_t type) {
    PageDeviceEntry entry{};
    entry.key = key;
    entry.type = type;
    entry.accepted = -1;
    return entry;
}

// Only the pointer is stored, so the text must outlive the entry; `mediaType` in the test below is
// a named string for that reason.
PageDeviceEntry Text(const char* key, const char* text) {
    PageDeviceEntry entry = Entry(key, kEntryText);
    entry.value.text = text;
    return entry;
}

PageDeviceEntry Pair(const char* key, float first, float second) {
    PageDeviceEntry entry = Entry(key, kEntryPair);
    entry.value.real = first;
    entry.second = second;
    return entry;
}

PageDeviceEntry Boolean(const char* key, bool value) {
    PageDeviceEntry entry = Entry(key, kEntryBoolean);
    entry.value.integer = value ? 1 : 0;
    return entry;
}

// The steps build on each other: the commands set up the roll and the choice of media, the inquiry
// selects the media, and the later apply relies on both.
TEST_F(Host, NegotiatesThePageDeviceAndAnswersTraysAndCommands) {
    // `capacity` goes in as the room for the answer and comes back as its length, which sets how
    // much of the buffer is compared.
    const auto command = [&](const char* text, int32_t capacity = 8) {
        std::array<char, 9> answer{};
        const int32_t status = QUILSET_CALL(module, RIP_ExternalCommand)(
            nullptr, text, static_cast<int32_t>(std::strlen(text)), answer.data(), &capacity,
            nullptr);
        return std::pair(status, std::string(answer.data(), capacity));
    };
    const auto negotiate = [&](EngineRecord& engine, std::span<PageDeviceEntry> entries,
                               int32_t mode) {
        QUILSET_CALL(module, RIP_SetPageDevice)(&engine, Linked(entries), mode, 0, nullptr);
    };
    const auto trayDetails = [&](const EngineRecord& engine, int32_t tray, TrayDetails& details) {
        return QUILSET_CALL(module, RIP_GetTrayDetails)(&engine, tray, &details);
    };
    EngineRecord engine{};
    engine.bitsPerColor = 8;
    engine.inputTrays = 2;
    TrayDetails details{};

    // Before BeNew nothing is answered.
    std::array early = {Text("MediaColor", "White")};
    negotiate(engine, early, kPageDeviceInquire);
    EXPECT_EQ(early[0].accepted, -1);
    EXPECT_EQ(command("12"), std::pair(0, std::string()));
    EXPECT_EQ(trayDetails(engine, 0, details), 0);

    ASSERT_EQ(Start(), kBeReady);
    EXPECT_EQ(command("12"), std::pair(1, std::string("HCD")));
    // The three characters of "HCD" do not fit in 2, so the answer is refused whole, with length
    // 0, rather than cut short.
    EXPECT_EQ(command("12", 2), std::pair(0, std::string()));
    // AutoTurn on a 24-inch roll, and the kind of media that MediaType names choose from.
    const size_t matte = 5;
    // Guards the test's own assumption: if the table's rows are reordered, it stops here instead
    // of failing obscurely further on.
    ASSERT_EQ(MediaOf(InkSet::kStandard)[matte].kind, printer_data::PaperKind::kMatte);
    // 1728 is 24 inches at 72 points to the inch.
    EXPECT_EQ(command("O1728"), std::pair(0, std::string("OK")));
    EXPECT_EQ(command("L2,00"), std::pair(1, std::string("OK")));

    const std::string mediaType = printer_data::MediaTypeName(InkSet::kStandard, matte);
    std::array inquiry = {Pair("HWResolution", 720, 720), Text("ProcessColorModel", "DeviceCMYK"),
                          Pair("PageSize", 842, 1191), Text("MediaType", mediaType.c_str()),
                          Text("MediaColor", "Blue")};
    negotiate(engine, inquiry, kPageDeviceInquire);
    // Each entry is judged by itself: the unknown colour in the last one does not spoil the four
    // before it.
    for (size_t i = 0; i < 4; ++i) EXPECT_EQ(inquiry[i].accepted, 1) << inquiry[i].key;
    EXPECT_EQ(inquiry[4].accepted, 0);
    int32_t row = -1;
    int32_t unused = 0;
    EXPECT_EQ(Get(kOptionMedia, &row, &unused, nullptr), kBeOk);
    EXPECT_EQ(row, static_cast<int32_t>(matte)) << "already selected by the inquiry";

    std::array apply = {Pair("HWResolution", 720, 720), Text("ProcessColorModel", "DeviceCMYK"),
                        Pair("PageSize", 842, 1191), Boolean("MirrorPrint", true)};
    negotiate(engine, apply, kPageDeviceApply);
    EXPECT_EQ(engine.colorModel, kModelCmyk);
    // The page is turned: its long side of 1191 points fits across the 1728-point roll.
    EXPECT_EQ(std::pair(engine.media.width, engine.media.height), std::pair(1191.0F, 842.0F));
    EXPECT_EQ(std::pair(engine.longEdgeScan, engine.originLeadingEdge), std::pair(1, 0));
    // At 720 dpi a point is 10 dots, so 1191 by 842 points make 11910 by 8420; each side then
    // loses 180 dots, a quarter inch, for the margins.
    EXPECT_EQ(std::pair(engine.pixelWidth, engine.pixelHeight), std::pair(11730, 8240));
    // The line is padded from 11730 pixels to 11736, the next multiple of 8, with one byte for
    // each of the four inks.
    EXPECT_EQ(engine.byteWidth, 11736 * 4);
    EXPECT_EQ(engine.mirrored, 1);
    EXPECT_EQ(engine.bandHeight, 64);

    // With `inputTrays` at 2, number 2 is still answered and 3 is not.
    EXPECT_EQ(trayDetails(engine, 2, details), 1);
    // At 72 to the inch this is 44 by 600 inches.
    EXPECT_EQ(std::pair(details.mediaWidth, details.mediaHeight), std::pair(3168.0F, 43200.0F));
    EXPECT_STREQ(details.mediaType, "NormalPaper");
    EXPECT_EQ(trayDetails(engine, 3, details), 0);
    EXPECT_EQ(QUILSET_CALL(module, RIP_GetConfirmation)(nullptr, apply.data()), 0);
    QUILSET_CALL(module, RIP_BeginPage)();
    EXPECT_EQ(QUILSET_CALL(module, RIP_EndPage)(nullptr, nullptr, 2), 0);
    EXPECT_EQ(QUILSET_CALL(module, RIP_EndPage)(nullptr, nullptr, 1), 1);

    // A new start reads the printer's description anew: the mirror is as the file has it.
    EXPECT_EQ(Stop(), kBeOk);
    ASSERT_EQ(Start(), kBeReady);
    std::array again = {Pair("PageSize", 612, 792)};
    // `engine` is reused with `mirrored` still 1 from the first apply, so the 0 below must be
    // written by this call.
    negotiate(engine, again, kPageDeviceApply);
    EXPECT_EQ(engine.mirrored, 0);
    // 612 points make 6120 dots, less 180. The page is not turned this time: 792 points across
    // would give 7740.
    EXPECT_EQ(engine.pixelWidth, 5940);
    EXPECT_EQ(Stop(), kBeOk);
}

TEST_F(Host, ASecondBeNewStartsAfreshAndNullRecordsAreTolerated) {
    const auto beNew = QUILSET_CALL(module, BeNew);
    const std::string prefix = sandbox.Printer().Prefix();
    // Started without a sink or a host record, the module must still come up ready.
    ASSERT_EQ(beNew(prefix.c_str(), 0, nullptr, nullptr), kBeReady);
    int16_t thickness = 13;
    EXPECT_EQ(Set(kOptionPaperValue, 0, kPaperThickness, &thickness), kBeOk);
    // The first module is stopped, so its tables are saved, before the second starts.
    ASSERT_EQ(beNew(prefix.c_str(), 0, &sink, &host), kBeReady);
    int32_t row = 0;
    int32_t field = kPaperThickness;
    // Cleared so that the 13 below can only come from the module's tables.
    thickness = 0;
    EXPECT_EQ(Get(kOptionPaperValue, &row, &field, &thickness), kBeOk);
    EXPECT_EQ(thickness, 13);
    EXPECT_EQ(Stop(), kBeOk);
    EXPECT_EQ(beNew(nullptr, 0, &sink, &host), kBeUnavailable);  // no prefix, no printer
    EXPECT_EQ(Stop(), kBeOk);
}

TEST_F(Host, WithoutThePrintersDescriptionThePageDeviceAnswersNothing) {
    // Removed before `Start`, because the description is read when the module starts.
    fs::remove(sandbox.Printer().PathOf(printer_data::kEngineDescriptionName));
    ASSERT_EQ(Start(), kBeReady);
    EngineRecord engine{};
    // Trays are declared so that the refusal of tray 0 below cannot be put down to an engine
    // without any.
    engine.inputTrays = 2;
    std::array entries = {Pair("PageSize", 612, 792), Text("MediaColor", "White")};
    QUILSET_CALL(module, RIP_SetPageDevice)(&engine, Linked(entries), kPageDeviceApply, 0, nullptr);
    EXPECT_EQ(entries[0].accepted, -1);
    EXPECT_EQ(entries[1].accepted, -1);
    EXPECT_EQ(engine.pixelWidth, 0);
    TrayDetails details{};
    EXPECT_EQ(QUILSET_CALL(module, RIP_GetTrayDetails)(&engine, 0, &details), 0);
    EXPECT_EQ(Stop(), kBeOk);
}

// Here the start itself is refused, unlike with a missing description, where only the page device
// falls silent. A stop after a refused start still answers `kBeOk`.
TEST_F(Host, WithoutPrinterTablesTheModuleIsUnavailable) {
    fs::remove_all(sandbox.Printer().PathOf("_data"));
    EXPECT_EQ(Start(), kBeUnavailable);
    int32_t value = 0;
    // Both answers may share one variable, as neither is looked at.
    EXPECT_EQ(Get(kOptionMediaFactors, &value, &value, nullptr), kBeFailed);
    EXPECT_EQ(Set(kOptionSendFile, 0, 0, nullptr), kBeUnavailable);
    EXPECT_EQ(Stop(), kBeOk);
}

}  // namespace
}  // namespace quilset
