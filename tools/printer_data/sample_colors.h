// The sample printer's colour data: the colour block index and the colour tables it names, made
// from the ink model.
#pragma once

#include "printer_data/color_blocks.h"
#include "printer_data/printer_folder.h"

namespace quilset::printer_data {

ColorBlockIndex SampleColorIndex(InkSet inkSet);

// Four inputs, seven inks and an unused eighth channel; tagged.
TaggedColorTable SampleColorTable(InkSet inkSet);
// Gray jobs read the key axis (axis 3) only; its sixth channel is the key.
BinaryColorTable SampleGrayTable(InkSet inkSet);         // three dot sizes
TaggedColorTable SampleBilevelGrayTable(InkSet inkSet);  // one dot size

void WriteColorBlocks(const PrinterFolder& folder);

}  // namespace quilset::printer_data
