// The raster output engine: halftoned dot lines in, the printer's raster commands out.
//
// A job is opened once for a print mode and then takes the lines of any number of pages. It
// keeps each line until every pass of the print head that prints part of it has gone out, plans
// the passes and paper feeds from the printer's raster tables, packs and compresses each pass and
// writes its commands through the output channel. Every entry answers true or false; why a call
// failed stays in the job's status, where the back end never looks.
#pragma once

#include <array>
#include <cstdint>

#include "services/output_channel.h"

namespace quilset {

constexpr int32_t kMaxPlanes = 12;

// Lines `firstLine` to `firstLine + lineCount - 1` (0 is the top of the page). Line k of plane p
// starts at plane[p] + k * bytesPerLine; `leftOffset` zero bytes go before each line's data. Only
// the job's planes are read, and a plane may be null only where its lines are written blank.
struct LineSet {
    int32_t leftOffset = 0;
    int32_t bytesPerLine = 0;
    int32_t firstLine = 0;
    int32_t lineCount = 0;
    std::array<const uint8_t*, kMaxPlanes> plane{};
};

// The same for at most six planes, in another order.
struct CompactLineSet {
    std::array<const uint8_t*, 6> plane{};
    int32_t leftOffset = 0;
    int32_t bytesPerLine = 0;
    int32_t firstLine = 0;
    int32_t lineCount = 0;
};

enum LineSetKind : int32_t { kCompactLineSet = 0, kFullLineSet = 1 };

// Any other kind is refused.
struct LineSetRef {
    int32_t kind = kFullLineSet;
    const void* set = nullptr;
};

// How far a page may run, and which variant of a print mode the job wants.
struct NozzleLayoutLines {
    int32_t layoutLines = 0;  // at least the page length
    int16_t variantCode = -1;
};

// The same, and a horizontal offset for each plane: from the text's fourth character on, two
// hexadecimal digits a plane give a signed 8-bit offset in dots.
struct NozzleLayoutOffsets {
    int32_t layoutLines = 0;
    int32_t variantCode = -1;
    const char* text = nullptr;
};

enum NozzleLayoutForm : int32_t { kLayoutLines = 0, kLayoutWithOffsets = 1 };

// A null layout, or a null payload, means "the page length, no variant".
struct NozzleLayout {
    int32_t form = kLayoutLines;
    const void* payload = nullptr;  // NozzleLayoutLines or NozzleLayoutOffsets, by the form
};

// The open flags.
namespace raster_flag {
constexpr uint16_t kModeKey = 1 << 0;        // one of the keys of the print-mode rows
constexpr uint16_t kMirrored = 1 << 2;       // lines are stored right to left
constexpr uint16_t kContinueSheet = 1 << 3;  // pages follow on one sheet, no form feed
constexpr uint16_t kWovenPasses = 1 << 4;    // pass form 1
constexpr uint16_t kGroupedPasses = 1 << 5;  // pass form 2, before form 1
constexpr uint16_t kShortRepeats = 1
                                   << 6;  // PackBits repeats from 3 bytes, whatever the tables say
constexpr uint16_t kTwoBitDots = 1 << 7;
constexpr uint16_t kContinueSheetKeepPlan = 1 << 8;
constexpr uint16_t kNoHeadOffset = 1 << 9;
constexpr uint16_t kSixStages = 1 << 10;
constexpr uint16_t kNoLineStore = 1 << 11;  // every WriteLines is refused
constexpr uint16_t kAnyPrintMode = 1 << 12;
constexpr uint16_t kHeadOffsetReset = 1 << 13;
}  // namespace raster_flag

// Why the last call of a job failed, kept in the job.
enum class RasterStatus : int32_t {
    kOk = 0,
    kNoFreeSlot = 1,   // and passes may not be written to free one
    kLineMissing = 3,  // a pass needs a line that has not arrived
    kOutOfMemory = 4,
    kCommandFailed = 7,  // a printer command cannot be built or written
    kPackingFailed = 8,  // also: a feed rule of the tables, or a value of one, is invalid
    kPageDone = 9,       // no pass is left on the page
    kPlanningFailed = 10,
    kSpillFailed = 11,  // the spill file cannot be written or read
    kLineTooLong = 12,  // a line does not fit its slot
};

// The job's modes: 0 gray (one plane), 1 four planes, 2 three, 3 six, 7 seven.
enum RasterMode : int32_t { kGrayMode = 0, kColorMode = 7 };

struct RasterJobContext;
using RasterJobHandle = RasterJobContext*;

// True with the handle, or false with the handle null. The horizontal start is in dots, 0 or more.
[[nodiscard]] bool OpenRasterJob(RasterJobHandle* handle, int32_t mode, int32_t hRes, int32_t vRes,
                                 int32_t printModeCode, uint16_t flags, int32_t hStartDots,
                                 int32_t lineBytes, int32_t pageLines,
                                 const OutputChannelInit* channel, const NozzleLayout* layout);

// Codes: 0 kept and without effect; 1 the horizontal start in dots, 0 or more; 2 lines above this
// one are written blank until the page ends; 3 the line width in dots. Any other code is refused.
[[nodiscard]] bool SetJobParameter(RasterJobHandle job, int32_t code, int32_t value);

// Stores the lines of the set, writing out the passes that must go to make room when
// `emitAllowed`; `blank` stores them blank without reading them. With `flush` it ends the page
// instead, and the set is not read: false then means that some dot was not printed.
[[nodiscard]] bool WriteLines(RasterJobHandle job, const LineSetRef* lines, bool flush,
                              bool emitAllowed, bool blank);

// Frees the job with all it holds: its lines, the spill file (deleted), its tables and its output
// channel. A null handle does nothing.
void DestroyRasterJob(RasterJobHandle job);
// DestroyRasterJob; always true.
bool CloseRasterJob(RasterJobHandle job);

}  // namespace quilset
