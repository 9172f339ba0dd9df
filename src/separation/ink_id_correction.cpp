#include "separation/ink_id_correction.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <numeric>
#include <optional>
#include <string_view>

#include "common/triplet_table.h"
#include "separation/color_block_index.h"
#include "separation/reference_text.h"

namespace quilset {

namespace {

constexpr int32_t kMaxRecords = 4;
constexpr int32_t kMaxSetRows = 3;
constexpr uint8_t kRecordEnd = 0xFE;
constexpr uint8_t kListEnd = 0xFF;
constexpr uint8_t kLargestId = 127;

// The first byte of a raw reference block: a type up to 9, or already the first ID.
constexpr uint8_t kLastTypeByte = 9;
constexpr uint8_t kLowestFirstId = 30;
constexpr uint8_t kHighestFirstId = 70;

// A correction curve maps each of 256 amounts; the block of rank curves holds one a rank.
constexpr int32_t kCurveLength = 256;
// The middle of the ID scale: ranks count from it, and the 'a' and 'm' items centre rows on it.
constexpr int64_t kMiddleId = 50;

constexpr int32_t kInkOrderBlock = 980;
constexpr int32_t kReferenceIdBlock = 990;
constexpr int32_t kReferenceIndexOffset = 900;

// A set of ID rows as the correction uses them.
struct IdSet {
    int32_t count = 0;  // values a row
    int32_t rowCount = 0;
    std::array<IdRow, kMaxSetRows> rows{};
};

// Defaults of a raw reference block, by its type byte.
RankParams DefaultRankParams(int32_t type) {
    if (type == 2) return {.step = 1, .noCorrectionRange = 0, .lowestValue = 32, .upperLimit = 36};
    if (type == 3) return {.step = 1, .noCorrectionRange = 0, .lowestValue = 25, .upperLimit = 50};
    return {.step = 2, .noCorrectionRange = 3, .lowestValue = 30, .upperLimit = 20};
}

enum class Step : int32_t {
    kDone = 0,
    kInkOrder = 1,
    kReferenceIds = 2,
    kReferenceIndex = 3,
    kWeightTable = 4,
    kRankCurves = 10,
};

}  // namespace

struct InkIdContext : AllocatedFrom<EnginePool> {
    Step step = Step::kInkOrder;
    uint8_t idByte = 0;
    std::array<uint8_t, kMaxIds> inkPositions{};
    int32_t cwValueCount = 0;
    int32_t cwRecordCount = 0;
    std::array<IdRow, kMaxRecords> cwRecords{};
    IdSet measuredSet;  // the installed inks' IDs as compared
    int32_t referenceCount = 0;
    int32_t idValueCount = 0;
    int32_t idRowCount = 0;
    std::array<IdRow, kMaxIdRows> idRows{};
    IdSet referenceSet;  // the reference IDs as compared
    std::array<std::array<int32_t, kCurveLength>, kMaxIds> blendedIds{};  // by ID, by level
    Mode mode = Mode::kNone;
    EngineBuffer<uint8_t> curves;  // a curve for each ID position
    RankParams rankParams;
};

void InkIdContextDeleter::operator()(InkIdContext* correction) const { delete correction; }

namespace {

// ---- The installed inks' records ------------------------------------------------------------

bool ReadCwRecords(ByteSpan list, InkIdContext& correction) {
    size_t at = 0;
    const auto next = [&]() -> std::optional<uint8_t> {
        if (at >= list.size()) return std::nullopt;
        return list[at++];
    };
    for (;;) {
        const auto first = next();
        if (!first) return false;
        if (*first == kListEnd) break;
        if (correction.cwRecordCount == kMaxRecords || *first != 'C' || next() != 'W' ||
            next() != ':') {
            return false;
        }
        const auto id = next();
        if (!id || (correction.cwRecordCount > 0 && *id != correction.idByte)) return false;
        correction.idByte = *id;
        IdRow& record = correction.cwRecords[correction.cwRecordCount];
        int32_t count = 0;
        for (auto value = next(); value != kRecordEnd; value = next()) {
            if (!value || *value > kLargestId || count == kMaxIds) return false;
            record[count++] = *value;
        }
        if (correction.cwRecordCount > 0 && count != correction.cwValueCount) return false;
        correction.cwValueCount = count;
        ++correction.cwRecordCount;
    }
    return correction.cwRecordCount > 0;
}

// Row `row` brought to the middle ID as its mean, as `kind` says.
std::optional<IdRow> Adjusted(const IdRow& row, char kind, int32_t count) {
    if (kind == 'n') return row;
    if (count == 0) return std::nullopt;
    const int64_t sum = std::accumulate(row.begin(), row.begin() + count, int64_t{0});
    IdRow adjusted = row;
    if (kind == 'a') {
        const int64_t shift = (count / 2 + kMiddleId * count - sum) / count;
        for (int32_t i = 0; i < count; ++i) adjusted[i] = static_cast<int32_t>(row[i] + shift);
    } else {
        const int64_t mean = (sum - kMiddleId * count) / count;
        for (int32_t i = 0; i < count; ++i) {
            adjusted[i] = static_cast<int32_t>(
                ((row[i] - mean + kMiddleId) * (mean + 100) + 50) / 100 - kMiddleId);
        }
    }
    return adjusted;
}

bool BuildSetsFromItems(InkIdContext& correction, std::span<const ModeItem> items) {
    const int32_t count = std::min(correction.idValueCount, correction.cwValueCount);
    correction.measuredSet = {.count = count, .rowCount = static_cast<int32_t>(items.size())};
    correction.referenceSet = correction.measuredSet;
    for (size_t t = 0; t < items.size(); ++t) {
        const auto measured =
            Adjusted(correction.cwRecords[items[t].row - 1], items[t].kind, count);
        const auto reference = Adjusted(correction.idRows[items[t].row - 1], items[t].kind, count);
        if (!measured || !reference) return false;
        correction.measuredSet.rows[t] = *measured;
        correction.referenceSet.rows[t] = *reference;
    }
    return true;
}

// Block 990 in its raw form: a type byte (or the first ID) and the reference IDs.
bool ReadRawReference(ByteSpan block, InkIdContext& correction, int32_t inkCount) {
    const bool idFirst = block[0] >= kLowestFirstId;
    const int32_t type = idFirst ? 1 : block[0];
    const size_t count = static_cast<size_t>(inkCount == 8 ? 7 : inkCount);
    const size_t start = idFirst ? 0 : 1;
    if (count > kMaxIds || block.size() < start + count) return false;
    correction.referenceCount = static_cast<int32_t>(count);
    correction.referenceSet = {.count = static_cast<int32_t>(count), .rowCount = 1};
    for (size_t i = 0; i < count; ++i) correction.referenceSet.rows[0][i] = block[start + i];
    correction.measuredSet = {.count = correction.cwValueCount, .rowCount = 1};
    correction.measuredSet.rows[0] = correction.cwRecords[0];
    correction.mode = Mode::kSingle;
    correction.rankParams = DefaultRankParams(type);
    return true;
}

bool ReadReference(ByteSpan block, SeparationContext& engine) {
    InkIdContext& correction = *engine.inkId;
    if (block.empty()) return false;
    if (block[0] <= kLastTypeByte || (block[0] >= kLowestFirstId && block[0] <= kHighestFirstId)) {
        return ReadRawReference(block, correction, engine.state.inkCount);
    }
    constexpr std::string_view kTextMark = "zzzz";
    const std::string_view text = AsText(block);
    if (!text.starts_with(kTextMark)) return false;
    const std::optional<IcDataText> reference =
        ReadIcDataText(text.substr(kTextMark.size()), engine.params.hRes, engine.params.vRes,
                       correction.cwRecordCount);
    if (!reference) return false;
    correction.referenceCount = reference->referenceCount;
    correction.idRowCount = reference->idRowCount;
    correction.idValueCount = reference->idValueCount;
    correction.idRows = reference->idRows;
    correction.rankParams = reference->rank;
    correction.mode = reference->mode;
    return BuildSetsFromItems(correction, reference->Items());
}

// ---- The curves -------------------------------------------------------------------------------

// In 64 bits: the values of a reference text may be as large as ten digits make them.
std::optional<int32_t> RankOf(const RankParams& rank, int64_t measured, int64_t reference) {
    if (rank.step == 0) return std::nullopt;
    int64_t r = (measured - reference - rank.lowestValue + kMiddleId) / rank.step;
    r = std::min<int64_t>(r, rank.upperLimit);
    return static_cast<int32_t>(std::max<int64_t>(r, rank.lowerLimit));
}

std::optional<ByteSpan> RankCurve(ByteSpan block, std::optional<int32_t> rank) {
    if (!rank || *rank < 0 || (static_cast<size_t>(*rank) + 1) * kCurveLength > block.size()) {
        return std::nullopt;
    }
    return block.subspan(static_cast<size_t>(*rank) * kCurveLength, kCurveLength);
}

// The curve of the ID position that each entry stands for.
std::span<uint8_t> CurveAt(InkIdContext& correction, int32_t position) {
    return std::span(correction.curves)
        .subspan(static_cast<size_t>(position) * kCurveLength, kCurveLength);
}

EngineStatus BuildCurves(InkIdContext& correction, ByteSpan block, bool& built) {
    const int32_t count = std::min(correction.measuredSet.count, correction.referenceSet.count);
    const IdRow& measured = correction.measuredSet.rows[0];
    const IdRow& reference = correction.referenceSet.rows[0];
    for (int32_t i = 0; i < count; ++i) {
        if (correction.inkPositions[i] >= correction.cwValueCount) return EngineStatus::kBadBlock;
    }
    built = false;
    if (correction.mode == Mode::kSingle) {
        const bool differs = std::any_of(measured.begin(), measured.begin() + count,
                                         [&, i = 0](int32_t value) mutable {
                                             return std::abs(int64_t{value} - reference[i++]) >=
                                                    correction.rankParams.noCorrectionRange;
                                         });
        if (!differs) return EngineStatus::kOk;
        for (int32_t i = 0; i < count; ++i) {
            const auto curve =
                RankCurve(block, RankOf(correction.rankParams, measured[i], reference[i]));
            if (!curve) return EngineStatus::kBadBlock;
            std::ranges::copy(*curve, CurveAt(correction, correction.inkPositions[i]).begin());
        }
    } else {
        for (int32_t j = 0; j < count; ++j) {
            const std::span<uint8_t> out = CurveAt(correction, correction.inkPositions[j]);
            for (int32_t i = 0; i < kCurveLength; ++i) {
                const auto curve = RankCurve(
                    block,
                    RankOf(correction.rankParams, correction.blendedIds[j][i], reference[j]));
                if (!curve) return EngineStatus::kBadBlock;
                out[i] = (*curve)[i];
            }
        }
    }
    built = true;
    return EngineStatus::kOk;
}

void ApplyCurves(SeparationContext& engine) {
    InkIdContext& correction = *engine.inkId;
    SeparationState& state = engine.state;
    const int32_t count = std::min(correction.measuredSet.count, correction.referenceSet.count);
    const int32_t channels = std::min(count, state.inkCount);
    std::span<uint8_t> table(engine.lut);
    for (size_t node = 0; node < table.size(); node += static_cast<size_t>(state.inkCount)) {
        for (int32_t channel = 0; channel < channels; ++channel) {
            uint8_t& value = table[node + channel];
            value = CurveAt(correction, channel)[value];
        }
    }
    if (!state.fineRamp) return;
    const FineRampTable& ramp = *state.fineRamp;
    const int32_t shift = ramp.bitsPerValue - 8;
    const int32_t fineChannels = std::min(count, ramp.channelCount);
    for (int32_t level = 0; level < ramp.levelCount; ++level) {
        for (int32_t channel = 0; channel < fineChannels; ++channel) {
            const std::span<const uint8_t> curve = CurveAt(correction, channel);
            uint16_t& value =
                engine.fineRampValues[static_cast<size_t>(level) * ramp.channelCount + channel];
            const int32_t coarse = value >> shift;
            const int32_t fraction = value & ((1 << shift) - 1);
            int32_t mapped = 0;
            if (coarse > 254) {
                mapped = curve[255] << shift;
            } else {
                mapped = (curve[coarse] << shift) + fraction * (curve[coarse + 1] - curve[coarse]);
            }
            value = static_cast<uint16_t>(mapped);
        }
    }
}

// ---- The weight table of dual mode --------------------------------------------------------------

EngineStatus BlendIds(InkIdContext& correction, ByteSpan block) {
    const std::optional<TripletTable> table = TripletTable::Read(block);
    if (!table) return EngineStatus::kBadBlock;
    const bool thinned = table->EntryCount() == 512;
    const std::array<int16_t, 3> weights = table->Weights();
    const int32_t count = std::min(correction.measuredSet.count, correction.referenceSet.count);
    for (int32_t j = 0; j < count; ++j) {
        correction.blendedIds[j][0] = correction.measuredSet.rows[0][j];
        for (int32_t i = 1; i < kCurveLength; ++i) {
            const int32_t entry = thinned ? 2 * i + 1 : i;
            int64_t sum = 0;
            int64_t total = 0;
            for (int32_t k = 0; k < 3; ++k) {
                const int64_t share = int64_t{table->Sample(entry, k)} * weights[k];
                sum += int64_t{correction.measuredSet.rows[k][j]} * share;
                total += share;
            }
            if (total == 0) return EngineStatus::kBadBlock;
            correction.blendedIds[j][i] = static_cast<int32_t>(sum / total);
        }
    }
    return EngineStatus::kOk;
}

// Reads the ink order block: the record whose key is the records' id gives the positions.
bool ReadInkOrder(ByteSpan block, InkIdContext& correction) {
    size_t at = 0;
    for (;;) {
        if (at >= block.size()) return false;
        const uint8_t key = block[at++];
        if (key == kListEnd) return true;
        size_t count = 0;
        for (;; ++at, ++count) {
            if (at >= block.size()) return false;
            if (block[at] == kRecordEnd) break;
            if (key == correction.idByte && count < kMaxIds)
                correction.inkPositions[count] = block[at];
        }
        ++at;
    }
}

}  // namespace

EngineStatus StartInkIdCorrection(SeparationContext& engine, int32_t& nextBlock) {
    nextBlock = kNoBlock;
    engine.inkId.reset(new InkIdContext());
    if (!engine.inkId) return EngineStatus::kOutOfMemory;
    InkIdContext& correction = *engine.inkId;
    std::iota(correction.inkPositions.begin(), correction.inkPositions.end(), 0);
    // Records without values leave nothing to correct: no correction, as for no records at all.
    if (!ReadCwRecords(engine.Property(PropertyKey::kInkIdRecords), correction) ||
        correction.cwValueCount == 0) {
        return EngineStatus::kOk;
    }
    if (!correction.curves.Allocate(static_cast<size_t>(correction.cwValueCount) * kCurveLength)) {
        return EngineStatus::kOutOfMemory;
    }
    // Positions that no ID sets keep their values.
    for (int32_t position = 0; position < correction.cwValueCount; ++position) {
        std::iota(CurveAt(correction, position).begin(), CurveAt(correction, position).end(), 0);
    }
    correction.step = Step::kInkOrder;
    nextBlock = kInkOrderBlock;
    return EngineStatus::kOk;
}

EngineStatus StepInkIdCorrection(SeparationContext& engine, ByteSpan block, int32_t& nextBlock) {
    nextBlock = kNoBlock;
    InkIdContext& correction = *engine.inkId;
    switch (correction.step) {
    case Step::kInkOrder:
        if (!ReadInkOrder(block, correction)) return EngineStatus::kBadBlock;
        correction.step = Step::kReferenceIds;
        nextBlock = kReferenceIdBlock;
        return EngineStatus::kOk;

    case Step::kReferenceIds:
        if (!ReadReference(block, engine)) return EngineStatus::kBadBlock;
        if (correction.referenceCount != correction.cwValueCount) {
            correction.step = Step::kDone;
            return EngineStatus::kOk;
        }
        correction.step = Step::kReferenceIndex;
        if (engine.indexVersion < kLongRowIndexVersion) {
            if (correction.mode == Mode::kDual) return EngineStatus::kBadBlock;
            nextBlock = AddBlockNumbers(engine.groupBase, kReferenceIndexOffset);
        } else if (correction.mode == Mode::kDual) {
            correction.step = Step::kWeightTable;
            nextBlock = engine.state.dotTableBlock;
        } else {
            correction.step = Step::kRankCurves;
            nextBlock = AddBlockNumbers(engine.groupBase, engine.inkIdRowOffset);
        }
        return EngineStatus::kOk;

    case Step::kReferenceIndex: {
        // Matched as the colour index is, with index key 0; the engine's fields stay as they are.
        const IndexMatch match = MatchColorBlockIndex(engine.IndexKeysFor(0), block);
        if (match.status != EngineStatus::kOk) return match.status;
        correction.step = Step::kRankCurves;
        nextBlock = match.row->mainBlock;
        return EngineStatus::kOk;
    }

    case Step::kWeightTable:
        if (const EngineStatus status = BlendIds(correction, block); status != EngineStatus::kOk) {
            return status;
        }
        correction.step = Step::kRankCurves;
        nextBlock = AddBlockNumbers(engine.groupBase, engine.inkIdRowOffset);
        return EngineStatus::kOk;

    case Step::kRankCurves: {
        bool built = false;
        if (const EngineStatus status = BuildCurves(correction, block, built);
            status != EngineStatus::kOk) {
            return status;
        }
        if (built) ApplyCurves(engine);
        correction.step = Step::kDone;
        return EngineStatus::kOk;
    }

    case Step::kDone: break;
    }
    return EngineStatus::kBadBlock;
}

}  // namespace quilset
