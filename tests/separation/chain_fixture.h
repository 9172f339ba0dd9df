// Small colour data and a loop that feeds it to a separation engine as the back end would.
#pragma once

#include <map>
#include <vector>

#include "printer_data/color_blocks.h"
#include "separation/separation.h"

namespace quilset::test {

using printer_data::Bytes;
using printer_data::ColorBlockIndex;
using printer_data::ColorGrid;
using printer_data::IndexRow;

// The ink IDs of a seven-ink table: channel 5 is the key ink.
inline const std::vector<uint8_t> kSevenInkIds = {1, 4, 2, 5, 3, 0, 6, 255};

// A colour job at 720 x 720 dpi with two bits a pixel, as the back end describes it.
inline HalftoneParams ColorParams() {
    HalftoneParams params;
    params.planeType = 2;
    params.pixelFormat = PixelFormat::kCmyk;
    params.halftoneType = HalftoneType::kCells;
    params.hRes = 720;
    params.vRes = 720;
    params.bitsPerPixel = 2;
    return params;
}

inline HalftoneParams GrayParams() {
    HalftoneParams params = ColorParams();
    params.pixelFormat = PixelFormat::kGray;
    params.halftoneType = HalftoneType::kGray;
    return params;
}

inline SeparationJobBlock JobBlock(std::span<const Property> properties = {}) {
    return {.planeType = 2, .separationKey = 101, .properties = properties};
}

// A version-500 index with one media (key 101), whose rows follow `rows`; name 1 "V1" is
// version 1, name 3 "CMYK" is key 4 and "K" key 0, the gray key.
inline ColorBlockIndex SmallIndex(std::vector<IndexRow> rows, int version = 500) {
    ColorBlockIndex index;
    index.version = version;
    index.versionNames = {"V0", "V1", "V2", "V3"};
    index.mediaBase = 100;
    index.mediaNames = {"Other", "Media101"};
    index.keyNames = {"K", "K2", "K3", "RGB", "CMYK"};
    index.grayKey = "K";
    index.rows = std::move(rows);
    return index;
}

// A row that matches ColorParams() and JobBlock().
inline IndexRow ColorRow(int mainBlock, int firstHalftoneBlock = 2000) {
    return {.mainBlock = mainBlock,
            .colorDotTable = 2010,
            .grayDotTable = 2210,
            .firstHalftoneBlock = firstHalftoneBlock,
            .name1 = "V1",
            .name2 = "Media101",
            .hRes = 720,
            .vRes = 720,
            .name3 = "CMYK",
            .planeType = 2,
            .bitsPerPixel = 2};
}

inline IndexRow GrayRow(int mainBlock) {
    IndexRow row = ColorRow(mainBlock, 2200);
    row.name3 = "K";
    return row;
}

inline Bytes IndexBlock(const ColorBlockIndex& index) {
    return printer_data::ToBytes(printer_data::ColorBlockIndexText(index));
}

// A grid of `nodes` evenly spaced nodes on each of 3 or 4 axes whose channel c holds
// value(c, inputs).
template <typename Value>
ColorGrid MakeGrid(bool fourInputs, int nodes, int inkCount, Value&& value) {
    ColorGrid grid;
    grid.fourInputs = fourInputs;
    grid.inkCount = inkCount;
    grid.nodeLists.assign(fourInputs ? 4 : 3, ColorGrid::EvenNodes(nodes));
    printer_data::FillGrid(grid, [&](const std::array<int, 4>& inputs, uint8_t* inks) {
        for (int c = 0; c < inkCount; ++c) inks[c] = static_cast<uint8_t>(value(c, inputs));
    });
    return grid;
}

struct ChainRun {
    EngineStatus status = EngineStatus::kOk;
    std::vector<int32_t> blocksRead;  // in the order the engine named them
    SeparationContextPtr engine;
};

// Creates an engine and feeds it the blocks it names until -1, a failure, or a block that
// `blocks` lacks (kBlockMissing).
inline ChainRun RunChain(const SeparationJobBlock& job, const HalftoneParams& params,
                         const std::map<int32_t, Bytes>& blocks) {
    ChainRun run;
    int32_t next = 0;
    run.status = CreateSeparationEngine(job, params, next, run.engine);
    while (run.status == EngineStatus::kOk && next != kNoBlock) {
        run.blocksRead.push_back(next);
        const auto block = blocks.find(next);
        if (block == blocks.end()) {
            run.status = EngineStatus::kBlockMissing;
            break;
        }
        run.status = FeedSeparationBlock(*run.engine, block->second, next);
    }
    return run;
}

}  // namespace quilset::test
