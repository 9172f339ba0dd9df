// Agreeing on a page with the module, as a PostScript interpreter does with its page device:
// first ask whether the entries are accepted, then apply them and read back the raster.
#pragma once

#include <quilset/page_device.h>

#include "host/loaded_module.h"

namespace quilset::host {

struct PageRequest {
    float widthPoints = 0;
    float heightPoints = 0;
    int resolution = 360;  // of the host's raster, both ways; the media multiplies it
    bool color = true;
    int mediaIndex = 0;
};

struct NegotiatedPage {
    EngineRecord engine{};
    RenderingCallbackRecord rendering{};  // its selector goes with every colour request
};

// Throws std::runtime_error naming the entry that the module refused.
void NegotiatePage(const LoadedModule& module, const PageRequest& request, NegotiatedPage& page);

}  // namespace quilset::host
