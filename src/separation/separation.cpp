#include "separation/separation.h"

#include "separation/adjustments.h"
#include "separation/color_block_index.h"
#include "separation/color_table.h"
#include "separation/ink_id_correction.h"
#include "separation/output_curve.h"
#include "separation/separation_context.h"

namespace quilset {
namespace {

constexpr int32_t kUnsetVersion = 0;
constexpr int32_t kVersionForUnset = 3;
constexpr int32_t kSelectorForUnset = 2;
constexpr int32_t kSelectorMeaningKey4 = 2;
constexpr int32_t kVariantWithKey4 = 1;
constexpr int32_t kVariantWithKey0 = 4;
constexpr int32_t kColorIndexKey = 4;

// Which base number the optional block is counted from.
size_t OptionalBase(const SeparationContext& engine) {
    const ByteSpan base = engine.Property(PropertyKey::kOptionalBase);
    if (base.empty()) return 0;
    if (base[0] == 2) return 1;
    if (base[0] == 3) return 2;
    return 0;
}

bool WantsOptionalBlock(const SeparationContext& engine) {
    const ByteSpan name = engine.Property(PropertyKey::kOptionalBlockName);
    return !name.empty() && name[0] != 0;
}

// The next of the auxiliary blocks and the colour table, from `from` on.
void NameNextBlock(SeparationContext& engine, ChainStep from, int32_t& nextBlock) {
    if (from <= ChainStep::kAuxBlockA && engine.auxBlockA != kNoBlock) {
        nextBlock = engine.auxBlockA;
        engine.chainStep = ChainStep::kAuxBlockA;
    } else if (from <= ChainStep::kAuxBlockB && engine.auxBlockB != kNoBlock) {
        nextBlock = engine.auxBlockB;
        engine.chainStep = ChainStep::kAuxBlockB;
    } else {
        nextBlock = engine.mainBlock;
        engine.chainStep = ChainStep::kColorTable;
    }
}

// The optional block goes into auxiliary table A, auxiliary block A into table B.
EngineStatus FeedAuxColorTable(SeparationContext& engine, ByteSpan block, AuxColorTable& table,
                               ChainStep from, int32_t& nextBlock) {
    const EngineStatus status = ReadAuxColorTable(block, table);
    if (status == EngineStatus::kOk) NameNextBlock(engine, from, nextBlock);
    return status;
}

EngineStatus FeedIndex(SeparationContext& engine, ByteSpan block, int32_t& nextBlock) {
    engine.chainStep = ChainStep::kOptionalBlock;
    const IndexKeys keys = engine.IndexKeysFor(engine.indexKey);
    const IndexMatch match = MatchColorBlockIndex(keys, block);
    engine.indexVersion = match.version;
    engine.defaultIndexKey = match.defaultIndexKey;
    engine.indexKey = match.indexKey;
    engine.baseNumbers = match.baseNumbers;
    if (match.version < kLongRowIndexVersion) {
        engine.optionalOffset = engine.auxBlockA = engine.auxBlockB = kNoBlock;
        engine.inkIdRowOffset = kNoBlock;
        engine.state.dotTableBlock = kNoBlock;
    } else if (match.lastRowRead) {
        engine.optionalOffset = match.lastRowRead->optionalOffset;
        engine.auxBlockA = match.lastRowRead->auxBlockA;
        engine.auxBlockB = match.lastRowRead->auxBlockB;
        engine.inkIdRowOffset = match.lastRowRead->inkIdRowOffset;
    }
    int32_t found = 0;
    if (match.row) {
        const IndexRowBlocks& row = *match.row;
        engine.mainBlock = row.mainBlock;
        engine.firstHalftoneBlock = row.firstHalftoneBlock;
        engine.inkIdRowOffset = row.inkIdRowOffset;
        engine.optionalOffset = row.optionalOffset;
        engine.auxBlockA = row.auxBlockA;
        engine.auxBlockB = row.auxBlockB;
        engine.dotTableBlock = keys.grayJob ? row.grayDotTable : row.colorDotTable;
        found = row.mainBlock;
    }
    if (match.status == EngineStatus::kOutOfMemory) found = -1;
    nextBlock = found;
    constexpr int32_t kBlockGroup = 1000;  // the blocks of one colour set share a thousand
    engine.groupBase = found / kBlockGroup * kBlockGroup;

    // The next block is named even when no row matched; the caller stops on the status.
    if (engine.optionalOffset != kNoBlock && WantsOptionalBlock(engine)) {
        nextBlock =
            AddBlockNumbers(engine.baseNumbers[OptionalBase(engine)], engine.optionalOffset);
    } else {
        engine.optionalOffset = kNoBlock;
        NameNextBlock(engine, ChainStep::kAuxBlockA, nextBlock);
    }
    if (found == 0) return EngineStatus::kBadBlock;
    if (found < 0) return EngineStatus::kOutOfMemory;
    return EngineStatus::kOk;
}

// After the ink adjustments and any ink-ID correction.
EngineStatus Finish(SeparationContext& engine, int32_t& nextBlock) {
    engine.inkId.reset();
    engine.chainStep = ChainStep::kDone;
    nextBlock = kNoBlock;
    return ApplyOutputGain(engine);
}

EngineStatus FeedColorTable(SeparationContext& engine, ByteSpan block, int32_t& nextBlock) {
    engine.chainStep = ChainStep::kInkId;
    if (block.size() <= kColorTableFormByte) return EngineStatus::kBadBlock;
    const EngineStatus read = block[kColorTableFormByte] == kTaggedForm
                                  ? ReadTaggedColorTable(engine, block)
                                  : ReadBinaryColorTable(engine, block);
    if (read != EngineStatus::kOk) return read;
    // The tone curves under kToneCurves change nothing.
    if (WantsInkLimit(engine)) ApplyInkLimit(engine);
    BuildOutputCurve(engine);

    if (const auto curves = ApplyCurveBlockProperty(engine)) {
        nextBlock = kNoBlock;
        engine.chainStep = ChainStep::kDone;
        return *curves;
    }
    if (const auto calibration = ApplyCalibration(engine)) {
        nextBlock = kNoBlock;
        engine.chainStep = ChainStep::kDone;
        return *calibration;
    }
    const EngineStatus started = StartInkIdCorrection(engine, nextBlock);
    if (started != EngineStatus::kOk) return started;
    if (nextBlock != kNoBlock) return EngineStatus::kOk;
    return Finish(engine, nextBlock);
}

EngineStatus FeedInkIdBlock(SeparationContext& engine, ByteSpan block, int32_t& nextBlock) {
    if (!engine.inkId) return EngineStatus::kBadBlock;
    const EngineStatus status = StepInkIdCorrection(engine, block, nextBlock);
    if (status != EngineStatus::kOk) {
        engine.inkId.reset();
        return status;
    }
    if (nextBlock != kNoBlock) return EngineStatus::kOk;
    return Finish(engine, nextBlock);
}

}  // namespace

IndexKeys SeparationContext::IndexKeysFor(int32_t key) const {
    return {.version = params.version,
            .indexKey = key,
            .separationKey = job.separationKey,
            .planeType = job.planeType,
            .hRes = params.hRes,
            .vRes = params.vRes,
            .bitsPerPixel = params.bitsPerPixel,
            .grayJob = params.pixelFormat == PixelFormat::kGray,
            .defaultIndexKey = defaultIndexKey};
}

ByteSpan SeparationContext::Property(PropertyKey key) const {
    for (const quilset::Property& property : job.properties) {
        if (property.key == key) return property.value;
    }
    return {};
}

void SeparationContextDeleter::operator()(SeparationContext* engine) const { delete engine; }

EngineStatus CreateSeparationEngine(const SeparationJobBlock& job, const HalftoneParams& params,
                                    int32_t& firstBlock, SeparationContextPtr& engine) {
    firstBlock = 0;
    engine.reset();
    SeparationContextPtr made(new SeparationContext(job, params));
    if (!made) return EngineStatus::kOutOfMemory;
    if (made->params.version == kUnsetVersion) {
        made->params.version = kVersionForUnset;
        made->job.indexSelector = kSelectorForUnset;
    }
    made->indexKey = static_cast<int16_t>(made->job.indexSelector);
    if (made->job.indexSelector == kSelectorMeaningKey4) made->indexKey = kColorIndexKey;
    if (made->job.jobVariant == kVariantWithKey4) made->indexKey = kColorIndexKey;
    if (made->job.jobVariant == kVariantWithKey0) {
        made->indexKey = 0;
        made->job.indexSelector = 0;
    }
    made->chainStep = ChainStep::kIndex;
    engine = std::move(made);
    return EngineStatus::kOk;
}

EngineStatus FeedSeparationBlock(SeparationContext& engine, ByteSpan block, int32_t& nextBlock) {
    nextBlock = kNoBlock;
    switch (engine.chainStep) {
    case ChainStep::kIndex: return FeedIndex(engine, block, nextBlock);
    case ChainStep::kOptionalBlock:
        return FeedAuxColorTable(engine, block, engine.auxTableA, ChainStep::kAuxBlockA, nextBlock);
    case ChainStep::kAuxBlockA:
        return FeedAuxColorTable(engine, block, engine.auxTableB, ChainStep::kAuxBlockB, nextBlock);
    case ChainStep::kAuxBlockB:
        if (const EngineStatus status = CheckAuxBlockB(block); status != EngineStatus::kOk) {
            return status;
        }
        NameNextBlock(engine, ChainStep::kColorTable, nextBlock);
        return EngineStatus::kOk;
    case ChainStep::kColorTable: return FeedColorTable(engine, block, nextBlock);
    case ChainStep::kInkId: return FeedInkIdBlock(engine, block, nextBlock);
    case ChainStep::kDone: break;
    }
    return EngineStatus::kBadBlock;
}

const SeparationState& GetSeparationState(const SeparationContext& engine) { return engine.state; }

EngineStatus SetSeparationGains(SeparationContext& engine, float gain0, float gain1, float gain2,
                                float gain3) {
    engine.state.gains = {gain0, gain1, gain2, gain3};
    return EngineStatus::kOk;
}

EngineStatus DestroySeparationEngine(SeparationContextPtr& engine) {
    engine.reset();
    return EngineStatus::kOk;
}

}  // namespace quilset
