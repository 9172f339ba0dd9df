// The five cell engines: one front end (cell_screen.h) with each engine's layer step.
#include <cstdint>

#include "halftone/cell_screen.h"
#include "halftone/line_pairs.h"

namespace quilset {
namespace cells {
namespace {

// A colour table that the engines can index: 2^20 nodes of at least the seven inks.
bool HoldsSeparationGrid(const SeparationState& state) {
    return state.inkCount >= kInkCount &&
           state.lutData.size() >= static_cast<size_t>(state.inkCount) * kSeparationGridSize;
}

// The three builds of a call's screen. The lane builds take everything they call in line, so that
// the AVX2 one runs AVX2 code throughout.
template <typename Engine>
void ScreenSteps(HalftoneContext& context, const BandRequest& pair) {
    CellDiffusionHalftoner<Engine>(context, pair).Run();
}

template <typename Engine>
[[gnu::flatten]] void ScreenLanes(HalftoneContext& context, const BandRequest& pair) {
    CellDiffusionHalftoner<Engine, true>(context, pair).Run();
}

template <typename Engine>
[[gnu::target("avx2"), gnu::flatten]] void ScreenLanesAvx2(HalftoneContext& context,
                                                           const BandRequest& pair) {
    CellDiffusionHalftoner<Engine, true>(context, pair).Run();
}

template <typename Engine>
EngineStatus DiffuseLinePair(HalftoneContext& context, const BandRequest& pair, CellPath path) {
    const EngineStatus checked =
        CheckLinePairCall(context, pair, Engine::kLayers == 1 ? 1 : 2, Engine::kLayers);
    if (checked != EngineStatus::kOk) return checked;
    switch (path) {
    case CellPath::kSteps: ScreenSteps<Engine>(context, pair); break;
    case CellPath::kLanes: ScreenLanes<Engine>(context, pair); break;
    case CellPath::kLanesAvx2: ScreenLanesAvx2<Engine>(context, pair); break;
    }
    return EngineStatus::kOk;
}

}  // namespace

// Without AVX2 the eight lanes are split into halves and spilled, and run well behind the scalar
// steps; their baseline build serves the tests that hold the paths to each other.
CellPath FastestCellPath() {
    static const CellPath path = [] {
        __builtin_cpu_init();  // harmless when the start-up code has run it already
        return __builtin_cpu_supports("avx2") ? CellPath::kLanesAvx2 : CellPath::kSteps;
    }();
    return path;
}

EngineStatus DiffuseLinePairOn(CellPath path, CellEngine engine, HalftoneContext& context,
                               const BandRequest& pair) {
    switch (engine) {
    case CellEngine::k1x1: return DiffuseLinePair<DiffuseCell1x1>(context, pair, path);
    case CellEngine::k1x2: return DiffuseLinePair<DiffuseCell1x2>(context, pair, path);
    case CellEngine::k2x1: return DiffuseLinePair<DiffuseCell2x1>(context, pair, path);
    case CellEngine::k4x1: return DiffuseLinePair<DiffuseCell4x1>(context, pair, path);
    case CellEngine::kBilevel: return DiffuseLinePair<DiffuseCellBilevel>(context, pair, path);
    }
    return EngineStatus::kUnsupported;
}

EngineStatus CheckLinePairCall(const HalftoneContext& context, const BandRequest& pair,
                               int32_t ownBitsPerPixel, int32_t layers) {
    const HalftoneParams& params = context.params;
    const bool single = params.singleLine == 1;
    if (InputLine(pair, 0) == nullptr || (!single && InputLine(pair, 1) == nullptr)) {
        return EngineStatus::kInputMissing;
    }
    // The tag rows are read for every pixel unless the raster is halved, so they must be there.
    if (params.repeatCode != HalftoneParams::kHalved &&
        (single ? InputLine(pair, 1) == nullptr
                : InputLine(pair, 2) == nullptr || InputLine(pair, 3) == nullptr)) {
        return EngineStatus::kInputMissing;
    }
    if (OutputLine(pair, 0) == nullptr || OutputLine(pair, 1) == nullptr) {
        return EngineStatus::kOutputMissing;
    }
    if (!FitsWidth(context, pair.startColumn, pair.count)) return EngineStatus::kTooWide;
    if (params.bitsPerPixel != ownBitsPerPixel) return EngineStatus::kBadBitDepth;
    if (pair.lines != 2) return EngineStatus::kBadLineCount;
    const int32_t wordPixels = 32 / ownBitsPerPixel;
    if (pair.firstPixel < 0 || pair.firstPixel >= wordPixels) return EngineStatus::kUnsupported;

    // A band before the set-up has built every table the engine reads finds nothing to use.
    bool ready = context.GridStepTable().size() >= 256 && context.ThresholdTable().size() >= 256 &&
                 HoldsSeparationGrid(context.stateA) && HoldsSeparationGrid(context.stateB);
    if (ownBitsPerPixel == 2) {
        ready = ready && context.slots[kDotTableSlot].bytes.size() >=
                             2 * HalftoneContext::kDotSizeCount * sizeof(DotSize);
    }
    ready = ready && context.CellRows().Layers() >= layers;
    return ready ? EngineStatus::kOk : EngineStatus::kBadBlock;
}

// The rows keep their error from one pair to the next. A jump in the line numbers, a new stretch
// of 16 lines or a new page starts some or all of the columns afresh.
void ApplyErrorRowContinuity(HalftoneContext& context, int32_t lineNumber, int32_t startColumn,
                             int32_t count) {
    const CellErrorRows rows = context.CellRows();
    const int32_t width = context.Width();
    const int64_t previous = context.lastLineNumber;
    const int32_t end = context.lastEndColumn == width ? 0 : context.lastEndColumn;
    const int64_t line = lineNumber;
    const bool sixteenth = (lineNumber & 15) == 15;
    if (line > previous + 2) {
        rows.ClearColumns(0, width);
    } else if (line == previous + 1 && sixteenth && startColumn != 0) {
        rows.ClearColumns(0, startColumn);
    } else if (line == previous && end < startColumn) {
        if (sixteenth) {
            rows.ClearColumns(end, startColumn);
        } else {
            rows.ClearColumns(end, end + 1);
            rows.ClearColumns(startColumn - 1, startColumn);
        }
    } else if (line == previous + 1 && (lineNumber & 15) == 0 && end != 0) {
        rows.ClearColumns(end, width);
    }
    if (lineNumber == 0) rows.ClearColumns(end, width);
    context.lastLineNumber = lineNumber;
    context.lastEndColumn = startColumn + count;
}

}  // namespace cells

EngineStatus DiffuseLinePair1x1(HalftoneContext& context, const BandRequest& pair) {
    return cells::DiffuseLinePairOn(cells::FastestCellPath(), cells::CellEngine::k1x1, context,
                                    pair);
}

EngineStatus DiffuseLinePair1x2(HalftoneContext& context, const BandRequest& pair) {
    return cells::DiffuseLinePairOn(cells::FastestCellPath(), cells::CellEngine::k1x2, context,
                                    pair);
}

EngineStatus DiffuseLinePair2x1(HalftoneContext& context, const BandRequest& pair) {
    return cells::DiffuseLinePairOn(cells::FastestCellPath(), cells::CellEngine::k2x1, context,
                                    pair);
}

EngineStatus DiffuseLinePair4x1(HalftoneContext& context, const BandRequest& pair) {
    return cells::DiffuseLinePairOn(cells::FastestCellPath(), cells::CellEngine::k4x1, context,
                                    pair);
}

EngineStatus DiffuseLinePairBilevel(HalftoneContext& context, const BandRequest& pair) {
    return cells::DiffuseLinePairOn(cells::FastestCellPath(), cells::CellEngine::kBilevel, context,
                                    pair);
}

}  // namespace quilset
