// quilset-printer-data PREFIX: writes every file of the sample printer under a path prefix.

#include <exception>
#include <iostream>

#include "printer_data/calibration_files.h"
#include "printer_data/dialog_strings.h"
#include "printer_data/halftone_blocks.h"
#include "printer_data/printer_folder.h"
#include "printer_data/printer_tables.h"
#include "printer_data/raster_tables.h"
#include "printer_data/sample_colors.h"
#include "printer_data/sample_profiles.h"

namespace quilset::printer_data {
namespace {

// An exception from any step skips the steps after it, and nothing here removes the files already
// written.
void WriteSamplePrinter(const PrinterFolder& folder) {
    folder.WriteFileLists();
    WritePrinterTables(folder);
    WriteRasterTables(folder, SampleRasterTables());
    for (const InkSet inkSet : kInkSets) WriteHalftoneBlocks(folder, inkSet);
    WriteColorBlocks(folder);
    WriteDialogStrings(folder);
    WriteSampleProfiles(folder);
    WriteCalibrationFiles(folder);
}

}  // namespace
}  // namespace quilset::printer_data

int main(int argc, char** argv) {
    using namespace quilset::printer_data;
    // A leading dash is refused, so a mistyped option prints the usage instead of becoming a
    // prefix. An empty argument passes, and the names are then relative to the current folder.
    if (argc != 2 || argv[1][0] == '-') {
        std::cerr << "usage: quilset-printer-data PREFIX\n";
        return 2;
    }
    try {
        // The prefix is plain text, not a folder: "out/" gives out/_data, while "out" gives
        // out_data.
        WriteSamplePrinter(PrinterFolder(argv[1]));
    } catch (const std::exception& error) {
        std::cerr << "quilset-printer-data: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
