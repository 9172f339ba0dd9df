// The files that describe a printer and its media to the back end.
#pragma once

#include <span>

#include "printer_data/printer_folder.h"
#include "printer_data/sample_media.h"

namespace quilset::printer_data {

// As it stands: the sample printer, 44 inches wide. Lengths are in 1/720 inch unless in points.
struct EngineDescription {
    int maxWidthPoints = 44 * 72;
    int maxLengthPoints = 600 * 72;
    int minWidthPoints = 72;
    int minLengthPoints = 72;
    int margin = 90;     // on every side: 1/8 inch, which is also where the page format starts
    int placement = -1;  // of a page wider than the printer: keep its left part
    int bandHeight = 64;
    int trayCount = 3;
    int binCount = 1;
    int planeCount = 7;
    int deviceVariant = 10;  // a roll printer with a cutter
};

Bytes EngineDescriptionFile(const EngineDescription& engine);
Bytes MediaTableFile(std::span<const SampleMedia> media);
Bytes PaperTableFile(std::span<const SampleMedia> media);

// The engine description, the factory tables and the MediaType names of both ink sets, and the
// roll widths of AutoTurn.
void WritePrinterTables(const PrinterFolder& folder);

}  // namespace quilset::printer_data
