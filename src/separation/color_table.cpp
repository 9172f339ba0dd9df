#include "separation/color_table.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string_view>

#include "separation/tone_formulas.h"

namespace quilset {
namespace {

constexpr int32_t kMaxChannels = SeparationState::kMaxChannels;
constexpr int32_t kFillCodeKeepsRampFill = 50;
constexpr int32_t kJobVariantWithoutFill = 1;

// Binary form.
constexpr uint8_t kFourInputForm = 128;
constexpr size_t kLocatorField = 16;
constexpr size_t kKindField = 24;
constexpr size_t kPercentFields = 48;  // two big-endian int16
constexpr size_t kCountFields = 72;
constexpr int32_t kKindWithKeyInChannel5 = 4;
constexpr int32_t kChannel5 = 5;

// Tagged form.
constexpr size_t kDirectoryCountField = 20;
constexpr size_t kDirectoryStart = 24;
constexpr size_t kDirectoryEntrySize = 8;
constexpr size_t kChunkFieldsOffset = 4;  // a chunk's fields start this far behind its offset
constexpr uint8_t kKeyInkId = 0;
constexpr uint8_t kNoInk = 255;

int32_t StoredKind(int32_t kind) { return kind == 2 ? 1 : kind; }

bool KindHasRampFill(int32_t kind) { return kind == 1 || (kind >= 3 && kind <= 6); }

bool NoRampFill(const SeparationContext& engine) {
    return (engine.params.pixelFormat != PixelFormat::kGray &&
            engine.job.fillCode != kFillCodeKeepsRampFill) ||
           engine.job.jobVariant == kJobVariantWithoutFill;
}

bool HalftoneTypeSet(const SeparationContext& engine) {
    return engine.params.halftoneType != HalftoneType::kGray;
}

// Starts at 0, rises strictly and ends at 255, as the interpolation needs.
bool IsNodeList(ByteSpan nodes) {
    return nodes.size() >= 2 && nodes.front() == 0 && nodes.back() == 255 &&
           std::ranges::adjacent_find(nodes, std::greater_equal<>()) == nodes.end();
}

// The grid of a table as a block gives it, checked before anything is stored.
struct Grid {
    bool fourInputs = false;
    int32_t inkCount = 0;
    std::array<int32_t, SeparationState::kAxisCount> counts{1, 1, 1, 1};
    std::array<ByteSpan, SeparationState::kAxisCount> nodeLists{};

    bool Valid() const {
        if (inkCount < 1 || inkCount > kMaxChannels) return false;
        const int32_t axes = fourInputs ? 4 : 3;
        for (int32_t axis = 0; axis < axes; ++axis) {
            if (counts[axis] > SeparationState::kMaxNodes) return false;
            if (std::ssize(nodeLists[axis]) != counts[axis] || !IsNodeList(nodeLists[axis])) {
                return false;
            }
        }
        return true;
    }

    size_t TableSize() const {
        size_t size = static_cast<size_t>(inkCount);
        for (const int32_t count : counts) size *= static_cast<size_t>(count);
        return size;
    }
};

void StoreGrid(const Grid& grid, SeparationState& state) {
    state.inkCount = grid.inkCount;
    state.gridCounts = grid.counts;
    state.nodeLists = {};
    for (size_t axis = 0; axis < grid.nodeLists.size(); ++axis) {
        std::ranges::copy(grid.nodeLists[axis], state.nodeLists[axis].begin());
    }
}

// Byte offset of node (i0, i1, i2, i3) in the table.
size_t NodeOffset(const SeparationState& state, int32_t i0, int32_t i1, int32_t i2, int32_t i3) {
    const auto& g = state.gridCounts;
    return static_cast<size_t>(((i0 * g[1] + i1) * g[2] + i2) * g[3] + i3) *
           static_cast<size_t>(state.inkCount);
}

EngineStatus StoreTable(SeparationContext& engine, ByteSpan table) {
    if (!engine.lut.Assign(table)) return EngineStatus::kOutOfMemory;
    engine.state.lutData = std::span(engine.lut);
    return EngineStatus::kOk;
}

void DropFineRamp(SeparationContext& engine) {
    engine.fineRampValues.Free();
    engine.state.fineRamp.reset();
}

// Node `offset` becomes `key` on the key channel and 0 on every other channel.
void SetKeyNode(SeparationContext& engine, size_t offset, uint8_t key) {
    const std::span node = std::span(engine.lut).subspan(offset, engine.state.inkCount);
    std::ranges::fill(node, 0);
    node[engine.keyChannel] = key;
}

// The inverse of the density curve U(j) = 255 j / T[j], worked out in double, for the key axis
// of a binary four-input table.
std::array<uint8_t, 256> InverseDensityCurve(int32_t classValue, int32_t darkPercent) {
    const auto forward = [&](int32_t j) {
        return 255.0 * j / UnsignedDensityDivisor(classValue, darkPercent, j);
    };
    std::array<uint8_t, 256> inverse{};
    int32_t j = 0;
    double current = 0;
    double previous = 0;
    for (int32_t k = 1; k < 256; ++k) {
        while (k > current && j < 255) {
            previous = current;
            current = forward(++j);
        }
        const double between =
            ((current - k) * (j - 1) + (k - previous) * j) / (current - previous);
        inverse[k] = static_cast<uint8_t>(j == 255 ? 255 : static_cast<int32_t>(between));
    }
    return inverse;
}

// ---- Binary form ------------------------------------------------------------------------------

EngineStatus BinaryRampFill(SeparationContext& engine, const Grid& grid, ByteSpan ramp) {
    SeparationState& state = engine.state;
    if (!grid.fourInputs) {
        for (int32_t i = 0; i < grid.counts[0]; ++i) {
            const size_t node = NodeOffset(state, i, i, i, 0);
            SetKeyNode(engine, node, ramp[i]);
            if ((state.tableKind == 3 || state.tableKind == 4) && HalftoneTypeSet(engine)) {
                uint8_t& key = engine.lut[node + engine.keyChannel];
                key = DensityStep(key, state.classValue, state.darkPercent);
            }
        }
        return EngineStatus::kOk;
    }
    const std::array<uint8_t, 256> inverse =
        InverseDensityCurve(state.classValue, state.darkPercent);
    for (int32_t n = 0; n < grid.counts[3]; ++n) {
        const std::span node =
            std::span(engine.lut).subspan(NodeOffset(state, 0, 0, 0, n), state.inkCount);
        std::ranges::fill(node.first(node.size() - 1), 0);
        node.back() = inverse[node.back()];
    }
    return EngineStatus::kOk;
}

// ---- Tagged form ------------------------------------------------------------------------------

// The chunks of a tagged block, by tag; a later chunk of a tag overrides an earlier one.
class TagDirectory {
public:
    // Nothing when the directory does not fit the block.
    static std::optional<TagDirectory> Read(ByteSpan block) {
        ByteReader reader(block);
        const uint64_t count = reader.At(kDirectoryCountField).Le32();
        if (!reader.Ok() || count > (block.size() - kDirectoryStart) / kDirectoryEntrySize) {
            return std::nullopt;
        }
        return TagDirectory(block, static_cast<size_t>(count));
    }

    size_t Count() const { return count_; }
    std::string_view Tag(size_t entry) const {
        return AsText(block_.subspan(kDirectoryStart + entry * kDirectoryEntrySize, 4));
    }
    // A reader at the chunk's field 0.
    ByteReader Fields(size_t entry) const {
        ByteReader reader(block_);
        const uint64_t offset =
            ReadLe32(&block_[kDirectoryStart + entry * kDirectoryEntrySize + 4]);
        reader.At(offset > block_.size() ? block_.size() + 1 : offset + kChunkFieldsOffset);
        return reader;
    }
    bool Has(std::string_view tag) const {
        for (size_t entry = 0; entry < count_; ++entry) {
            if (Tag(entry) == tag) return true;
        }
        return false;
    }

private:
    TagDirectory(ByteSpan block, size_t count) : block_(block), count_(count) {}

    ByteSpan block_;
    size_t count_;
};

// What the chunks of a tagged table gave.
struct TaggedChunks {
    std::optional<Grid> grid;
    ByteSpan table;
    std::array<uint8_t, 16> inkIds{};
    std::optional<int32_t> keyChannel;
    int32_t tableKind = 0;
    std::optional<ByteSpan> ramp;  // from the ramp's first value to the block's end
    std::optional<FineRampTable> fineRamp;
    ByteSpan fineRampValues;  // little-endian
};

bool ReadClut(ByteReader fields, TaggedChunks& chunks) {
    Grid grid;
    grid.fourInputs = fields.U8() != 3;
    grid.inkCount = fields.U8();
    chunks.tableKind = StoredKind(fields.U8());
    for (int32_t axis = 0; axis < 3; ++axis) grid.counts[axis] = fields.U8();
    if (grid.fourInputs) grid.counts[3] = fields.U8();
    const ByteSpan ids = fields.Take(static_cast<size_t>(grid.inkCount));
    const int32_t axes = grid.fourInputs ? 4 : 3;
    for (int32_t axis = 0; axis < axes; ++axis) {
        grid.nodeLists[axis] = fields.Take(static_cast<size_t>(grid.counts[axis]));
    }
    if (!fields.Ok() || !grid.Valid()) return false;
    chunks.table = fields.Take(grid.TableSize());
    if (!fields.Ok()) return false;

    chunks.inkIds.fill(kNoInk);
    for (size_t channel = 0; channel < ids.size(); ++channel) {
        chunks.inkIds[channel] = ids[channel];
        if (ids[channel] == kKeyInkId) chunks.keyChannel = static_cast<int32_t>(channel);
    }
    chunks.grid = grid;
    return true;
}

bool ReadFineRamp(ByteReader fields, TaggedChunks& chunks) {
    FineRampTable ramp;
    fields.Skip(1);
    ramp.channelCount = fields.U8();
    fields.Skip(1);
    ramp.levelCount = fields.U8();
    fields.Skip(2);  // a header value that nothing uses
    ramp.bitsPerValue = fields.U8();
    fields.Skip(3 + static_cast<size_t>(ramp.channelCount));
    const ByteSpan levels = fields.Take(static_cast<size_t>(ramp.levelCount));
    const ByteSpan values =
        fields.Take(2 * static_cast<size_t>(ramp.levelCount * ramp.channelCount));
    if (!fields.Ok() || ramp.channelCount < 1 || ramp.channelCount > kMaxChannels ||
        ramp.bitsPerValue < 8 || ramp.bitsPerValue > 16 || !IsNodeList(levels)) {
        return false;
    }
    std::ranges::copy(levels, ramp.levels.begin());
    chunks.fineRamp = ramp;
    chunks.fineRampValues = values;
    return true;
}

bool ReadChunks(const TagDirectory& directory, TaggedChunks& chunks, SeparationState& state) {
    for (size_t entry = 0; entry < directory.Count(); ++entry) {
        const std::string_view tag = directory.Tag(entry);
        ByteReader fields = directory.Fields(entry);
        if (tag == "clut") {
            if (!ReadClut(fields, chunks)) return false;
        } else if (tag == "mlut") {
            fields.Skip(3);
            const size_t preamble = fields.U8();
            fields.Skip(preamble);
            if (!fields.Ok()) return false;
            chunks.ramp = fields.Take(fields.Remaining());
        } else if (tag == "cdbg" || tag == "mdbg") {
            const int16_t classValue = fields.SignedLe16();
            const int16_t darkPercent = fields.SignedLe16();
            if (!fields.Ok()) return false;
            state.classValue = classValue;
            state.darkPercent = darkPercent;
        } else if (tag == "egry") {
            if (!ReadFineRamp(fields, chunks)) return false;
        }
    }
    return true;
}

EngineStatus TaggedRampFill(SeparationContext& engine, ByteSpan ramp) {
    SeparationState& state = engine.state;
    const bool threeInputs = state.gridCounts[3] == 1;
    const int32_t nodes = threeInputs ? state.gridCounts[0] : state.gridCounts[3];
    if (std::ssize(ramp) < nodes) return EngineStatus::kBadBlock;
    // Node (i, i, i) must exist for every i of axis 0.
    if (threeInputs && (state.gridCounts[1] < nodes || state.gridCounts[2] < nodes)) {
        return EngineStatus::kBadBlock;
    }
    const bool densityStep = state.tableKind >= 3 && HalftoneTypeSet(engine);
    for (int32_t i = 0; i < nodes; ++i) {
        const size_t node =
            threeInputs ? NodeOffset(state, i, i, i, 0) : NodeOffset(state, 0, 0, 0, i);
        SetKeyNode(engine, node, ramp[i]);
        if (densityStep) {
            uint8_t& key = engine.lut[node + engine.keyChannel];
            key = DensityStep(key, state.classValue, state.darkPercent);
        }
    }
    return EngineStatus::kOk;
}

// Copies what a "clut" chunk of an auxiliary block holds.
EngineStatus ReadAuxClut(ByteReader fields, AuxColorTable& table) {
    fields.Skip(1);
    table.channelCount = fields.U8();
    fields.Skip(1);
    for (int32_t& count : table.gridCounts) count = fields.U8();
    fields.Skip(static_cast<size_t>(table.channelCount));
    size_t size = static_cast<size_t>(table.channelCount);
    for (const int32_t count : table.gridCounts) {
        fields.Skip(static_cast<size_t>(count));
        size *= static_cast<size_t>(count);
    }
    const ByteSpan nodes = fields.Take(size);
    if (!fields.Ok()) return EngineStatus::kBadBlock;
    return table.nodes.Assign(nodes) ? EngineStatus::kOk : EngineStatus::kOutOfMemory;
}

}  // namespace

EngineStatus ReadBinaryColorTable(SeparationContext& engine, ByteSpan block) {
    SeparationState& state = engine.state;
    state.mainBlock = engine.mainBlock;
    state.firstHalftoneBlock = engine.firstHalftoneBlock;

    ByteReader reader(block);
    const bool fourInputs = reader.At(kColorTableFormByte).U8() == kFourInputForm;
    const uint64_t locatorOffset = reader.At(kLocatorField).Le32();
    const uint64_t locatorLength = reader.Le32();
    if (!reader.Ok()) return EngineStatus::kBadBlock;
    if (locatorLength != 0) {
        if (locatorOffset > block.size() || locatorLength > block.size() - locatorOffset) {
            return EngineStatus::kBadBlock;
        }
        if (!engine.locator.Assign(block.subspan(locatorOffset, locatorLength))) {
            return EngineStatus::kOutOfMemory;
        }
        state.locatorBlock = std::span(engine.locator);
    }

    const int32_t tableKind = StoredKind(reader.At(kKindField).U8());
    const auto classValue = static_cast<int16_t>(reader.At(kPercentFields).Be16());
    const auto darkPercent = static_cast<int16_t>(reader.Be16());
    Grid grid;
    grid.fourInputs = fourInputs;
    reader.At(kCountFields);
    for (int32_t axis = 0; axis < 3; ++axis) grid.counts[axis] = reader.U8();
    if (fourInputs) grid.counts[3] = reader.U8();
    grid.inkCount = reader.U8();
    const int32_t axes = fourInputs ? 4 : 3;
    for (int32_t axis = 0; axis < axes; ++axis) {
        grid.nodeLists[axis] = reader.Take(static_cast<size_t>(grid.counts[axis]));
    }
    // Every axis has as many nodes as the first: the table lies right behind the lists.
    const bool evenGrid = std::all_of(grid.counts.begin(), grid.counts.begin() + axes,
                                      [&](int32_t count) { return count == grid.counts[0]; });
    if (!reader.Ok() || !evenGrid || !grid.Valid()) return EngineStatus::kBadBlock;
    const ByteSpan table = reader.Take(grid.TableSize());
    const ByteSpan ramp =
        fourInputs ? ByteSpan() : reader.Take(static_cast<size_t>(grid.counts[0]));
    if (!reader.Ok()) return EngineStatus::kBadBlock;

    state.tableKind = tableKind;
    state.classValue = classValue;
    state.darkPercent = darkPercent;
    StoreGrid(grid, state);
    engine.keyChannel = tableKind == kKindWithKeyInChannel5 ? kChannel5 : grid.inkCount - 1;
    if (engine.keyChannel >= grid.inkCount) return EngineStatus::kBadBlock;
    state.noRampFill = NoRampFill(engine);
    if (const EngineStatus status = StoreTable(engine, table); status != EngineStatus::kOk) {
        return status;
    }
    if (!state.noRampFill && KindHasRampFill(tableKind)) {
        if (const EngineStatus status = BinaryRampFill(engine, grid, ramp);
            status != EngineStatus::kOk) {
            return status;
        }
    }
    DropFineRamp(engine);
    return EngineStatus::kOk;
}

EngineStatus ReadTaggedColorTable(SeparationContext& engine, ByteSpan block) {
    SeparationState& state = engine.state;
    state.mainBlock = engine.mainBlock;
    state.firstHalftoneBlock = engine.firstHalftoneBlock;

    const std::optional<TagDirectory> directory = TagDirectory::Read(block);
    if (!directory) return EngineStatus::kBadBlock;
    TaggedChunks chunks;
    if (!ReadChunks(*directory, chunks, state) || !chunks.grid) return EngineStatus::kBadBlock;

    engine.locator.Free();
    state.locatorBlock = {};
    state.dotTableBlock = engine.dotTableBlock;
    state.noRampFill = NoRampFill(engine);
    state.tableKind = chunks.tableKind;
    state.inkIds = chunks.inkIds;
    StoreGrid(*chunks.grid, state);
    if (chunks.keyChannel) engine.keyChannel = *chunks.keyChannel;
    if (engine.keyChannel >= state.inkCount) return EngineStatus::kBadBlock;

    if (const EngineStatus status = StoreTable(engine, chunks.table); status != EngineStatus::kOk) {
        return status;
    }
    if (chunks.fineRamp) {
        FineRampTable& ramp = *chunks.fineRamp;
        if (!engine.fineRampValues.Allocate(chunks.fineRampValues.size() / 2)) {
            return EngineStatus::kOutOfMemory;
        }
        for (size_t i = 0; i < engine.fineRampValues.size(); ++i) {
            engine.fineRampValues[i] = ReadLe16(&chunks.fineRampValues[2 * i]);
        }
        ramp.values = std::span(engine.fineRampValues);
        state.fineRamp = ramp;
    } else {
        DropFineRamp(engine);
    }

    if (chunks.ramp && !state.noRampFill && KindHasRampFill(state.tableKind)) {
        return TaggedRampFill(engine, *chunks.ramp);
    }
    return EngineStatus::kOk;
}

EngineStatus ReadAuxColorTable(ByteSpan block, AuxColorTable& table) {
    const std::optional<TagDirectory> directory = TagDirectory::Read(block);
    if (!directory || directory->Count() == 0) return EngineStatus::kBadBlock;
    bool found = false;
    for (size_t entry = 0; entry < directory->Count(); ++entry) {
        if (directory->Tag(entry) != "clut") continue;
        if (const EngineStatus status = ReadAuxClut(directory->Fields(entry), table);
            status != EngineStatus::kOk) {
            return status;
        }
        found = true;
    }
    return found ? EngineStatus::kOk : EngineStatus::kBadBlock;
}

EngineStatus CheckAuxBlockB(ByteSpan block) {
    const std::optional<TagDirectory> directory = TagDirectory::Read(block);
    if (!directory || directory->Count() == 0) return EngineStatus::kBadBlock;
    return directory->Has("clut") && directory->Has("gama") ? EngineStatus::kOk
                                                            : EngineStatus::kBadBlock;
}

}  // namespace quilset
