// The picture of a printed page: the dots of the virtual printer, each darkening the paper by its
// ink's density in the sample ink model.
#pragma once

#include <cstdint>
#include <vector>

#include "preview/virtual_printer.h"
#include "printer_data/printer_folder.h"

namespace quilset::preview {

// An sRGB picture, three bytes a pixel, rows top down.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

struct PaperView {
    printer_data::InkSet inkSet = printer_data::InkSet::kStandard;
    int32_t hRes = 720;  // of the page's dots
    int32_t vRes = 720;
    int32_t bitsPerDot = 2;
    int64_t widthDots = 0;  // of the paper; 0 for as far as the dots reach
    int64_t lengthDots = 0;
    // A page with one colour only is a gray page, printed in black.
    bool grayWhenOneColor = true;
};

// The whole page at `dpi` pixels an inch, each pixel the average of the dots it covers.
Picture DrawPage(const Page& page, const PaperView& view, int dpi);

// The dots from (left, top) on, `zoom` pixels to a dot, so that single dots show.
Picture DrawDots(const Page& page, const PaperView& view, int64_t left, int64_t top, int width,
                 int height, int zoom);

}  // namespace quilset::preview
