// The numbers of the sample printer's data blocks, and how they chain. Both ink sets use the same
// numbers; each has its own folder of blocks.
//
//     colour set-up                         halftone set-up
//     0 index ──> colour table ──> -1       first halftone block ──> ... ──> dot table ──> -1
//
// The colour block index names, for each media and job kind, the colour table, the first block of
// the halftone set-up and (for tagged tables) the dot table; a binary table names its dot table
// through the locator it carries. The halftone set-up blocks lie from 2000 to 2999, the colour
// blocks below that. Numbers from 300 to 399 are avoided: they ask for an extra ink-limit pass.
#pragma once

namespace quilset::printer_data {

// Separation engine.
constexpr int kColorBlockIndex = 0;
constexpr int kColorTableBlock = 1000;        // four inputs, seven inks; tagged
constexpr int kGrayTableBlock = 1100;         // the key axis only, three dot sizes; binary
constexpr int kBilevelGrayTableBlock = 1200;  // the key axis only, one dot size; tagged

// Halftoning: the block number list that each kind of job starts from.
constexpr int kColorHalftoneList = 2000;         // colour, three dot sizes
constexpr int kBilevelColorHalftoneList = 2100;  // colour, one dot size
constexpr int kGrayHalftoneList = 2200;          // gray, three dot sizes
constexpr int kBilevelGrayHalftoneList = 2300;   // gray, one dot size

// Dot tables: (small, medium, large) amounts by tone.
constexpr int kColorDotTable = 2010;  // 512 entries, named by the index
constexpr int kGrayDotTable = 2210;   // named by the gray table's locator

}  // namespace quilset::printer_data
