// The four entry points: the checks of the parameters, the choice of the mode, and the dispatch
// of set-up steps and bands to the mode's code.
#include "halftone/halftone.h"

#include <cstdint>
#include <optional>

#include "halftone/line_pairs.h"
#include "halftone/row_engines.h"
#include "halftone/setup.h"

namespace quilset {
namespace {

// An enum variable can hold a value outside its enumerators, so the check names the four types
// that the mode choice can serve; CreateHalftoneContext refuses the rest.
bool IsKnownType(HalftoneType type) {
    switch (type) {
    case HalftoneType::kGray:
    case HalftoneType::kCellsAlternate:
    case HalftoneType::kThreeChannel:
    case HalftoneType::kCells: return true;
    }
    return false;
}

// `variant` counts only for a halved raster; the caller passes 0 otherwise.
std::optional<HalftoneMode> SelectHalftoneMode(const HalftoneParams& params, int32_t variant) {
    const HalftoneType type = params.halftoneType;
    // Any depth other than 2 takes a one-bit mode, and this test comes before the type is looked
    // at: a kThreeChannel job at 1 bit therefore runs as kColorBilevel.
    if (params.bitsPerPixel != 2) {
        return type == HalftoneType::kGray ? HalftoneMode::kGrayBilevel
                                           : HalftoneMode::kColorBilevel;
    }
    if (type == HalftoneType::kThreeChannel) return HalftoneMode::kThreeChannel;
    if (type != HalftoneType::kGray) return HalftoneMode::kColor;
    // Variant 0 gives plain gray, for a halved raster too. With kHalved, variant 1 gives
    // kGrayHalved, while variant 2 falls through to nullopt, which the caller turns into
    // kUnsupported.
    if (variant == 0) return HalftoneMode::kGray;
    if (params.repeatCode == HalftoneParams::kHalved && variant == 1) {
        return HalftoneMode::kGrayHalved;
    }
    return std::nullopt;
}

}  // namespace

int32_t BytesPerPixel(PixelFormat format) {
    switch (static_cast<int32_t>(format)) {
    case 0: return 1;
    case 1:
    case 2:
    case 5: return 3;
    case 6: return 6;
    case 8: return 8;
    // A format not listed counts as four bytes, so the result is never 0 and ExpandPlanes can
    // divide a buffer's size by it.
    default: return 4;
    }
}

EngineStatus CreateHalftoneContext(const HalftoneParams* params, const HalftoneStates* states,
                                   int32_t flag, int32_t& firstBlock,
                                   std::unique_ptr<HalftoneContext>& context) {
    if (flag != 0) return EngineStatus::kOutputMissing;
    if (params == nullptr) return EngineStatus::kBadParameters;
    if (states == nullptr || states->a == nullptr) return EngineStatus::kInputMissing;
    if (params->version != 1 || !IsKnownType(params->halftoneType)) {
        return EngineStatus::kBadParameters;
    }
    const bool cells = params->halftoneType == HalftoneType::kCells ||
                       params->halftoneType == HalftoneType::kCellsAlternate;
    if (cells && states->a->inkCount != 8) return EngineStatus::kBadParameters;
    // Gray pixels go with the gray type and with no other. Gray pixels with kCells, for example,
    // give false != true and are refused.
    if ((params->pixelFormat != PixelFormat::kGray) !=
        (params->halftoneType != HalftoneType::kGray)) {
        return EngineStatus::kBadParameters;
    }
    // Every buffer is sized from the width, with its margins.
    constexpr int32_t kWidest = INT32_MAX - 2 * kErrorMargin - 1;
    // The widest job still leaves room in 32 bits for the extra pixel and both margins: INT32_MAX
    // - 81, plus 1, plus 80 is exactly INT32_MAX.
    if (params->width < 0 || params->width > kWidest) return EngineStatus::kBadParameters;

    auto made = std::make_unique<HalftoneContext>();
    if (!made) return EngineStatus::kOutOfMemory;
    made->params = *params;
    made->stateA = *states->a;
    made->stateCount = states->b != nullptr ? 2 : 1;
    if (states->b != nullptr) made->stateB = *states->b;
    // FitsWidth goes by this widened count, so a job given 100 pixels may cover columns 0 to 100.
    made->params.width = params->width + 1;

    const bool halved = params->repeatCode == HalftoneParams::kHalved;
    if (halved && params->extension != HalftoneParams::kExtended) {
        return EngineStatus::kUnsupported;
    }
    const std::optional<HalftoneMode> mode =
        SelectHalftoneMode(*params, halved ? params->variant : 0);
    if (!mode) return EngineStatus::kUnsupported;
    made->halftoneMode = *mode;

    // The three-input mode names its dot-table block with rules of its own, at its third step.
    if (*mode != HalftoneMode::kThreeChannel) {
        const EngineStatus located =
            LocateDotTableBlock(made->stateA, params->halftoneType, made->dotTableBlock);
        if (located != EngineStatus::kOk) return located;
    }

    // The outputs are written only here, past every check, so a failed call leaves firstBlock and
    // any context the caller already holds untouched. On success the move releases that earlier
    // context.
    firstBlock = made->stateA.firstHalftoneBlock;
    context = std::move(made);
    return EngineStatus::kOk;
}

EngineStatus StepHalftoneSetup(HalftoneContext& context, ByteSpan block, int32_t& nextBlock) {
    // Counted before the dispatch, so the mode's code sees 1 on its first call, and a step that
    // fails has been counted too.
    ++context.setupStep;
    switch (context.halftoneMode) {
    case HalftoneMode::kColor: return SetupMode7(context, block, nextBlock);
    case HalftoneMode::kColorBilevel: return SetupMode8(context, block, nextBlock);
    case HalftoneMode::kThreeChannel: return SetupMode10(context, block, nextBlock);
    case HalftoneMode::kGrayBilevel: return SetupMode11(context, block, nextBlock);
    case HalftoneMode::kGray:
    case HalftoneMode::kGrayHalved: break;
    }
    return SetupMode6(context, block, nextBlock);
}

// The request is passed on unchecked; for the two cell modes HalftoneLinePairs tests the columns
// and the line count before an engine runs.
EngineStatus HalftoneBand(HalftoneContext& context, const BandRequest& band) {
    switch (context.halftoneMode) {
    case HalftoneMode::kColor:
    case HalftoneMode::kColorBilevel: return HalftoneLinePairs(context, band);
    case HalftoneMode::kThreeChannel: return HalftoneRowsMode10(context, band);
    case HalftoneMode::kGrayBilevel: return HalftoneRowsMode11(context, band);
    case HalftoneMode::kGray:
    case HalftoneMode::kGrayHalved: break;
    }
    return HalftoneRowsMode6(context, band);
}

// Engine memory is never locked apart from its allocation, so neither unlocking nor freeing can
// fail here: every slot is released by its owner.
EngineStatus DestroyHalftoneContext(std::unique_ptr<HalftoneContext>& context) {
    context.reset();
    return EngineStatus::kOk;
}

}  // namespace quilset
