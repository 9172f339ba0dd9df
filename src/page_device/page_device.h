// The page device: what the host's PostScript interpreter negotiates with the printer, the raster
// geometry of a page, and the host's smaller questions. It works on what it is handed, so each
// part can run without a module around it.
#pragma once

#include "page_device/colorant_lists.h"
#include "page_device/entry_values.h"
#include "page_device/host_callbacks.h"
#include "page_device/negotiation.h"
#include "page_device/page_device_context.h"
#include "page_device/page_geometry.h"
