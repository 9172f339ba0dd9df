// The record behind a raster job handle, and the records of its parts. Everything here is sized
// at open; writing passes only reads and overwrites it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "rasterout/line_slots.h"
#include "rasterout/pass_list.h"
#include "rasterout/raster_job.h"
#include "rasterout/stage_records.h"
#include "services/memory.h"
#include "services/output_channel.h"

namespace quilset {

// Every other dot of a column mask at one and at two bits a dot; their complements hold the rest.
constexpr uint16_t kAlternateDots1Bit = 0xAAAA;
constexpr uint16_t kAlternateDots2Bit = 0xCCCC;
constexpr int32_t kMaxPageStartData = 16;  // bytes of the page start's ESC ( i
// Horizontal positions are counted at this many dots an inch at the most.
constexpr int32_t kFinestPositionResolution = 720;

// Values of the job options, by type; 0 is off.
enum JobOption : int32_t {
    kOptionColorSelect = 0,  // 12: ESC ( r, else ESC r
    kOptionReturnAfterColor = 1,
    kOptionDotPosition = 2,  // horizontal position by ESC ( e
    kOptionRasterForm = 3,   // ESC ( D and ESC i, else ESC .
    kOptionAbsoluteMoves = 4,
    kOptionLongFeeds = 5,
    kOptionUnscaledOffsets = 6,
    kOptionEndOfPassMode = 7,  // of the 1B 06 command
    kOptionPageStartForm = 8,  // of ESC ( i at page start
    kOptionDotPositionZero = 9,
    kOptionDirection = 10,
    kOptionColorCodes = 11,
    kJobOptionCount = 12,
};

// Values of kOptionEndOfPassMode: when the 1B 06 command goes out.
constexpr int32_t kEndOfPassAfterEachPass = 1;
constexpr int32_t kEndOfPassBeforeUnfedPass = 2;  // before a pass without a feed, after raster

// One open raster job, behind its handle: made by OpenRasterJob, freed by DestroyRasterJob.
struct RasterJobContext : AllocatedFrom<GlobalPool> {
    // What the open flags and the tables ask of the job.
    bool mirrored = false;       // lines are stored right to left
    int32_t headOffsetMode = 0;  // head_offset bits; the print mode may replace them
    int32_t parameterZero = 0;   // the value of job parameter 0, kept and never acted on
    int8_t minimumRepeat = -3;   // PackBits' shortest repeat, as PackBits takes it
    bool layoutLonger = false;   // the layout runs on below the page
    bool pageEnded = false;      // the host flushed the page: no more lines come for it
    bool trackFirstData = true;  // a plane's leading zero bytes are counted, and skipped
    bool formFeedAtEnd = true;   // a form feed follows each flushed page
    int32_t stageCountOption = kBottomStage;  // the last stage that a spilling store looks into
    bool noLineStore = false;                 // every WriteLines is refused
    int32_t monoFlagByte = -1;                // the ESC ( K byte of the print mode; -1: no ESC ( K
    bool anyPrintMode = false;                // print-mode rows match whatever print-mode code
    bool resetAfterFlush = true;              // a flushed page starts the plan again for the next
    bool planeOffsetsGiven = false;           // the layout gave each plane a horizontal offset
    bool perResidueStart = false;  // each residue's passes start at its first line with dots
    std::array<int32_t, kJobOptionCount> jobOptions{};  // by JobOption; 0 is off
    int32_t lineWidth = 0;                              // bytes; 0: not set
    uint16_t alternateMask = kAlternateDots1Bit;        // every other dot, at the job's depth
    uint16_t complementMask = static_cast<uint16_t>(~kAlternateDots1Bit);  // the other dots

    // The weave: the stages as they stand, and as the open planned them for every page.
    std::array<StageParams, kStageCount> params;     // the head's rows and columns, by stage
    std::array<PassStage, kStageCount> stages;       // where each stage's passes lie on this page
    std::array<PassStage, kStageCount> savedStages;  // the open's plan, restored at page reset
    int32_t savedPageLength = 0;                     // the open's, before a page grew
    int32_t savedLayoutLength = 0;

    // Where the page stands.
    int32_t passCounter = -1;                 // passes stepped on this page; -1 before the first
    int32_t currentStage = 0;                 // the stage of the current pass
    int32_t position = -1;                    // the current pass's position within its stage
    int64_t totalFeed = 0;                    // lines of paper fed on this page
    int32_t lastLineWritten = 0;              // the last line the host gave, the lowest on the page
    RasterStatus status = RasterStatus::kOk;  // why the last call failed; the host never asks
    bool pageStarted = false;                 // the page's opening commands went out
    bool releasePending = false;              // the last pass went out; step on before the next
    bool rasterSinceEndOfPass = false;        // raster data went out since the last 1B 06
    int32_t pageBase = 0;                     // the lowest base line a pass may start from
    std::array<int32_t, kMaxInterleave> residueNextLine{};  // per-residue start: next line
    int32_t remainingLines = 0;  // lines that the body left to the bottom stage's plan
    int32_t passesInPlace = 0;   // passes in a row that did not move the paper
    int32_t offsetParity = 0;    // parity of the first pass's base: plane offsets follow it
    int32_t blankBelowLine = 0;  // lines above it are stored blank (job parameter 2)

    // The open's arguments and what the open works out from them and from the raster tables.
    int32_t mode = 0;           // RasterMode: which planes, and in what order
    int32_t printModeCode = 0;  // the host's print mode, a key of the print-mode rows
    int32_t hRes = 0;           // dots an inch
    int32_t vRes = 0;
    int32_t passForm = kSingleStagePassForm;  // PassForm
    int32_t modeKey = 0;                      // the open flag that keys the print-mode rows, 0 or 1
    int32_t dotPositionByte = 0;              // the second byte of ESC ( e
    int32_t topOffset = 0;     // lines fed before line 0 reaches the head's first row
    int32_t hStartUnits = 0;   // the horizontal start, in whole units of the moves
    int32_t slotWidth = 0;     // bytes of one plane of a stored line
    int32_t pageLength = 0;    // lines; a page may grow by the layout's length
    int32_t layoutLength = 0;  // lines the passes may reach, at least the page length
    int32_t planeCount = 1;
    int32_t bitsPerDot = 1;
    int32_t interleave = 1;          // lines between two nozzle rows
    int32_t rightPad = 0;            // bytes that round the slot width to the column period
    int32_t pageStartDataCount = 0;  // the count of the page start's ESC ( i
    std::array<uint8_t, kMaxPageStartData> pageStartData{};  // and its bytes
    int32_t hStartRemainderBits = 0;  // what of the start is not a whole unit: lines shift by it
    int32_t spillPad = 0;             // bytes that round a spilled line to 256
    bool sixStages = false;           // the six-stage weave
    int32_t blankAboveLine = 0;       // lines above it are stored blank (six-stage weave)
    int32_t reader = 0;               // which print-mode tables the mode parameters chose
    int32_t offsetRow = -1;           // the row of the plane row offsets; -1: none
    std::array<int32_t, kMaxPlanes> rowOffset{};    // added to a row's line: the plane's line
    std::array<int32_t, kMaxPlanes> planeOrder{};   // planes by row offset, largest first
    int32_t variantCode = -1;                       // the layout's variant of the mode numbers
    int32_t columnPeriod = 2;                       // bytes: extents are rounded to it
    std::array<int32_t, kMaxPlanes> planeOffset{};  // bits each plane is shifted right
    int32_t offsetBaseResolution = 0;  // the resolution that the plane offsets are given at
    int32_t maxPlaneOffset = 0;        // bits; no plane offset may be larger

    LineStore store;                         // the lines waiting for their passes
    PassList passes;                         // the pass being written
    std::unique_ptr<OutputChannel> channel;  // where the printer's bytes go
    GlobalBuffer<uint8_t> packedRow;         // a row packed to a pass's columns
    GlobalBuffer<uint8_t> compressedRow;     // and compressed
    GlobalBuffer<uint8_t> emptyRow;          // zeros, for rows that print nothing

    int32_t FirstRowOffset() const { return rowOffset[planeOrder[0]]; }
    int32_t Residue(int64_t line) const {
        return static_cast<int32_t>(((line % interleave) + interleave) % interleave);
    }
    int32_t PageExtent() const { return layoutLength; }
};

}  // namespace quilset
