// The set-up step machines. Every mode reads the same chain of blocks:
//
//     step 1   the block number list: step 2's block, then a dither matrix for each of four
//              resolution classes
//     step 2   the colour or density data of the mode (named by entry 0)
//     step 3   the dither matrix of the job's resolution class
//     step 4   the dot table, in the modes that have three dot sizes
//
// and builds the buffers and tables that its engines read.
#include "halftone/setup.h"

#include <algorithm>
#include <bit>

#include "common/arithmetic.h"
#include "halftone/halftone.h"
#include "halftone/regrid.h"
#include "halftone/tone_tables.h"
#include "halftone/try.h"

namespace quilset {
namespace {

constexpr int32_t kMaxListedBlocks = 15;
constexpr int32_t kRampBytes = 512;
constexpr int32_t kThreeChannelRampBytes = 3 * 256 * 4;
constexpr int32_t kThresholdBytes = 1024;
constexpr int32_t kGridStepBytes = 512;
constexpr int32_t kLevelCountBytes = 512;
// The dot tables: the line-pair modes' DotSize entries, the row modes' DotFraction entries.
constexpr int32_t kDotSizeTableBytes = 8192;
constexpr int32_t kDotFractionTableBytes = 4096;
// Rows that fit in one block of at most this many bytes together share it.
constexpr size_t kSharedRowsLimit = 65535;
// A ramp of these percents at both ends is 255 everywhere: it leaves the thresholds as they are.
constexpr int32_t kFlatRampPercent = 100;
// The signature bytes fb 69 f7 dc of a dot-table locator, read as one little-endian number.
constexpr uint32_t kLocatorSignature = 0xdcf769fb;

EngineStatus ReadBlockNumberList(HalftoneContext& context, ByteSpan block) {
    ByteReader reader(block);
    for (int32_t j = 0; j < kMaxListedBlocks; ++j) {
        const int16_t number = reader.SignedLe16();
        if (!reader.Ok()) return EngineStatus::kBadBlock;
        if (number == kNoBlock) {
            std::fill(context.blockNumbers.begin() + j, context.blockNumbers.end(), kNoBlock);
            return EngineStatus::kOk;
        }
        context.blockNumbers[j] = number;
    }
    return EngineStatus::kBadBlock;
}

// The list names step 2's block first. A list that ends there leaves the mode without tables.
EngineStatus FirstListedBlock(const HalftoneContext& context, int32_t& next) {
    next = context.blockNumbers[0];
    return next == kNoBlock ? EngineStatus::kBadBlock : EngineStatus::kOk;
}

// Entries 1 to 4 name the dither matrices of four resolution classes.
EngineStatus SelectBlockByResolution(const HalftoneContext& context, int32_t& next) {
    const int32_t h = context.params.hRes;
    const int32_t v = context.params.vRes;
    int32_t entry = 1;
    if ((h == 1440 && v == 720) || h >= 4 * v) {
        entry = 3;
    } else if (h == 2 * v || h > v) {
        entry = 2;
    } else if (2 * h == v) {
        entry = 4;
    }
    next = context.blockNumbers[entry];
    return next == kNoBlock ? EngineStatus::kBadBlock : EngineStatus::kOk;
}

// A three-size mode with no dot table would print nothing and call it a success.
EngineStatus DotTableBlock(const HalftoneContext& context, int32_t& next) {
    next = context.dotTableBlock;
    return next == kNoBlock ? EngineStatus::kBadBlock : EngineStatus::kOk;
}

// The matrix: width and height bytes (255 meaning 256), two bytes not read, then the cells as
// 16-bit values row by row. The engines wrap columns with a mask, so the width is a power of 2.
EngineStatus LoadDitherMatrix(HalftoneContext& context, ByteSpan block) {
    ByteReader reader(block);
    const auto side = [&] {
        const int32_t byte = reader.U8();
        return byte == 255 ? 256 : byte;
    };
    const int32_t width = side();
    const int32_t height = side();
    reader.Skip(2);
    if (!reader.Ok() || width == 0 || height == 0 || !std::has_single_bit(uint32_t(width))) {
        return EngineStatus::kBadBlock;
    }
    const int32_t cells = width * height;
    const ByteSpan values = reader.Take(2 * size_t(cells));
    if (!reader.Ok()) return EngineStatus::kBadBlock;

    const int32_t matrixBytes = RoundUp(2 * cells, 4);
    BufferSlot& matrix = context.slots[kDitherMatrixSlot];
    QUILSET_TRY(matrix.Allocate(matrixBytes + kLevelCountBytes));
    context.slots[kLevelCountsSlot].View(matrix.bytes.subspan(matrixBytes, kLevelCountBytes));
    matrix.bytes = matrix.bytes.first(2 * cells);
    const std::span<uint16_t> out = matrix.As<uint16_t>();
    for (int32_t i = 0; i < cells; ++i) out[i] = ReadLe16(values.data() + 2 * i);
    context.matrixWidth = width;
    context.matrixHeight = height;
    context.matrixCells = cells;
    return EngineStatus::kOk;
}

// The row engines' rows: each the context's width plus both margins, 32-bit entries.
EngineStatus AllocErrorRows(HalftoneContext& context, int32_t count) {
    const size_t rowBytes = 4 * size_t(context.Width()) + 8 * kErrorMargin;
    BufferSlot& first = context.slots[kErrorRowSlot];
    if (rowBytes <= kSharedRowsLimit / count) {
        QUILSET_TRY(first.Allocate(rowBytes * count));
        for (int32_t row = 1; row < count; ++row) {
            context.slots[kErrorRowSlot + row].View(first.bytes.subspan(row * rowBytes, rowBytes));
        }
        first.bytes = first.bytes.first(rowBytes);
        return EngineStatus::kOk;
    }
    for (int32_t row = 0; row < count; ++row) {
        QUILSET_TRY(context.slots[kErrorRowSlot + row].Allocate(rowBytes));
    }
    return EngineStatus::kOk;
}

// Ramp, thresholds, grid steps and the dot table in one block that the Ramp slot owns.
EngineStatus AllocTableGroup(HalftoneContext& context, int32_t rampBytes, int32_t dotTableBytes) {
    BufferSlot& ramp = context.slots[kRampSlot];
    QUILSET_TRY(ramp.Allocate(rampBytes + kThresholdBytes + kGridStepBytes + dotTableBytes));
    const std::span<uint8_t> group = ramp.bytes;
    context.slots[kThresholdTableSlot].View(group.subspan(rampBytes, kThresholdBytes));
    context.slots[kGridStepTableSlot].View(
        group.subspan(rampBytes + kThresholdBytes, kGridStepBytes));
    if (dotTableBytes > 0) {
        context.slots[kDotTableSlot].View(
            group.subspan(rampBytes + kThresholdBytes + kGridStepBytes));
    }
    ramp.bytes = group.first(rampBytes);
    return EngineStatus::kOk;
}

std::span<int16_t, 256> ThresholdsOf(HalftoneContext& context) {
    return context.slots[kThresholdTableSlot].As<int16_t>().first<256>();
}

std::span<int16_t, 256> RampOf(HalftoneContext& context) {
    return context.slots[kRampSlot].As<int16_t>().first<256>();
}

EngineStatus BuildGridSteps(HalftoneContext& context) {
    const int32_t count = context.stateA.gridCounts[0];
    if (count < 1 || count > SeparationState::kMaxNodes) return EngineStatus::kBadBlock;
    return BuildGridStepTable(std::span(context.stateA.nodeLists[0].data(), count),
                              context.slots[kGridStepTableSlot].As<GridStep>().first<256>());
}

// Input pixels as the row engines see them: at most doubled, with the rest of the repetition
// done by copying each pixel into a line of its own.
EngineStatus ReplicateForRows(HalftoneContext& context) {
    int32_t& repeatCode = context.params.repeatCode;
    if (repeatCode < 2) return EngineStatus::kOk;
    if (repeatCode % 2 == 1) {
        context.planeReplication = (repeatCode + 1) / 2;
        repeatCode = 1;
    } else {
        context.planeReplication = repeatCode + 1;
        repeatCode = 0;
    }
    const size_t lineBytes = size_t(BytesPerPixel(context.params.pixelFormat)) * context.Width();
    return context.slots[kReplicatedLineSlot].Allocate(lineBytes);
}

// The cell engines serve a pixel repeated 1, 2 or 4 times, or halved; 8 becomes 4 twice.
EngineStatus ReplicateForLinePairs(HalftoneContext& context) {
    int32_t& repeatCode = context.params.repeatCode;
    switch (repeatCode) {
    case HalftoneParams::kHalved:
    case 0:
    case 1:
    case 3: return EngineStatus::kOk;
    case 7: break;
    default: return EngineStatus::kUnsupported;
    }
    context.planeReplication = 2;
    repeatCode = 3;
    const size_t lineBytes = size_t(BytesPerPixel(context.params.pixelFormat)) * context.Width();
    QUILSET_TRY(context.slots[kReplicatedLineSlot].Allocate(lineBytes));
    return context.slots[kReplicatedLineSlot + 1].Allocate(lineBytes);
}

// The line-pair modes' own lines: the tag row of a single state, the blank line that stands in
// for a missing second line, and scratch output.
EngineStatus AllocLinePairBuffers(HalftoneContext& context) {
    // Sizes in size_t: no width can overflow them.
    const size_t width = context.Width();
    const size_t perPixel = context.params.repeatCode == HalftoneParams::kHalved ? 2 : 1;
    BufferSlot& tags = context.slots[kTagRowSlot];
    QUILSET_TRY(tags.Allocate(RoundUp(width * perPixel, 4)));
    std::ranges::fill(tags.bytes, HalftoneContext::kFirstTableTag);
    context.tagRow = tags.bytes.data();

    BufferSlot& blank = context.slots[kBlankLineSlot];
    QUILSET_TRY(blank.Allocate(width * perPixel * 4));
    for (size_t i = 0; i < blank.bytes.size(); i += 4) {
        std::fill_n(blank.bytes.begin() + i, 3, uint8_t{255});
    }
    context.blankLine = blank.bytes.data();

    BufferSlot& scratch = context.slots[kScratchRowsSlot];
    const size_t bits = context.params.bitsPerPixel;
    QUILSET_TRY(scratch.Allocate(RoundUp(width * bits * 7, 4)));
    context.scratchRows = scratch.bytes.data();
    return EngineStatus::kOk;
}

EngineStatus AllocReplicatedTags(HalftoneContext& context) {
    const size_t rowBytes = RoundUp(size_t(context.Width()), 4);
    BufferSlot& first = context.slots[kReplicatedTagsSlot];
    QUILSET_TRY(first.Allocate(2 * rowBytes));
    context.slots[kReplicatedTagsSlot + 1].View(first.bytes.subspan(rowBytes));
    first.bytes = first.bytes.first(rowBytes);
    return EngineStatus::kOk;
}

// Without a second state every pixel uses the first state's table, whatever its tag.
void CopyFirstStateIfAlone(HalftoneContext& context) {
    if (context.stateCount != 2) context.stateB = context.stateA;
}

// The colour modes; `bits` is the mode's own depth, and dot tables exist at two bits only.
EngineStatus SetupLinePairs(HalftoneContext& context, ByteSpan block, int32_t& next, int32_t bits) {
    if (context.params.bitsPerPixel != bits) return EngineStatus::kUnsupported;
    const bool dotSizes = bits == 2;
    switch (context.setupStep) {
    case 1:
        QUILSET_TRY(AllocLinePairBuffers(context));
        QUILSET_TRY(ReadBlockNumberList(context, block));
        QUILSET_TRY(FirstListedBlock(context, next));
        QUILSET_TRY(context.AllocateCellErrorRows(dotSizes ? kCellLayers : kBilevelCellLayers));
        QUILSET_TRY(ReplicateForLinePairs(context));
        return AllocReplicatedTags(context);
    case 2:
        QUILSET_TRY(SelectBlockByResolution(context, next));
        QUILSET_TRY(RegridSeparationLut4(context.stateA, context.slots[kLutASlot]));
        if (context.stateCount == 2) {
            QUILSET_TRY(RegridSeparationLut4(context.stateB, context.slots[kLutBSlot]));
        }
        CopyFirstStateIfAlone(context);
        return EngineStatus::kOk;
    case 3:
        if (dotSizes) {
            QUILSET_TRY(DotTableBlock(context, next));
        } else {
            next = kNoBlock;
        }
        QUILSET_TRY(LoadDitherMatrix(context, block));
        QUILSET_TRY(AllocTableGroup(context, kRampBytes, dotSizes ? kDotSizeTableBytes : 0));
        QUILSET_TRY(BuildGridSteps(context));
        BuildRamp(kFlatRampPercent, kFlatRampPercent, RampOf(context));
        BuildCellThresholds(context.params.hRes, context.params.vRes, ThresholdsOf(context));
        return EngineStatus::kOk;
    case 4:
        if (!dotSizes) break;
        next = kNoBlock;
        {
            const int32_t format = static_cast<int32_t>(context.params.pixelFormat);
            const std::span<DotSize> table =
                context.slots[kDotTableSlot].As<DotSize>().subspan(HalftoneContext::kDotSizeCount);
            return BuildDotSizeTables(block, table.first<512>(), format != 6 && format != 8);
        }
    default: break;
    }
    return EngineStatus::kBadBlock;
}

// The three-channel mode names its dot table through a locator of its own form.
EngineStatus LocateThreeChannelDotTable(const SeparationState& state, int32_t& block) {
    if (state.dotTableBlock > 0) {
        block = state.dotTableBlock;
        return EngineStatus::kOk;
    }
    ByteReader reader(state.locatorBlock);
    const uint32_t lead = reader.Le32();
    const uint16_t form = reader.Le16();
    if (!reader.Ok() || lead < 4) return EngineStatus::kBadBlock;
    if (form == 1) {
        block = reader.Le16();
    } else if (form == 2) {
        const uint32_t signature = reader.At(8).Le32();
        block = reader.At(16).SignedLe16();
        if (signature != kLocatorSignature) return EngineStatus::kBadBlock;
    } else {
        return EngineStatus::kBadBlock;
    }
    return reader.Ok() ? EngineStatus::kOk : EngineStatus::kBadBlock;
}

}  // namespace

EngineStatus LocateDotTableBlock(const SeparationState& state, HalftoneType type, int32_t& block) {
    block = kNoBlock;
    if (state.dotTableBlock > 0) {
        block = state.dotTableBlock;
        return EngineStatus::kOk;
    }
    const ByteSpan locator = state.locatorBlock;
    if (locator.empty()) return EngineStatus::kOk;
    ByteReader reader(locator);
    const uint32_t lead = reader.Le32();
    const uint16_t form = reader.Le16();
    const uint32_t signature = reader.At(8).Le32();
    if (!reader.Ok() || lead != 4 || form == 0xfffe || signature != kLocatorSignature) {
        return EngineStatus::kBadBlock;
    }
    // Gray jobs of the second form have a number of their own behind the common one, which a
    // locator for other jobs may leave out.
    const int16_t named =
        reader.At(type == HalftoneType::kGray && form == 2 ? 18 : 16).SignedLe16();
    if (!reader.Ok()) return EngineStatus::kBadBlock;
    block = named;
    return EngineStatus::kOk;
}

EngineStatus SetupMode7(HalftoneContext& context, ByteSpan block, int32_t& nextBlock) {
    return SetupLinePairs(context, block, nextBlock, 2);
}

EngineStatus SetupMode8(HalftoneContext& context, ByteSpan block, int32_t& nextBlock) {
    return SetupLinePairs(context, block, nextBlock, 1);
}

EngineStatus SetupMode6(HalftoneContext& context, ByteSpan block, int32_t& nextBlock) {
    switch (context.setupStep) {
    case 1:
        QUILSET_TRY(ReadBlockNumberList(context, block));
        QUILSET_TRY(FirstListedBlock(context, nextBlock));
        QUILSET_TRY(AllocErrorRows(context, 3));
        return ReplicateForRows(context);
    case 2: {
        QUILSET_TRY(SelectBlockByResolution(context, nextBlock));
        std::array<uint8_t, 256> curve = context.stateA.outputCurve;
        const float gain = context.stateA.gains[3];
        if (gain != 1.0f) {
            for (uint8_t& byte : curve) byte = ApplyGain(byte, gain);
        }
        return BuildDensityCurve(curve, context.slots[kLutASlot]);
    }
    case 3:
        QUILSET_TRY(DotTableBlock(context, nextBlock));
        QUILSET_TRY(LoadDitherMatrix(context, block));
        QUILSET_TRY(AllocTableGroup(context, kRampBytes, kDotFractionTableBytes));
        QUILSET_TRY(BuildGridSteps(context));
        QUILSET_TRY(SelectDiffusionThresholds(2, context.params.hRes, context.params.vRes,
                                              context.stateA.classValue,
                                              context.diffusionThresholds));
        BuildRamp(kFlatRampPercent, kFlatRampPercent, RampOf(context));
        BuildRowThresholds(2, context.params.hRes, context.params.vRes, RampOf(context),
                           ThresholdsOf(context));
        return EngineStatus::kOk;
    case 4: {
        nextBlock = kNoBlock;
        const std::span<DotFraction, 256> fractions =
            context.slots[kDotTableSlot].As<DotFraction>().first<256>();
        QUILSET_TRY(ReadDotFractions(block, fractions));
        ApplyBuiltInThresholds(ThresholdsOf(context), context.params.hRes);
        NormalizeDotFractions(fractions);
        return EngineStatus::kOk;
    }
    default: break;
    }
    return EngineStatus::kBadBlock;
}

EngineStatus SetupMode11(HalftoneContext& context, ByteSpan block, int32_t& nextBlock) {
    if (context.params.bitsPerPixel != 1) return EngineStatus::kUnsupported;
    switch (context.setupStep) {
    case 1:
        QUILSET_TRY(ReadBlockNumberList(context, block));
        QUILSET_TRY(FirstListedBlock(context, nextBlock));
        return AllocErrorRows(context, 1);
    case 2: {
        QUILSET_TRY(SelectBlockByResolution(context, nextBlock));
        BufferSlot& curve = context.slots[kLutASlot];
        QUILSET_TRY(curve.Allocate(256 * sizeof(int16_t)));
        return BuildBilevelDensityCurve(context.stateA, curve.As<int16_t>().first<256>());
    }
    case 3:
        nextBlock = kNoBlock;
        QUILSET_TRY(LoadDitherMatrix(context, block));
        QUILSET_TRY(AllocTableGroup(context, kRampBytes, 0));
        QUILSET_TRY(BuildGridSteps(context));
        QUILSET_TRY(SelectDiffusionThresholds(1, context.params.hRes, context.params.vRes,
                                              context.stateA.classValue,
                                              context.diffusionThresholds));
        BuildRamp(context.stateA.classValue, context.stateA.darkPercent, RampOf(context));
        BuildRowThresholds(1, context.params.hRes, context.params.vRes, RampOf(context),
                           ThresholdsOf(context));
        return EngineStatus::kOk;
    default: break;
    }
    return EngineStatus::kBadBlock;
}

EngineStatus SetupMode10(HalftoneContext& context, ByteSpan block, int32_t& nextBlock) {
    switch (context.setupStep) {
    case 1:
        QUILSET_TRY(ReadBlockNumberList(context, block));
        QUILSET_TRY(FirstListedBlock(context, nextBlock));
        return AllocErrorRows(context, 4);
    case 2:
        QUILSET_TRY(SelectBlockByResolution(context, nextBlock));
        QUILSET_TRY(RegridTable3(context.slots[kLutASlot], context.stateA, block));
        if (context.stateCount == 2) {
            QUILSET_TRY(RegridTable3(context.slots[kLutBSlot], context.stateB, block));
        }
        CopyFirstStateIfAlone(context);
        return EngineStatus::kOk;
    case 3:
        QUILSET_TRY(LocateThreeChannelDotTable(context.stateA, nextBlock));
        // As in the other three-size modes, a chain that ends here would print blank paper.
        if (nextBlock == kNoBlock) return EngineStatus::kBadBlock;
        QUILSET_TRY(LoadDitherMatrix(context, block));
        QUILSET_TRY(AllocTableGroup(context, kThreeChannelRampBytes, kDotFractionTableBytes));
        QUILSET_TRY(BuildGridSteps(context));
        return BuiltInThresholds360(context.params.hRes, ThresholdsOf(context));
    case 4: {
        nextBlock = kNoBlock;
        if (context.params.hRes == 2880) return EngineStatus::kUnsupported;
        const std::span<uint16_t, 256> counts =
            context.slots[kLevelCountsSlot].As<uint16_t>().first<256>();
        const std::span<DotFraction, 256> fractions =
            context.slots[kDotTableSlot].As<DotFraction>().first<256>();
        QUILSET_TRY(BuildLevelCounts(context.matrixCells, counts));
        QUILSET_TRY(ReadDotFractions10(block, fractions));
        return BuildCumulativeCounts(counts, fractions,
                                     context.slots[kRampSlot].As<uint32_t>().first<768>());
    }
    default: break;
    }
    return EngineStatus::kBadBlock;
}

}  // namespace quilset
