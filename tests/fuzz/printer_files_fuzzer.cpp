// The files that the module reads at start: string files, the engine description, the printer
// tables and the registry. The first byte of an input says which one the rest is.

#include <optional>
#include <string>

#include "fuzz/fuzz_target.h"
#include "printer_data/printer_tables.h"
#include "services/ink_combination.h"
#include "services/paths.h"
#include "services/registry.h"
#include "services/string_files.h"
#include "settings/engine_description.h"
#include "settings/printer_tables.h"

namespace quilset::fuzz {
namespace {

// The order is part of the input format, because Run casts the first byte to this type. Inserting
// a kind in the middle would turn saved inputs into files of another kind.
enum class Kind : uint8_t { kStringFile, kEngineDescription, kMediaTable, kPaperTable, kRegistry };
// Must equal the number of kinds above, since Run takes the first byte modulo this: 7 gives 2, a
// media table.
constexpr uint8_t kKindCount = 5;

void LoadTables(const test::Sandbox& sandbox, std::string_view name, ByteSpan file) {
    sandbox.InstallSamplePrinter();
    // Written after the sample printer is installed, so that the input replaces just this one file
    // and the other table stays sound.
    sandbox.Printer().Write(name, {file.begin(), file.end()});
    SetPathPrefix(sandbox.Printer().Prefix());
    PrinterTables tables;
    if (tables.LoadPrinterTables() != Status::kOk) return;
    int16_t value = 0;
    // The condition lets rows -1 and 0 through even when the table has no such row, so
    // GetPaperValue is also asked for rows that are out of range. From row 1 on, the first missing
    // row ends the loop.
    for (int32_t row = -1; tables.GetMediaRow(row) != nullptr || row < 1; ++row) {
        static_cast<void>(tables.GetPaperValue(row, kPaperThickness, value));
    }
    static_cast<void>(tables.FindMediaByName("B01"));
}

}  // namespace

void Run(ByteSpan input) {
    if (input.empty()) return;
    const auto kind = static_cast<Kind>(input[0] % kKindCount);
    // An input of one byte is not rejected: it stands for an empty file of its kind.
    const ByteSpan file = input.subspan(1);
    switch (kind) {
    case Kind::kStringFile:
        for (int32_t entry = 0; entry < 4; ++entry)
            static_cast<void>(FindStringEntry(AsText(file), entry));
        static_cast<void>(ParseDecimal(AsText(file)));
        break;
    case Kind::kEngineDescription: static_cast<void>(ParseEngineDescription(file)); break;
    case Kind::kMediaTable: {
        const test::Sandbox sandbox;
        LoadTables(sandbox, printer_data::kWorkingMediaTableName, file);
        break;
    }
    case Kind::kPaperTable: {
        const test::Sandbox sandbox;
        LoadTables(sandbox, printer_data::kWorkingPaperTableName, file);
        break;
    }
    case Kind::kRegistry: {
        const test::Sandbox sandbox;
        test::WriteText(sandbox.RegistryFile(), AsText(file));
        static_cast<void>(LoadInkCombination());
        static_cast<void>(EnumRegistryKey({ModuleKeyPath("")}, 0));
        // Deletion comes last, so that the two calls before it meet the registry as the input
        // wrote it.
        static_cast<void>(DeleteJobTable());
        break;
    }
    }
}

// One seed for each kind, so that every case in Run has a well-formed file to start from.
std::vector<test::Bytes> Seeds() {
    namespace data = printer_data;
    return {
        Seed(Kind::kStringFile, data::ToBytes(data::StringFileText({"a\"b", "", "15"}))),
        Seed(Kind::kEngineDescription, data::EngineDescriptionFile({})),
        Seed(Kind::kMediaTable, data::MediaTableFile(data::MediaOf(data::InkSet::kStandard))),
        Seed(Kind::kPaperTable, data::PaperTableFile(data::MediaOf(data::InkSet::kAlternate))),
        Seed(Kind::kRegistry,
             data::ToBytes("[Software\\NORVA\\Quilset\\Printer]\nInkCombination=1\n"
                           "[Software\\NORVA\\Quilset\\JobTable\\A]\nx=\"y\"\n")),
    };
}

}  // namespace quilset::fuzz
