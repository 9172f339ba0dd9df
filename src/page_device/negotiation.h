// The page-device dictionary: the host asks which of its entries the printer takes (an inquiry),
// then hands them over to be applied. The module answers in each entry's accepted flag, and keeps
// no dictionary of its own: what it applies lands in the EngineRecord, the engine description in
// memory, the options and the back end.
#pragma once

#include <quilset/page_device.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "page_device/page_device_context.h"

namespace quilset {

enum class PageDeviceMode : int32_t {
    kInquire = kPageDeviceInquire,
    kApply = kPageDeviceApply,
    kApplyWithoutGeometry = kPageDeviceApplyWithoutGeometry,
};

// Marks and applies every entry of `dictionary` whose key the printer knows; other keys are left
// alone. acceptAll widens an inquiry's answer for the media's colour, type and weight. Applying
// with a PageSize in kApply also computes the page's geometry. A mode outside PageDeviceMode
// marks nothing.
void NegotiatePageDevice(EngineRecord& engine, PageDeviceEntry* dictionary, int32_t mode,
                         bool acceptAll, PageDeviceContext& context);

// The colorants that a colour model renders by itself, in its order of planes. The named-colorant
// model has none of its own: its colorants are those of the EngineRecord.
std::span<const std::string_view> ProcessColorants(int32_t colorModel);

// The colour model of a ProcessColorModel name, if the printer renders it.
std::optional<int32_t> ColorModelOfName(std::string_view name);

}  // namespace quilset
