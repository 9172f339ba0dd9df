// The base of the module's long-lived objects: what the host handed over at BeNew, and the user's
// choice of colour profiles.
#pragma once

#include <quilset/job.h>

#include <array>
#include <cstdint>
#include <span>

namespace quilset {

// The PackedSelector names three profiles, each by its place in a list (from 1; 0 for none):
//     bits 31..16 printer     bits 15..8 RGB source     bits 7..0 CMYK source
enum class SelectorPart : int32_t { kPacked = 0, kCmykSource = 1, kRgbSource = 2, kPrinter = 3 };

class HostContext {
public:
    static constexpr int kDataSlotCount = 4;
    using Id = std::array<uint8_t, 8>;

    // Also refreshes the module's copy of the ink combination.
    explicit HostContext(const HostRecord& host);
    HostContext(const HostContext&) = delete;
    HostContext& operator=(const HostContext&) = delete;
    virtual ~HostContext() = default;

    // Four pointers, numbered from 1; other numbers hold nothing. The back end's set-up records
    // its job parameters in slot 2 and the inversion buffer in slot 4, and its tear-down clears
    // both. Nothing in the module reads them back: the slots stay because the context is the one
    // record of where those two live while the module is set up.
    void SetDataSlot(void* data, int slot);
    void* GetDataSlot(int slot) const;

    // An unknown part is not set, and reads as its own number.
    void SetSelector(int32_t value, SelectorPart part);
    int32_t GetSelector(SelectorPart part) const;

    void SetId(std::span<const uint8_t, 8> id);
    const Id& GetId() const { return id_; }

    // The host's answer; 0 when it has no callback.
    int32_t ReportStatus(HostStatus status) const;

private:
    std::array<void*, kDataSlotCount> dataSlots_{};
    int32_t cmykSource_ = 1;
    int32_t rgbSource_ = 1;
    int32_t printer_ = 2;
    Id id_{};
    HostStatusCallback statusCallback_;
};

// One part of a packed selector.
int32_t UnpackSelector(uint32_t packed, SelectorPart part);

}  // namespace quilset
