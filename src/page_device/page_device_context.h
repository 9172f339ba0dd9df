// What the page device reads and changes outside the host's records. The back end lies beside
// this layer, not below it, so it is reached through BackEndControls; the exports connect the two.
#pragma once

#include <cstdint>
#include <string_view>

#include "settings/engine_description.h"
#include "settings/print_options.h"

namespace quilset {

class BackEndControls {
public:
    virtual ~BackEndControls() = default;

    // As BeSetPrOptions; the page device has no use for the result.
    virtual void SetOption(int32_t option, int32_t value, int32_t value2, void* record) = 0;
    // Keeps the choices in force as those that every job end restores.
    virtual void SaveOptions() = 0;
    // Selects the media of a MediaType name through option 7. False when the name selects none.
    virtual bool SelectMediaByName(std::string_view name) = 0;
    // 0 turns the output of pages off.
    virtual void SetOutputPage(int32_t outputPage) = 0;
    virtual void SetSeparations(int32_t separations) = 0;
    // The host context's colour choices, all parts packed, as they stand now: a MediaType of the
    // same dictionary may just have changed the media's part.
    virtual int32_t PackedSelector() const = 0;
};

struct PageDeviceContext {
    // Its mirror and negative flags are toggled here, in memory, for the rest of the module's life.
    EngineDescription& engine;
    // Borderless and AutoTurn, read by the geometry.
    const PrintOptionRecord& options;
    // Points: AutoTurn lays a page sideways when its longer side is at most this.
    int32_t autoTurnWidth = 0;
    int32_t deviceVariant = 0;
    // As DeviceRenderingInfo last gave it; it outlives each negotiation.
    int32_t& callbackDoesTransfers;
    BackEndControls& backEnd;
};

}  // namespace quilset
