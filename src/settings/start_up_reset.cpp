/*
 * Takes the host's working state back to the factory's when the registry or the row counts of the
 * paper tables call for it. The check has to come first, because it reads the working paper table
 * that a later step overwrites. The steps share nothing in memory: what they work on lies in the
 * registry and on disk, and the result of each is dropped, so that a folder, key or file that
 * fails does not hold up the rest.
 */
#include "settings/start_up_reset.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "services/data_files.h"
#include "services/files.h"
#include "services/paths.h"
#include "services/registry.h"
#include "services/string_files.h"

namespace quilset {
namespace {

constexpr std::string_view kPrinterKey = "Printer";
constexpr std::string_view kColorManagerKey = "ColorManager";

// What the printer driver's settings are reset to, in the order in which they are written.
constexpr std::pair<std::string_view, int32_t> kDriverDefaults[] = {
    {"PaperSize", 1}, {"InputTray", 1},   {"Color", 1},      {"Media", 2},      {"PureBlack", 2},
    {"CMYK", 2},      {"RGB", 2},         {"Resolution", 1}, {"Media_Page", 2}, {"OutputTray", 1},
    {"RIT", 1},       {"TonerSave", 0},   {"BID", 2},        {"AutoCut", 1},    {"CutLine", 1},
    {"AutoTurn", 1},  {"ColorIntent", 2},
};

// The shared string files that are restored from the printer's own copies.
constexpr std::array<int32_t, 2> kRestoredStringFiles = {6001, 6201};

// The row count at the start of a table file; 0 when it cannot be read.
int16_t RowCountOnDisk(DataFile table) {
    // A path that cannot be built, a file that does not open and one shorter than two bytes all
    // give 0, so the caller cannot tell them from an empty table. The low byte comes first: hex 14
    // 00 is 20 rows.
    const auto path = BuildDataPath(table);
    if (!path) return 0;
    const LoggedFile file = OpenFileLogged(*path);
    if (!file) return 0;
    std::array<uint8_t, 2> count{};
    if (ReadBytes(file.Handle(), count) != count.size()) return 0;
    return static_cast<int16_t>(ReadLe16(count.data()));
}

// The folder itself stays, since what runs later may expect to find it; its contents go.
void EmptyHostFolder(std::string_view folder) {
    const std::string path = HostDirectory().append("\\").append(folder);
    static_cast<void>(DeleteDirectoryTree(path, KeepFolder::kYes));
}

// Goes through two keys: the printer's key gives the driver's name, and that name with "_Setting"
// behind it is the key written to. If that second key does not open, no default is written.
void ResetDriverSettings() {
    const auto printer = OpenRegistryKey(ModuleKeyPath(kPrinterKey));
    const std::string driverName =
        printer ? ReadRegistryString(*printer, "DriverName").value_or("") : "";
    const auto settings = OpenRegistryKey(ModuleKeyPath(driverName + "_Setting"));
    if (!settings) return;
    for (const auto& [name, value] : kDriverDefaults) {
        static_cast<void>(SetRegistryDword(*settings, name, value));
    }
}

// Sets the choice to 0 where one is stored; where there is none, the value is not created.
void ForgetColorMediaChoice() {
    constexpr std::string_view kMediaCombo = "MediaCombo";
    const auto colorManager = OpenRegistryKey(ModuleKeyPath(kColorManagerKey));
    if (colorManager && ReadRegistryDword(*colorManager, kMediaCombo)) {
        static_cast<void>(SetRegistryDword(*colorManager, kMediaCombo, 0));
    }
}

// Both paths get the same number, so the printer's 6001 can replace the shared 6001 and nothing
// else. A number that cannot be set in either path skips that file, not the one after it.
void RestoreSharedStringFiles() {
    for (const int32_t number : kRestoredStringFiles) {
        std::string shared = SharedStringFileBase();
        std::string own = PrefixStringFileBase();
        if (!SetPathNumber(shared, number) || !SetPathNumber(own, number)) continue;
        // A shared copy is only ever replaced, never created.
        if (FileExists(shared)) static_cast<void>(CopyWholeFile(own, shared));
    }
}

void CopyFactoryTable(DataFile factory, DataFile working) {
    const auto from = BuildDataPath(factory);
    const auto to = BuildDataPath(working);
    if (from && to) static_cast<void>(CopyWholeFile(*from, *to));
}

}  // namespace

bool IsResetDue() {
    const auto printer = OpenRegistryKey(ModuleKeyPath(kPrinterKey));
    const auto inkCombination =
        printer ? ReadRegistryDword(*printer, "InkCombination") : std::nullopt;
    if (!inkCombination) return true;
    // Another ink combination settles the question without opening a table.
    if (*inkCombination != 0) return false;
    // With 18 working rows against 20 in the factory file the reset is due. Two files that both
    // read as 0 rows count as equal.
    return RowCountOnDisk(DataFile::kWorkingPaperTable) !=
           RowCountOnDisk(DataFile::kFactoryPaperTable);
}

// Once the paper table is copied its row count agrees with the factory's, so with ink combination
// 0 the next start finds nothing due. While the combination cannot be read the reset stays due, as
// no step here writes that value.
void ResetSettingsAtStart() {
    if (!IsResetDue()) return;
    EmptyHostFolder("SpoolDir\\");
    EmptyHostFolder("PreviewDir\\1");
    static_cast<void>(DeleteJobTable());
    ResetDriverSettings();
    ForgetColorMediaChoice();
    RestoreSharedStringFiles();
    CopyFactoryTable(DataFile::kFactoryPaperTable, DataFile::kWorkingPaperTable);
    CopyFactoryTable(DataFile::kFactoryMediaTable, DataFile::kWorkingMediaTable);
}

}  // namespace quilset
