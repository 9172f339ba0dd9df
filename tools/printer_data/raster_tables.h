// The raster tables of a printer: how its head weaves each print mode. The sample printer's
// weaves are worked out from its head, so that a change of head changes every table with it.
#pragma once

#include <map>
#include <span>
#include <vector>

#include "printer_data/printer_folder.h"

namespace quilset::printer_data {

struct PrintHead {
    int nozzles = 180;  // in one row of each colour
    int dpi = 180;      // nozzles per inch
};
constexpr PrintHead kSampleHead;

// A row of table 1: the rows of the head that a weave uses and its stages' feeds and masks.
// Feeds of 0 or more are keys of feed patterns, negative ones rules.
struct WeaveRow {
    int rowsA = 0;
    int rowsB = 0;
    int idleRows = 0;
    int fillerRows = 0;
    int topFeed = -1;
    int topMask = -1;
    int bodyFeed = -1;  // a pattern key, or -1 for a feed of rowsA
    int bodyMask = -1;
    int bottomFeed = -4;
    int bottomMask = -1;
    int pageEnd = 104;
    int columnPasses = 1;
    int overlapRows = 0;
    int columnCount = 1;
    int transitionFeed = -1;
    int topLimit = -1;

    std::vector<int> Values() const;
};

// A row of tables 1101 to 1103.
struct PrintModeRow {
    int printMode = -1;  // -1: any
    int hRes = 0;
    int vRes = 0;
    int passForm = 0;
    int modeKey = -1;
    int weaveRow = 0;  // 0: not woven
    int dotPositionByte = 0;
    int bitsPerDot = 0;
    int divisor = 0;
    int edgeRow = -1001;
    int pageStartByte = 0;
    int headKey = -1;
    int monoByte = -1;

    std::vector<int> Values() const;
};

struct RasterTables {
    std::vector<WeaveRow> weaves;                  // table 1
    std::map<int, std::vector<int>> feedPatterns;  // table 101
    std::map<int, std::vector<int>> maskPatterns;  // table 102
    std::vector<int> modeParameters;               // table 1001
    std::vector<int> jobOptions;                   // table 1014
    std::vector<PrintModeRow> printModes;          // tables 1101 to 1103
    std::map<int, std::vector<int>> otherTables;   // any other, value for value

    // Adds the weave of a head at a resolution, with its print-mode rows for every pass form.
    void AddWeave(const PrintHead& head, int hRes, int vRes, int bitsPerDot, int printMode = -1);
};

// The sample printer's tables: every resolution of its media, at both dot depths.
RasterTables SampleRasterTables(const PrintHead& head = kSampleHead);

// A table file: the values as they stand, 16 bits each.
Bytes TableFile(std::span<const int> values);

// Tables 103 and 104: how the packer gathers the columns of a pass.
Bytes PackingTableFile(int bitsPerDot);

void WriteRasterTables(const PrinterFolder& folder, const RasterTables& tables);

}  // namespace quilset::printer_data
