// The record behind a raster job handle, and the records of its parts. Everything here is sized
// at open; writing passes only reads and overwrites it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "backend/services/memory.h"
#include "backend/services/output_channel.h"
#include "backend/services/temp_file.h"
#include "rasterout/raster_job.h"

namespace quilset {

constexpr int32_t kStageCount = 6;
constexpr int32_t kMaxInterleave = 12;
constexpr int32_t kUnlimited = 0xFFFFFF;  // passes of a stage without a limit
constexpr int32_t kDerivedLimit = -100;   // a limit that the set-up works out
constexpr int32_t kMaxPatternLength = 256;
constexpr int32_t kMaxPlan = 256;
constexpr uint16_t kAllColumns = 0xFFFF;
// Every other dot of a column mask at one and at two bits a dot; their complements hold the rest.
constexpr uint16_t kAlternateDots1Bit = 0xAAAA;
constexpr uint16_t kAlternateDots2Bit = 0xCCCC;
constexpr int32_t kMaxPageStartData = 16;  // bytes of the page start's ESC ( i
// Horizontal positions are counted at this many dots an inch at the most.
constexpr int32_t kFinestPositionResolution = 720;

// Bits of the head-offset mode: how the weave meets the page's top and bottom edges when pages
// follow each other on one sheet.
namespace head_offset {
constexpr int32_t kTopFeedsSingly = 1 << 0;     // top stage from the head's first row, fine feeds
constexpr int32_t kBottomFeedsSingly = 1 << 1;  // bottom stage with fine feeds
constexpr int32_t kTopFromHead = 1 << 3;        // top stage from the head's first row
// What the open flags of a continued sheet ask for.
constexpr int32_t kContinuedSheet = kTopFeedsSingly | kBottomFeedsSingly;
}  // namespace head_offset

// How the passes of a page are laid out (the open flags choose).
enum PassForm : int32_t {
    kSingleStagePassForm = 0,  // the body's passes alone, down to the page's end
    kWovenPassForm = 1,        // the weave over the stages
    kGroupedPassForm = 2,      // the body's passes alone too; print-mode rows tell it from form 0
};

// The stages of a page, top to bottom.
enum Stage : int32_t {
    kLeadInStage = 0,   // only in the six-stage weave
    kTopStage = 1,      // brings the weave up to strength at the top edge
    kBodyStage = 2,     // the regular feed
    kBottomStage = 3,   // lets the weave run out towards the bottom
    kEdgeStage = 4,     // the bottom edge, or the longer layout
    kLeadOutStage = 5,  // only in the six-stage weave
};

// Feed rules: what a stage feeds the paper between two of its passes.
enum FeedRule : int32_t {
    kFeedOne = -1,
    kFeedThree = -2,
    kFeedFive = -3,
    kFeedBodyRows = -4,  // the body's row count A
    kFeedPattern = -5,
    kFeedEveryK = -6,     // 1 after each group of K passes, else 0
    kFeedAsEarlier = -7,  // as the nearest earlier stage that has passes
    kFeedOwnRows = -8,
    kFeedNone = -9,
    kFeedAsLater = -11,
};

// Codes among the entry values, which say how a stage takes over from the one before it; other
// values are distances in lines.
enum EntryCode : int32_t {
    kEntryOwnFeed = -1,               // the body: by its own first feed
    kEntryAsPlanned = -400,           // by its own first feed, or from where its plan starts it
    kEntryByMode = -200,              // the edge stage: by a rule of its mode number
    kEntryFeedLessInterleave = -300,  // the feed at hand less one interleave
    kEntryFeedAtPassCount = -301,     // its own feed at the pass counter
    kEntryFirstFeed = -302,           // its own first feed
    kEntryFeedAtPatternStep = -303,   // its own feed where the stages above left the patterns
    kEntrySearch = 100,  // the bottom stage: where its passes first cover the lines left
    // The bottom stage of the five-stage weave, below the body's last pass:
    kEndCountedLessOne = 101,      // by its feed g; K x I - 1 passes and one for every g lines left
    kEndCounted = 102,             // by its feed g; K x I passes and one for every g lines left
    kEndAtPassCount = 103,         // by its own feed at the pass counter; K x I passes
    kEndFirstFeed = 104,           // by its own first feed
    kEndFeedLessInterleave = 105,  // by the body's last feed less one interleave
    kEndFirstFeedAndOne = 106,     // by its own first feed and one line
};

// A 256-entry byte translation for each (column pass k, source byte j) of a stage.
struct PackingTables {
    GlobalBuffer<uint8_t> plain;  // K x S tables of 256
    GlobalBuffer<uint8_t> even;   // the same, masked to the first half of each column pair
    GlobalBuffer<uint8_t> odd;
    int32_t tableColumns = 0;  // S as built
    int32_t tablePasses = 0;   // K as built
};

// The rows of the head that a stage uses, and how it divides the columns. Of the rows counted
// from the top of the head:
//     idleRows           C   print nothing
//     rows A, B          print; B of them are the rows of the other column passes
//     overlapRows        E   print half of their columns, shared with the next pass over them
//     fillerRows         D   are sent as zeros, after the others
struct StageParams {
    int32_t rowsA = 0;
    int32_t rowsB = 0;
    int32_t idleRows = 0;
    int32_t fillerRows = 0;
    int32_t overlapRows = 0;
    int32_t interleave = 1;     // I: lines between two adjacent nozzle rows
    int32_t columnCount = 1;    // S: a pass prints every S-th dot column
    int32_t columnPasses = 1;   // K: passes over one line with different columns
    int32_t givenPasses = -1;   // K as the table gives it, or -1
    int32_t givenColumns = -1;  // S as the table gives it, or -1
    int32_t modeNumber = 0;     // the table row it came from: keys the page-end rules
    PackingTables packing;

    int32_t PrintingRows() const { return rowsA + rowsB + idleRows + overlapRows; }
    int32_t SentRows() const { return PrintingRows() + fillerRows; }
};

struct Pattern {
    int32_t key = -1;  // -1: none
    int32_t length = 0;
    std::array<int32_t, kMaxPatternLength> values{};

    bool Present() const { return length > 0; }
    int32_t At(int64_t position) const {
        return values[static_cast<size_t>(((position % length) + length) % length)];
    }
};

// Where a stage's passes lie. Saved at open and restored at every page reset.
struct PassStage {
    int32_t index = 0;
    int32_t start = 0;  // base line of its first pass
    int32_t limit = 0;  // passes, or kUnlimited
    int32_t feedRule = kFeedNone;
    Pattern feedPattern;
    Pattern maskPattern;
    int32_t entryValue = 0;   // what the transition into the stage does, by stage
    int32_t sourceStage = 0;  // whose passes decide which rows this stage leaves out
    std::array<int32_t, kMaxPlan> plan{};
    int32_t planCount = 0;
    int32_t endLine = 0;   // the stage is left when a base line reaches it
    int32_t lastLine = 0;  // nothing at or below it is printed by the stage
};

struct PlaneCounts {
    int32_t leading = 0;  // zero bytes before the first byte with dots
    int32_t trailing = 0;
    bool blank = true;
    bool printed = false;
};

// Slot flags.
constexpr uint8_t kSlotFree = 1 << 0;
constexpr uint8_t kSlotInMemory = 1 << 1;
constexpr uint8_t kSlotOwnsBuffer = 1 << 2;

struct LineSlot {
    int32_t line = 0;
    uint16_t printedColumns = 0;  // the masks of the passes that printed it, ORed
    uint8_t flags = kSlotFree;
    uint8_t* buffer = nullptr;  // in memory
    int64_t spillOffset = 0;    // else here in the spill file
    std::array<PlaneCounts, kMaxPlanes> planes{};

    bool IsFree() const { return (flags & kSlotFree) != 0; }
    bool InMemory() const { return (flags & kSlotInMemory) != 0; }
    bool HasData(int32_t planeCount) const {
        for (int32_t p = 0; p < planeCount; ++p) {
            if (!planes[p].blank) return true;
        }
        return false;
    }
};

// Lines wait here until all their passes are written. Slots are grouped by the residue of the
// line modulo the interleave, each group used as a ring.
struct LineStore {
    LineStore() = default;
    LineStore(const LineStore&) = delete;
    LineStore& operator=(const LineStore&) = delete;
    ~LineStore();

    GlobalBuffer<LineSlot> slots;
    int32_t slotCount = 0;
    int32_t ringSize = 0;  // slots of one residue
    std::array<int32_t, kMaxInterleave> ringPosition{};
    int32_t lineSize = 0;  // bytes: planes x slot width + spill pad
    std::unique_ptr<TempFile> spill;
    GlobalBuffer<uint8_t> spillLines;  // spilled lines of one pass, read back
    bool spillBuffer = false;
};

// Entry flags.
constexpr uint8_t kEntryIdle = 1 << 0;       // prints nothing in this pass
constexpr uint8_t kEntryCompletes = 1 << 1;  // with this pass every column of the line is done

struct PassEntry {
    int32_t row = 0;
    int32_t line = 0;
    uint8_t flags = kEntryIdle;
    uint16_t mask = kAllColumns;
    int32_t slot = -1;
};

struct PassList {
    int32_t base = 0;  // the line printed by the head's first row
    int32_t entryCount = 0;
    int32_t leftStart = 0;  // of the plane being written, bytes
    int32_t rightMargin = 0;
    int32_t width = 0;
    GlobalBuffer<PassEntry> entries;
    uint16_t firstMask = kAllColumns;
    bool compressed = false;
};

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
    // Options.
    bool mirrored = false;
    int32_t headOffsetMode = 0;
    int32_t parameterZero = 0;
    int8_t minimumRepeat = -3;
    bool layoutLonger = false;
    bool pageEnded = false;
    bool trackFirstData = true;
    bool formFeedAtEnd = true;
    int32_t stageCountOption = kBottomStage;  // the last stage that a spilling store looks into
    bool noLineStore = false;
    int32_t monoFlagByte = -1;
    bool anyPrintMode = false;
    bool resetAfterFlush = true;
    bool planeOffsetsGiven = false;
    bool perResidueStart = false;
    std::array<int32_t, kJobOptionCount> jobOptions{};
    int32_t lineWidth = 0;  // bytes; 0: not set
    uint16_t alternateMask = kAlternateDots1Bit;
    uint16_t complementMask = static_cast<uint16_t>(~kAlternateDots1Bit);

    std::array<StageParams, kStageCount> params;
    std::array<PassStage, kStageCount> stages;
    std::array<PassStage, kStageCount> savedStages;
    int32_t savedPageLength = 0;
    int32_t savedLayoutLength = 0;

    // Pass state.
    int32_t passCounter = -1;
    int32_t currentStage = 0;
    int32_t position = -1;
    int64_t totalFeed = 0;
    int32_t lastLineWritten = 0;
    RasterStatus status = RasterStatus::kOk;
    bool pageStarted = false;
    bool releasePending = false;
    bool rasterSinceEndOfPass = false;
    int32_t pageBase = 0;
    std::array<int32_t, kMaxInterleave> residueNextLine{};
    int32_t remainingLines = 0;
    int32_t passesInPlace = 0;
    int32_t offsetParity = 0;
    int32_t blankBelowLine = 0;

    // The RasterJobParams: the open's arguments and what the open works out from them and from
    // the raster tables.
    int32_t mode = 0;
    int32_t printModeCode = 0;
    int32_t hRes = 0;
    int32_t vRes = 0;
    int32_t passForm = 0;
    int32_t modeKey = 0;
    int32_t dotPositionByte = 0;
    int32_t topOffset = 0;
    int32_t hStartUnits = 0;
    int32_t slotWidth = 0;
    int32_t pageLength = 0;
    int32_t layoutLength = 0;
    int32_t planeCount = 1;
    int32_t bitsPerDot = 1;
    int32_t interleave = 1;
    int32_t rightPad = 0;
    int32_t pageStartDataCount = 0;
    std::array<uint8_t, kMaxPageStartData> pageStartData{};
    int32_t hStartRemainderBits = 0;
    int32_t spillPad = 0;
    bool sixStages = false;
    int32_t blankAboveLine = 0;
    int32_t reader = 0;
    int32_t offsetRow = -1;
    std::array<int32_t, kMaxPlanes> rowOffset{};
    std::array<int32_t, kMaxPlanes> planeOrder{};  // largest row offset first
    int32_t variantCode = -1;
    int32_t columnPeriod = 2;                       // bytes
    std::array<int32_t, kMaxPlanes> planeOffset{};  // bits
    int32_t offsetBaseResolution = 0;
    int32_t maxPlaneOffset = 0;

    LineStore store;
    PassList passes;
    std::unique_ptr<OutputChannel> channel;
    GlobalBuffer<uint8_t> packedRow;
    GlobalBuffer<uint8_t> compressedRow;
    GlobalBuffer<uint8_t> emptyRow;

    int32_t FirstRowOffset() const { return rowOffset[planeOrder[0]]; }
    int32_t Residue(int64_t line) const {
        return static_cast<int32_t>(((line % interleave) + interleave) % interleave);
    }
    int32_t PageExtent() const { return layoutLength; }
};

}  // namespace quilset
