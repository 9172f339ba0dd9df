/*
 * Keeps the host's identifier and status callback, four numbered pointers and the three profile
 * choices. The choices are stored apart and are packed into one 32-bit value, or unpacked from it,
 * on request; SetSelector and GetSelector take either form. The pointers are only stored here,
 * never freed.
 */
#include "settings/host_context.h"

#include <algorithm>

#include "services/ink_combination.h"

namespace quilset {
namespace {

constexpr int kRgbSourceShift = 8;
constexpr int kPrinterShift = 16;

bool IsDataSlot(int slot) { return slot >= 1 && slot <= HostContext::kDataSlotCount; }

}  // namespace

HostContext::HostContext(const HostRecord& host) : statusCallback_(host.statusCallback) {
    SetId(host.id);
    RefreshInkCombination();
}

void HostContext::SetDataSlot(void* data, int slot) {
    if (IsDataSlot(slot)) dataSlots_[slot - 1] = data;
}

void* HostContext::GetDataSlot(int slot) const {
    return IsDataSlot(slot) ? dataSlots_[slot - 1] : nullptr;
}

void HostContext::SetSelector(int32_t value, SelectorPart part) {
    switch (part) {
    case SelectorPart::kPacked:
        // For example, 0x00020101 unpacks to CMYK source 1, RGB source 1 and printer 2, the values
        // a new context starts with.
        cmykSource_ = UnpackSelector(value, SelectorPart::kCmykSource);
        rgbSource_ = UnpackSelector(value, SelectorPart::kRgbSource);
        printer_ = UnpackSelector(value, SelectorPart::kPrinter);
        break;
    case SelectorPart::kCmykSource: cmykSource_ = value; break;
    case SelectorPart::kRgbSource: rgbSource_ = value; break;
    case SelectorPart::kPrinter: printer_ = value; break;
    }
}

// The parts read singly come back as they were set, while packing keeps just the low 8 bits of a
// source: a CMYK source set to 257 reads as 257, but packs as 1.
int32_t HostContext::GetSelector(SelectorPart part) const {
    switch (part) {
    case SelectorPart::kPacked:
        // A source choice that is out of range must not change the printer profile as well.
        return static_cast<uint8_t>(cmykSource_) |
               static_cast<uint8_t>(rgbSource_) << kRgbSourceShift | printer_ << kPrinterShift;
    case SelectorPart::kCmykSource: return cmykSource_;
    case SelectorPart::kRgbSource: return rgbSource_;
    case SelectorPart::kPrinter: return printer_;
    }
    return static_cast<int32_t>(part);
}

void HostContext::SetId(std::span<const uint8_t, 8> id) { std::ranges::copy(id, id_.begin()); }

int32_t HostContext::ReportStatus(HostStatus status) const {
    // The callback gets the address of this call's own copy of the status, which is gone once
    // ReportStatus returns.
    return statusCallback_ != nullptr ? statusCallback_(nullptr, &status) : 0;
}

// Taking the value as unsigned makes the shifts fill with zeros, so a printer number with its top
// bit set, such as 0x8000, comes out as 32768 and not as a negative number.
int32_t UnpackSelector(uint32_t packed, SelectorPart part) {
    switch (part) {
    case SelectorPart::kCmykSource: return static_cast<uint8_t>(packed);
    case SelectorPart::kRgbSource: return static_cast<uint8_t>(packed >> kRgbSourceShift);
    case SelectorPart::kPrinter: return static_cast<uint16_t>(packed >> kPrinterShift);
    default: return static_cast<int32_t>(packed);
    }
}

}  // namespace quilset
