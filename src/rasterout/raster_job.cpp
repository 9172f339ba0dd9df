#include "rasterout/raster_job.h"

#include <algorithm>
#include <new>

#include "common/arithmetic.h"
#include "rasterout/command_writer.h"
#include "rasterout/line_store.h"
#include "rasterout/pass_output.h"
#include "rasterout/pass_schedule.h"
#include "rasterout/raster_context.h"
#include "rasterout/raster_tables.h"

namespace quilset {
namespace {

std::optional<int32_t> PlaneCountOf(int32_t mode) {
    switch (mode) {
    case 0: return 1;
    case 1: return 4;
    case 2: return 3;
    case 3: return 6;
    case 7: return 7;
    default: return std::nullopt;
    }
}

// The plane offsets of a layout's text begin at its fourth character.
constexpr size_t kFirstOffsetDigit = 3;

// A spilled line takes a whole number of these bytes in the spill file.
constexpr int64_t kSpillLineRounding = 256;

int32_t HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

// The open flags that decide how a page ends: the first of bits 3, 8, 9 and 13 that is set.
void DecodePageEnd(RasterJobContext& job, uint16_t flags) {
    job.headOffsetMode = 0;
    job.formFeedAtEnd = true;
    job.resetAfterFlush = true;
    for (const uint16_t bit : {raster_flag::kContinueSheet, raster_flag::kContinueSheetKeepPlan,
                               raster_flag::kNoHeadOffset, raster_flag::kHeadOffsetReset}) {
        if ((flags & bit) == 0) continue;
        job.formFeedAtEnd = false;
        job.headOffsetMode = bit == raster_flag::kNoHeadOffset ? 0 : head_offset::kContinuedSheet;
        job.resetAfterFlush =
            bit == raster_flag::kNoHeadOffset || bit == raster_flag::kHeadOffsetReset;
        return;
    }
}

bool ReadLayout(RasterJobContext& job, const NozzleLayout* layout, int32_t pageLines) {
    job.layoutLength = pageLines;
    job.variantCode = -1;
    if (layout == nullptr || layout->payload == nullptr) return true;
    if (layout->form == kLayoutLines) {
        const auto& lines = *static_cast<const NozzleLayoutLines*>(layout->payload);
        job.layoutLength = lines.layoutLines;
        job.variantCode = lines.variantCode;
    } else if (layout->form == kLayoutWithOffsets) {
        const auto& offsets = *static_cast<const NozzleLayoutOffsets*>(layout->payload);
        job.layoutLength = offsets.layoutLines;
        job.variantCode = offsets.variantCode;
        job.planeOffsetsGiven = true;
        if (offsets.text != nullptr) {
            const std::string_view text(offsets.text);
            for (int32_t p = 0; p < job.planeCount; ++p) {
                const size_t at = kFirstOffsetDigit + 2 * static_cast<size_t>(p);
                if (at >= text.size()) break;
                const int32_t high = HexDigit(text[at]);
                const int32_t low = at + 1 < text.size() ? HexDigit(text[at + 1]) : 0;
                const auto offset = static_cast<int8_t>(high * 16 + low);
                job.planeOffset[p] = offset * job.bitsPerDot;
            }
        }
    } else {
        return false;
    }
    if (job.layoutLength < pageLines) return false;
    job.layoutLonger = job.layoutLength > pageLines;
    return !(job.headOffsetMode != 0 && job.layoutLonger);
}

struct HorizontalStart {
    int32_t units = 0;
    int32_t remainderBits = 0;
};

HorizontalStart ConvertStart(const RasterJobContext& job, int64_t dots) {
    const bool unscaled = job.jobOptions[kOptionUnscaledOffsets] != 0;
    const int64_t h = unscaled ? job.hRes : std::min(job.hRes, kFinestPositionResolution);
    const int64_t v = job.vRes;
    int64_t position = dots;
    if (!unscaled) position = h < v ? position / (v / h) : position * (h / v);
    if (job.jobOptions[kOptionDotPosition] != 0) {
        return {0, static_cast<int32_t>(position * job.bitsPerDot)};
    }
    const int64_t period =
        int64_t{job.bitsPerDot} * std::max(job.params[kBodyStage].columnCount, 1) * 8;
    const int64_t whole = position / period * period;
    int64_t rest = position - whole;
    if (!unscaled) rest = h < v ? (v / h) * rest : rest / (h / v);
    return {static_cast<int32_t>(whole), static_cast<int32_t>(rest * job.bitsPerDot)};
}

bool FixGeometry(RasterJobContext& job, int32_t hStartDots, int32_t lineBytes) {
    const int32_t columns = std::max(job.params[kBodyStage].columnCount, 1);
    const HorizontalStart start = ConvertStart(job, hStartDots);
    // A start of more bits than an int32 holds, by dot position, wraps below 0.
    if (start.remainderBits < 0) return false;
    job.hStartUnits = start.units;
    job.hStartRemainderBits = start.remainderBits;
    const int64_t padding = std::max<int64_t>(int64_t{job.bitsPerDot} * job.bitsPerDot * columns,
                                              DivideRoundingUp(start.remainderBits, 8));
    int64_t width = int64_t{lineBytes} + padding;
    if (job.planeOffsetsGiven) {
        for (int32_t p = 0; p < job.planeCount; ++p) {
            if (std::abs(job.planeOffset[p]) > job.maxPlaneOffset) return false;
        }
        const int64_t ratio = std::max(job.offsetBaseResolution / job.hRes, 1);
        width += 2 * DivideRoundingUp<int64_t>(job.maxPlaneOffset, 8) / ratio;
    } else {
        job.maxPlaneOffset = 0;
    }
    job.columnPeriod = 2 * columns;
    const int64_t rounded = RoundUp<int64_t>(width, job.columnPeriod);
    const int64_t planes = int64_t{job.planeCount} * rounded;
    if (lineBytes < 0 || planes > INT32_MAX / 4) return false;
    job.rightPad = static_cast<int32_t>(rounded - width);
    job.slotWidth = static_cast<int32_t>(rounded);
    job.spillPad = static_cast<int32_t>(RoundUp<int64_t>(planes, kSpillLineRounding) - planes);
    job.lineWidth = 0;
    job.blankBelowLine = 0;
    return true;
}

// The stages back as the open planned them, and the page's first pass; a fault when the page has
// none.
StepResult ResetPage(RasterJobContext& job) {
    job.stages = job.savedStages;
    job.pageLength = job.savedPageLength;
    job.layoutLength = job.savedLayoutLength;
    job.passCounter = -1;
    job.totalFeed = 0;
    const int32_t base = -1 - job.FirstRowOffset();
    job.passes.base = base;
    job.position = -1;
    job.blankBelowLine = base;
    job.lastLineWritten = base;
    job.pageBase = base;
    job.currentStage = 0;
    job.pageStarted = false;
    job.rasterSinceEndOfPass = false;
    job.pageEnded = false;
    // A page must not inherit the last page's unfinished step: its first pass would be lost.
    job.releasePending = false;
    job.store.ringPosition.fill(0);
    const StepResult advanced = AdvancePass(job);
    if (Succeeded(advanced)) job.offsetParity = ((job.passes.base % 2) + 2) % 2;
    job.residueNextLine.fill(job.perResidueStart ? job.pageBase : 0);
    FreeAllSlots(job);
    // Here the end of the page is no normal end: the page would print nothing.
    return advanced == StepResult::kPageDone ? StepResult::kNoFirstPass : advanced;
}

// Lines left with dots that no pass printed.
bool DotsLeft(const RasterJobContext& job) {
    for (const LineSlot& slot : job.store.slots) {
        if (slot.IsFree()) continue;
        for (int32_t p = 0; p < job.planeCount; ++p) {
            if (!slot.planes[p].blank && !slot.planes[p].printed) return true;
        }
    }
    return false;
}

// Writes the passes left on the page. kDone, or kPageDone for a page that ends without a reset,
// when every dot of the page went out and the next page can start.
StepResult FlushPage(RasterJobContext& job, bool emitAllowed) {
    job.pageEnded = true;
    if (!emitAllowed) return StepResult::kDone;
    StepResult emitted = StepResult::kPassWritten;
    while (emitted == StepResult::kPassWritten) emitted = EmitNextPass(job);
    // A page whose passes ran out before its dots did is a failure, not the end of the page.
    const bool complete = emitted == StepResult::kPageDone && !DotsLeft(job);
    const bool resets = !complete || job.resetAfterFlush;
    const StepResult reset = resets ? ResetPage(job) : StepResult::kDone;
    // The form feed goes out even when the page or the next one failed.
    const StepResult fed = job.formFeedAtEnd ? SendFormFeed(job) : StepResult::kDone;
    // What failed first is told: the page, then the plan of the next one, then the feed.
    if (!complete) return emitted == StepResult::kPageDone ? StepResult::kDotsLeft : emitted;
    if (Failed(reset)) return reset;
    if (Failed(fed)) return fed;
    // A reset page stands at the next page's first pass; else the job stays at this page's end.
    return resets ? StepResult::kDone : StepResult::kPageDone;
}

// The reason that the job keeps for what a step came to; the host sees only true or false.
void Record(RasterJobContext& job, StepResult result) {
    if (const auto status = StatusOf(result)) job.status = *status;
}

LineSet Expand(const CompactLineSet& compact) {
    LineSet lines;
    lines.leftOffset = compact.leftOffset;
    lines.bytesPerLine = compact.bytesPerLine;
    lines.firstLine = compact.firstLine;
    lines.lineCount = compact.lineCount;
    std::copy(compact.plane.begin(), compact.plane.end(), lines.plane.begin());
    return lines;
}

bool Open(RasterJobContext& job, int32_t mode, int32_t hRes, int32_t vRes, int32_t printModeCode,
          uint16_t flags, int32_t hStartDots, int32_t lineBytes, int32_t pageLines,
          const OutputChannelInit& channel, const NozzleLayout* layout) {
    job.channel = CreateOutputChannel(channel);
    // A start left of the page edge would place each row before its slot.
    if (!job.channel || hRes <= 0 || vRes <= 0 || pageLines < 0 || hStartDots < 0) return false;
    job.mode = mode;
    job.hRes = hRes;
    job.vRes = vRes;
    job.printModeCode = printModeCode;
    job.pageLength = pageLines;
    job.bitsPerDot = (flags & raster_flag::kTwoBitDots) != 0 ? 2 : 1;
    job.mirrored = (flags & raster_flag::kMirrored) != 0;
    job.passForm = (flags & raster_flag::kGroupedPasses) != 0 ? kGroupedPassForm
                   : (flags & raster_flag::kWovenPasses) != 0 ? kWovenPassForm
                                                              : kSingleStagePassForm;
    job.modeKey = flags & raster_flag::kModeKey;
    job.sixStages = (flags & raster_flag::kSixStages) != 0;
    job.noLineStore = (flags & raster_flag::kNoLineStore) != 0;
    job.anyPrintMode = (flags & raster_flag::kAnyPrintMode) != 0;
    DecodePageEnd(job, flags);
    if (job.bitsPerDot == 2) {
        job.alternateMask = kAlternateDots2Bit;
        job.complementMask = static_cast<uint16_t>(~kAlternateDots2Bit);
    }

    const auto planes = PlaneCountOf(mode);
    if (!planes) return false;
    job.planeCount = *planes;
    if (!ReadLayout(job, layout, pageLines)) return false;

    const auto parameters = ReadModeParameters(job);
    if (!parameters) return false;
    job.minimumRepeat =
        (flags & raster_flag::kShortRepeats) != 0 ? int8_t{-3} : parameters->minimumRepeat;
    if (!ReadJobOptions(job)) return false;
    job.trackFirstData = job.jobOptions[kOptionDotPosition] == 0;
    if (parameters->headOffsetMode && *parameters->headOffsetMode != 0 && job.headOffsetMode != 0) {
        job.headOffsetMode = *parameters->headOffsetMode;
    }
    // The top offset and the plane offsets belong to jobs that ask for the weave themselves.
    const bool wovenByFlags = job.passForm == kWovenPassForm;
    if (!SelectPrintMode(job, *parameters)) return false;
    if (wovenByFlags) {
        job.topOffset = parameters->topOffset;
        job.offsetRow = parameters->offsetRow;
    }
    if (job.sixStages) {
        if (parameters->sixStageTopOffset) job.topOffset = *parameters->sixStageTopOffset;
        job.blankAboveLine = parameters->blankAboveLine;
    }
    job.offsetBaseResolution = parameters->offsetBaseResolution.value_or(hRes);
    job.maxPlaneOffset = job.planeOffsetsGiven ? parameters->maxPlaneOffset * job.bitsPerDot : 0;
    if (!ReadRowOffsets(job)) return false;
    if (!FixGeometry(job, hStartDots, lineBytes)) return false;
    job.stageCountOption = job.sixStages      ? kLeadOutStage
                           : job.layoutLonger ? kEdgeStage
                                              : kBottomStage;

    int32_t entries = 0;
    for (const StageParams& params : job.params) entries = std::max(entries, params.PrintingRows());
    if (entries <= 0 || !job.passes.entries.Allocate(static_cast<size_t>(entries))) return false;
    job.passes.entryCount = entries;

    if (Failed(SetUpStages(job))) return false;
    if (!BuildStagePacking(job)) return false;
    if (Failed(AllocateLineStore(job))) return false;

    job.savedStages = job.stages;
    job.savedPageLength = job.pageLength;
    job.savedLayoutLength = job.layoutLength;
    // The first page's plan is every page's: a page without a first pass prints nothing.
    return Succeeded(ResetPage(job));
}

}  // namespace

bool OpenRasterJob(RasterJobHandle* handle, int32_t mode, int32_t hRes, int32_t vRes,
                   int32_t printModeCode, uint16_t flags, int32_t hStartDots, int32_t lineBytes,
                   int32_t pageLines, const OutputChannelInit* channel,
                   const NozzleLayout* layout) {
    if (handle == nullptr) return false;
    *handle = nullptr;
    if (channel == nullptr) return false;
    std::unique_ptr<RasterJobContext> job(new RasterJobContext);
    if (!job) return false;
    try {
        if (!Open(*job, mode, hRes, vRes, printModeCode, flags, hStartDots, lineBytes, pageLines,
                  *channel, layout)) {
            return false;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    *handle = job.release();
    return true;
}

bool SetJobParameter(RasterJobHandle job, int32_t code, int32_t value) {
    if (job == nullptr) return false;
    switch (code) {
    case 0: job->parameterZero = value; return true;
    case 1: {
        if (job->jobOptions[kOptionDotPosition] != 0 || job->mirrored || value < 0) return false;
        const HorizontalStart start = ConvertStart(*job, value);
        job->hStartUnits = start.units;
        job->hStartRemainderBits = start.remainderBits;
        return true;
    }
    case 2: job->blankBelowLine = value; return true;
    case 3: {
        const int64_t bytes = (int64_t{value} + 7) / 8 * 8 / (8 / job->bitsPerDot);
        job->lineWidth = static_cast<int32_t>(std::clamp<int64_t>(bytes, 0, INT32_MAX));
        return bytes <= job->slotWidth;
    }
    default: return false;
    }
}

bool WriteLines(RasterJobHandle job, const LineSetRef* lines, bool flush, bool emitAllowed,
                bool blank) {
    if (job == nullptr || job->noLineStore) return false;
    if (flush) {
        const StepResult flushed = FlushPage(*job, emitAllowed);
        Record(*job, flushed);
        return Succeeded(flushed) || flushed == StepResult::kPageDone;
    }
    if (lines == nullptr || lines->set == nullptr) return false;
    LineSet set;
    if (lines->kind == kFullLineSet) {
        set = *static_cast<const LineSet*>(lines->set);
    } else if (lines->kind == kCompactLineSet) {
        set = Expand(*static_cast<const CompactLineSet*>(lines->set));
    } else {
        return false;
    }
    job->status = RasterStatus::kOk;
    const StepResult taken = TakeLines(*job, set, emitAllowed, blank);
    Record(*job, taken);
    return Succeeded(taken);
}

void DestroyRasterJob(RasterJobHandle job) { delete job; }

bool CloseRasterJob(RasterJobHandle job) {
    DestroyRasterJob(job);
    return true;
}

}  // namespace quilset
