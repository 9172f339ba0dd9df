// The stages of a page's weave: how each one feeds the paper, which rows of the head it uses, and
// where its passes lie. The open fills them from the raster tables; the page-end plans change
// them while a page prints, and every page starts from the open's plan.
#pragma once

#include <array>
#include <cstdint>

#include "services/memory.h"

namespace quilset {

constexpr int32_t kStageCount = 6;
constexpr int32_t kMaxInterleave = 12;
constexpr int32_t kUnlimited = 0xFFFFFF;  // passes of a stage without a limit
constexpr int32_t kDerivedLimit = -100;   // a limit that the set-up works out
constexpr int32_t kMaxPatternLength = 256;
constexpr int32_t kMaxPlan = 256;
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

}  // namespace quilset
