#include "separation/adjustments.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "common/calibration_file.h"
#include "common/text_table_cursor.h"
#include "separation/tone_formulas.h"

namespace quilset {
namespace {

constexpr size_t kCurveSize = 256;  // an output amount for each input amount
using Curve = std::array<uint8_t, kCurveSize>;

constexpr size_t kCurvesOffset = 2;
constexpr int32_t kMaxCurves = 8;

// The curve that each channel takes, by ink-count code.
struct CurveLayout {
    int32_t code;
    int32_t inkCount;
    std::array<int32_t, kMaxCurves> curveOfChannel;
};
constexpr CurveLayout kCurveLayouts[] = {
    {.code = 4, .inkCount = 8, .curveOfChannel = {1, 4, 2, 5, 3, 0, 6, 7}},
    {.code = 3, .inkCount = 6, .curveOfChannel = {1, 4, 2, 5, 3, 0}},
    {.code = 2, .inkCount = 4, .curveOfChannel = {1, 2, 3, 0}},
};
constexpr int32_t kDensityDomainCode = 2;

// The curve that each table of a calibration slot becomes.
constexpr std::array<int32_t, kMaxCurves> kCurveOfSlotTable = {1, 2, 3, 0, 4, 5, 6, 7};

// The density curve U of a table's percentages, and its inverse F.
struct DensityCurves {
    Curve forward{};
    Curve inverse{};
};

DensityCurves MakeDensityCurves(int32_t classValue, int32_t darkPercent) {
    DensityCurves curves;
    Curve& u = curves.forward;
    for (int32_t i = 0; i < 256; ++i) {
        const int32_t divisor = DensityDivisor(classValue, darkPercent, i);
        u[i] = static_cast<uint8_t>((255 * i + divisor / 2) / divisor);
    }
    int32_t j = 0;
    for (int32_t k = 1; k < 256; ++k) {
        while (k > u[j] && j < 255) ++j;
        if (j == 255) {
            curves.inverse[k] = 255;
            continue;
        }
        // u[j - 1] < k <= u[j]: j is never 0 here, and the divisor never 0.
        const int32_t below = u[j - 1];
        curves.inverse[k] =
            static_cast<uint8_t>(((u[j] - k) * (j - 1) + (k - below) * j) / (u[j] - below));
    }
    return curves;
}

const CurveLayout* LayoutOf(int32_t code) {
    for (const CurveLayout& layout : kCurveLayouts) {
        if (layout.code == code) return &layout;
    }
    return nullptr;
}

int32_t CodeForInkCount(int32_t inkCount) {
    if (inkCount == 8) return 4;
    if (inkCount == 4) return 2;
    return 3;
}

// The most rows a calibration header holds, and the limits of its name list.
constexpr size_t kMaxSlotRows = 300;
constexpr SlotHeaderLimits kSlotHeaderLimits{.names = 200, .nameLength = 199};

// A curve block as big as the largest ink count needs.
using CurveBlock = std::array<uint8_t, kCurvesOffset + kMaxCurves * kCurveSize>;

// Copies the tables of slot `slot` into the curve block, each as the curve it stands for: tables
// 0 to 3 always, 4 and 5 for six and eight inks, 6 and 7 for eight. A slot is inkCount tables
// of 256 bytes. False when the file has no such slot.
bool CopySlotTables(ByteSpan file, int32_t slot, int32_t inkCount, CurveBlock& block) {
    const std::optional<size_t> slotArea = CalibrationSlotAreaStart(AsText(file));
    if (!slotArea || slot < 0) return false;
    const uint64_t slotSize = static_cast<uint64_t>(inkCount) * kCurveSize;
    const uint64_t start = *slotArea + static_cast<uint64_t>(slot) * slotSize;
    if (start + slotSize > file.size()) return false;
    const ByteSpan tables = file.subspan(start, slotSize);
    const int32_t tableCount = inkCount == 8 ? 8 : inkCount == 6 ? 6 : 4;
    for (int32_t table = 0; table < std::min(tableCount, inkCount); ++table) {
        const ByteSpan from = tables.subspan(static_cast<size_t>(table) * kCurveSize, kCurveSize);
        std::ranges::copy(from, block.begin() + kCurvesOffset +
                                    static_cast<ptrdiff_t>(kCurveOfSlotTable[table]) * kCurveSize);
    }
    return true;
}

// Where the text header of a calibration file starts, after the checks of a "TUNA" header.
struct HeaderStart {
    EngineStatus status = EngineStatus::kOk;
    size_t offset = 0;
};

HeaderStart FindHeader(ByteSpan file) {
    constexpr std::string_view kBinaryHeaderMark = "TUNA";
    // Where the binary header keeps what is checked: the format byte (2), the 32-bit offset of
    // the text, the layout byte (1) and the 16-bit ink-count code (2 to 4).
    constexpr size_t kFormatAt = 96;
    constexpr size_t kTextOffsetAt = 100;
    constexpr size_t kLayoutAt = 256;
    constexpr size_t kInkCodeAt = 264;
    if (!AsText(file).starts_with(kBinaryHeaderMark)) return {};
    ByteReader reader(file);
    const uint8_t format = reader.At(kFormatAt).U8();
    const uint32_t offset = reader.At(kTextOffsetAt).Le32();
    const uint8_t layout = reader.At(kLayoutAt).U8();
    const uint16_t codes = reader.At(kInkCodeAt).Le16();
    if (!reader.Ok() || offset > file.size()) return {.status = EngineStatus::kBadBlock};
    if (format != 2 || codes < 2 || codes > 4) {
        return {.status = EngineStatus::kBadCalibrationVersion};
    }
    if (layout != 1) return {.status = EngineStatus::kBadCalibrationHeader};
    return {.offset = offset};
}

uint8_t GainedByte(int64_t gain, int64_t value, int64_t limit) {
    return static_cast<uint8_t>(std::clamp<int64_t>((gain * value + 512) / 1024, 0, limit));
}

}  // namespace

EngineStatus ApplyCurveBlock(ByteSpan block, SeparationContext& engine) {
    SeparationState& state = engine.state;
    const CurveLayout* layout = block.empty() ? nullptr : LayoutOf(block[0]);
    if (layout == nullptr || layout->inkCount != state.inkCount) return EngineStatus::kUnsupported;
    if (block.size() < kCurvesOffset + static_cast<size_t>(layout->inkCount) * kCurveSize) {
        return EngineStatus::kBadBlock;
    }
    const auto curve = [&](int32_t number) {
        return block.subspan(kCurvesOffset + static_cast<size_t>(number) * kCurveSize, kCurveSize);
    };
    const DensityCurves density = MakeDensityCurves(state.classValue, state.darkPercent);
    const bool densityDomain = layout->code == kDensityDomainCode;

    std::span<uint8_t> table(engine.lut);
    for (size_t node = 0; node < table.size(); node += static_cast<size_t>(state.inkCount)) {
        for (int32_t channel = 0; channel < state.inkCount; ++channel) {
            const ByteSpan ink = curve(layout->curveOfChannel[channel]);
            uint8_t& value = table[node + channel];
            value = densityDomain ? density.inverse[ink[density.forward[value]]] : ink[value];
        }
    }
    const ByteSpan key = curve(0);
    for (uint8_t& value : state.outputCurve) {
        value = density.inverse[key[density.forward[value]]];
    }
    return EngineStatus::kOk;
}

std::optional<EngineStatus> ApplyCurveBlockProperty(SeparationContext& engine) {
    const ByteSpan block = engine.Property(PropertyKey::kCurveBlock);
    if (block.empty()) return std::nullopt;
    return ApplyCurveBlock(block, engine);
}

std::optional<EngineStatus> ApplyCalibration(SeparationContext& engine) {
    const ByteSpan file = engine.Property(PropertyKey::kCalibrationTable);
    if (file.empty()) return std::nullopt;
    const int32_t inkCount = engine.state.inkCount;

    const HeaderStart header = FindHeader(file);
    if (header.status != EngineStatus::kOk) return header.status;
    const SlotKeys keys = {.hRes = engine.params.hRes,
                           .vRes = engine.params.vRes,
                           .separationKey = engine.job.separationKey,
                           .planeType = engine.job.planeType,
                           .bitsPerPixel = engine.params.bitsPerPixel};
    const SlotMatch match = FindCalibrationSlot(keys, AsText(file.subspan(header.offset)));
    if (match.status != EngineStatus::kOk) return match.status;

    CurveBlock block{};
    block[0] = static_cast<uint8_t>(CodeForInkCount(inkCount));
    block[1] = 1;
    if (!CopySlotTables(file, match.slot, inkCount, block)) return EngineStatus::kBadBlock;
    // A slot for another ink count changes nothing, deliberately: the job prints uncalibrated.
    static_cast<void>(ApplyCurveBlock(block, engine));
    return EngineStatus::kOk;
}

SlotMatch FindCalibrationSlot(const SlotKeys& keys, std::string_view header) {
    EngineBuffer<CalibrationSlotRow> rows;
    if (!rows.Allocate(kMaxSlotRows)) return {.status = EngineStatus::kOutOfMemory};
    const auto read =
        ReadCalibrationSlotRows(header, TextTableCursor::Flavor::kPlain, kSlotHeaderLimits, rows);
    if (!read) return {.status = EngineStatus::kBadBlock};
    SlotMatch match{.headerLength = read->length};
    for (const CalibrationSlotRow& row : std::span(rows).first(read->rowCount)) {
        if (row.hRes == keys.hRes && row.vRes == keys.vRes &&
            row.separationKey == keys.separationKey && row.planeType == keys.planeType &&
            row.bitsPerPixel == keys.bitsPerPixel) {
            match.slot = row.slot;
        }
    }
    return match;
}

EngineStatus ApplyOutputGain(SeparationContext& engine) {
    constexpr int32_t kUnity = 1024;
    constexpr int64_t kFineRampLimit = 4079;
    const ByteSpan value = engine.Property(PropertyKey::kOutputGain);
    if (value.empty()) return EngineStatus::kOk;
    int32_t gain = 0;
    if (value.size() != sizeof gain) return EngineStatus::kBadBlock;
    std::memcpy(&gain, value.data(), sizeof gain);
    if (gain == kUnity) return EngineStatus::kOk;
    SeparationState& state = engine.state;
    if (state.tableKind == 0) return EngineStatus::kBadBlock;

    // The gain map M, in unsigned arithmetic: the level whose density is the gained one.
    std::array<uint32_t, 256> density{};
    for (int32_t i = 0; i < 256; ++i) {
        const uint32_t divisor = UnsignedDensityDivisor(state.classValue, state.darkPercent, i);
        density[i] = (255U * static_cast<uint32_t>(i) + divisor / 2) / divisor;
    }
    Curve map{};
    for (int32_t k = 0; k < 256; ++k) {
        const uint32_t gained = (static_cast<uint32_t>(gain) * density[k] + 512U) / 1024U;
        const auto found = std::ranges::find_if(density, [&](uint32_t d) { return d >= gained; });
        if (found != density.end()) {
            map[k] = static_cast<uint8_t>(found - density.begin());
        } else {
            map[k] = k == 0 ? 0 : map[k - 1];
        }
    }

    for (uint8_t& entry : state.outputCurve) entry = map[entry];
    for (uint8_t& byte : engine.lut) {
        byte = state.tableKind == 1 ? map[byte] : GainedByte(gain, byte, 255);
    }
    for (uint16_t& fine : engine.fineRampValues) {
        fine = static_cast<uint16_t>(
            std::clamp<int64_t>((int64_t{gain} * fine + 512) / 1024, 0, kFineRampLimit));
    }
    return EngineStatus::kOk;
}

}  // namespace quilset
