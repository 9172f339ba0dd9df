/*
 * Turns the printer's numbered tables of 16-bit values into a job's print plan, which Open builds
 * step by step. The mode parameters come first, because they name the reader and variant style by
 * which SelectPrintMode finds the job's row. That row yields an interleave and mode numbers, which
 * are resolved to variants and then fill the job's stages and stage parameters; derived columns
 * and feed and mask patterns follow. Row offsets and packing tables come last, since they rest on
 * what the earlier steps left in the job. An absent table or an invalid row ends the open through
 * an empty optional or false, while a failed allocation in a table load throws std::bad_alloc,
 * which OpenRasterJob catches.
 */
#include "rasterout/raster_tables.h"

#include <algorithm>
#include <new>

#include "rasterout/column_packer.h"
#include "services/data_files.h"

namespace quilset {
namespace {

// Values 1, 2, 5 and 6 of table 1001 are in 1/360 inch.
int32_t ScaleToResolution(int32_t value, int32_t vRes) {
    // The ratio is a whole number on either side of 360: a value of 10 becomes 20 at 720 and 5 at
    // 180. Open has already refused a vRes of 0 or less, so the division by it cannot fail.
    return vRes < 360 ? value / (360 / vRes) : value * (vRes / 360);
}

// Values of table 1001, after its count.
enum ModeParameterValue : int32_t {
    // The numbers count from 0 behind the leading count, so parameter i sits at index 1 + i of the
    // table.
    kParameterMinimumRepeat = 0,
    kParameterTopOffset = 1,
    kParameterVariantStyle = 4,
    kParameterSixStageTopOffset = 5,
    kParameterBlankAboveLine = 6,
    kParameterReader = 7,
    kParameterOffsetRow = 8,
    kParameterHeadOffsetMode = 9,
    kParameterOffsetBaseResolution = 11,
    kParameterMaxPlaneOffset = 12,
    kParameterCount = 13,  // values beyond these are not read
};

// Every stage row begins with its rows A to D.
enum StageRowsField : size_t { kRowsA, kRowsB, kIdleRows, kFillerRows, kRowsFieldCount };

// The rest of a row of table 1: the body stage's rows, and what the stages around it take.
enum StageRowField : size_t {
    kTopFeed = kRowsFieldCount,
    kTopMask,
    kBodyFeed,  // -1: the body's row count
    kBodyMask,
    kBottomFeed,
    kBottomMask,
    kBottomEntry,  // the page-end mode
    kBodyPasses,   // K'; -1: derived
    kBodyOverlap,  // E; -1: 0
    kBodyColumns,  // S'; -1: derived
    kBodyEntry,    // the transition feed
    kTopLimit,     // -1: derived
    kStageRowLength,
    // Equal to kStageRowLength, so a row of exactly 16 values has neither of these two fields, one
    // of 17 has the first and one of 18 has both. FillFromStageRow tests the row's size before it
    // reads each.
    kStageHeadOffsetMode = kStageRowLength,  // in longer rows only; -1: none
    kStagePerResidueStart,                   // -1: off
};

// The rest of a group of a six-stage record of table 106, one group a stage.
enum SixStageField : size_t {
    kSixStageOverlap = kRowsFieldCount,
    kSixStagePasses,
    kSixStageFeed,
    kSixStageMask,
    kSixStageColumns,
    kSixStageLimit,  // -1: derived; -2: unlimited
    kSixStageEntry,
    // Larger than the fields named here: the group of stage s starts at 15 * s, and the last four
    // values of each group are skipped.
    kSixStageGroupLength = 15,
};

// The rest of a row of table 105, for the edge stage.
enum EdgeRowField : size_t {
    kEdgeFeed = kRowsFieldCount,
    kEdgeMask,
    kEdgeEntry,
    kEdgeColumns,
    kEdgeRowLength,
};

// Edge modes that name no row of table 105.
constexpr int32_t kNoEdgeStage = -1;
constexpr int32_t kEdgeAsPage = -1001;          // the layout's length becomes the page's
constexpr int32_t kEdgeAsPageBodyFeed = -1002;  // the same, and the bottom feeds as the body

// The entry value of the top stage of a five-stage weave.
constexpr int32_t kTopEntry = 100;

// What a stage's limit field means.
constexpr int32_t kLimitDerived = -1;
constexpr int32_t kLimitUnlimited = -2;

// Entries {key, n, n values} after a count: the values of the entry with this key.
std::optional<std::span<const int16_t>> FindKeyed(const RasterTableFile& table, int32_t key) {
    // Entries differ in length, so the search walks them from the start and the first entry with
    // the key wins. In {2, 5, 2, 10, 20, 7, 1, 30}, key 7 skips from index 1 to index 5 and gives
    // the one value 30. The span points into the table, which must outlive it.
    const auto count = table.At(0);
    if (!count) return std::nullopt;
    size_t index = 1;
    for (int32_t entry = 0; entry < *count; ++entry) {
        const auto entryKey = table.At(index);
        const auto length = table.At(index + 1);
        // A negative length has to be caught before the sum, where it would convert to a huge
        // unsigned number. An entry that runs past the table's end stops the search as if the key
        // were not there.
        if (!entryKey || !length || *length < 0 || index + 2 + *length > table.Size()) break;
        if (*entryKey == key)
            return table.Values().subspan(index + 2, static_cast<size_t>(*length));
        index += 2 + static_cast<size_t>(*length);
    }
    return std::nullopt;
}

// A negative key means no pattern and succeeds with length 0, even without a table. For other keys
// an absent, empty or overlong entry is a failure. The key is taken by value because LoadPatterns
// passes the key of the very pattern that is cleared here.
bool LoadPattern(const std::optional<RasterTableFile>& table, int32_t key, Pattern& pattern) {
    pattern = Pattern{};
    pattern.key = key;
    if (key < 0) return true;
    if (!table) return false;
    const auto values = FindKeyed(*table, key);
    if (!values || values->empty() || values->size() > kMaxPatternLength) return false;
    pattern.length = static_cast<int32_t>(values->size());
    std::ranges::copy(*values, pattern.values.begin());
    return true;
}

// A feed field: a pattern key, or a rule when negative.
void SetFeed(PassStage& stage, int32_t field) {
    // A negative field is itself the rule. The key then becomes -1, so that LoadPatterns looks up
    // no feed pattern for the stage.
    stage.feedRule = field >= 0 ? kFeedPattern : field;
    stage.feedPattern.key = field >= 0 ? field : -1;
}

// Works on the rows of tables 1, 105 and 106 alike, because all of them begin with these four
// fields.
void ReadRows(StageParams& params, std::span<const int16_t> fields) {
    params.rowsA = fields[kRowsA];
    params.rowsB = fields[kRowsB];
    params.idleRows = fields[kIdleRows];
    params.fillerRows = fields[kFillerRows];
}

// Needs job.interleave, so SelectPrintMode sets that first. Given values above 0 win; both 0 and
// -1 ask for a derived one.
void DeriveColumns(RasterJobContext& job, StageParams& params) {
    if (params.givenPasses > 0) {
        params.columnPasses = params.givenPasses;
    } else {
        // With 4 rows A and 12 rows B this gives 12 / 4 + 1 = 4 passes. The test for 0 rows A also
        // guards the division.
        params.columnPasses =
            params.rowsA == 0 || params.rowsB < params.rowsA ? 1 : params.rowsB / params.rowsA + 1;
    }
    if (params.givenColumns > 0) {
        params.columnCount = params.givenColumns;
    } else {
        // One column a pass, except that two passes in print mode 1 share a single column.
        params.columnCount =
            params.columnPasses == 2 && job.printModeCode == 1 ? 1 : params.columnPasses;
    }
    params.interleave = job.interleave;
}

// Keys 0 and 1 compare the job's key bit alone; 4 and 5 also demand a job without six stages, 8
// and 9 one with them. Key 9 thus serves a six-stage job whose bit is 1. Keys -4 and -8 ask about
// the six stages and ignore the bit, and an unlisted key serves no job.
bool ModeKeyMatches(const RasterJobContext& job, int32_t key) {
    const int32_t bit = job.modeKey;
    switch (key) {
    case 0:
    case 1: return key == bit;
    case 4:
    case 5: return !job.sixStages && key - 4 == bit;
    case 8:
    case 9: return job.sixStages && key - 8 == bit;
    case -1: return true;
    case -4: return !job.sixStages;
    case -8: return job.sixStages;
    default: return false;
    }
}

// Any key other than -1 and 0 asks for a head offset, whatever its mode number. The test sees the
// mode as Open left it, before a row of table 1 can replace it.
bool HeadKeyMatches(const RasterJobContext& job, int32_t key) {
    if (key == -1) return true;
    if (key == 0) return job.headOffsetMode == 0;
    return job.headOffsetMode != 0;
}

bool PrintModeMatches(const RasterJobContext& job, int32_t printMode) {
    return job.anyPrintMode || printMode == -1 || printMode == job.printModeCode;
}

// What a print-mode row decides for the stages: modeA names the row or record that fills them,
// modeB the edge stage, and vRes / divisor becomes the interleave. The default divisor of 0 is one
// that SelectPrintMode refuses.
struct ModeChoice {
    int32_t modeA = 0;
    int32_t modeB = -1;
    int32_t divisor = 0;
};

// The print-mode rows of both readers begin with the print mode, the resolutions and the pass
// form that they serve.
enum PrintModeField : size_t { kRowPrintMode, kRowHRes, kRowVRes, kRowPassForm, kRowModeKey };

// The rest of a row of reader 0 (tables 1101 to 1103).
enum FirstReaderField : size_t {
    kFirstModeA = kRowModeKey + 1,
    kFirstDotPositionByte,
    kFirstBitsPerDot,
    kFirstDivisor,
    kFirstModeB,
    kFirstPageStartByte,
    kFirstHeadKey,
    kFirstMonoFlagByte,
    kFirstRowLength,
};

// The rest of a row of reader 1 (tables 1104 and 1105), which names a row of table 1106.
enum SecondReaderField : size_t {
    kSecondBitsPerDot = kRowModeKey + 1,
    kSecondModeRow = 9,
    kSecondRowLength,
};

// A row of table 1106.
enum ModeRowField : size_t {
    kModeA,
    kModeAWithHeadOffset,
    kModeB,
    kModeASixStage,
    kModeDivisor,
    kModePageStartRow = 8,  // of table 1107
    kModeDotPositionRow,    // of table 1107
    kModeMonoFlagByte,
    kModeRowLength,
};

// Resolutions and pass form must match exactly; only the print mode has a wildcard.
bool RowServesJob(const RasterJobContext& job, std::span<const int16_t> row) {
    return PrintModeMatches(job, row[kRowPrintMode]) && row[kRowHRes] == job.hRes &&
           row[kRowVRes] == job.vRes && row[kRowPassForm] == job.passForm;
}

bool BitsPerDotMatch(const RasterJobContext& job, int32_t bitsPerDot) {
    return bitsPerDot <= 0 || bitsPerDot == job.bitsPerDot;
}

// The first row of a print-mode table that `matches`.
template <typename Matches>
std::optional<std::span<const int16_t>> FindModeRow(const RasterTableFile& table, size_t rowLength,
                                                    Matches matches) {
    // These tables store a row count and leave the row length to the caller, unlike those read
    // through RasterTableFile::Row, which store the length. The first match wins, so a row with
    // wildcards hides the later rows that it covers.
    const int32_t count = table.Or(0, 0);
    for (int32_t r = 0; r < count; ++r) {
        const size_t at = 1 + rowLength * r;
        // Tested before the subspan, which is undefined past the end of the values. A row cut
        // short ends the search.
        if (at + rowLength > table.Size()) break;
        const auto row = table.Values().subspan(at, rowLength);
        if (matches(row)) return row;
    }
    return std::nullopt;
}

std::optional<ModeChoice> ReadFirstReader(RasterJobContext& job, const RasterTableFile& table) {
    const auto found = FindModeRow(table, kFirstRowLength, [&](std::span<const int16_t> row) {
        return RowServesJob(job, row) && ModeKeyMatches(job, row[kRowModeKey]) &&
               BitsPerDotMatch(job, row[kFirstBitsPerDot]) &&
               HeadKeyMatches(job, row[kFirstHeadKey]);
    });
    if (!found) return std::nullopt;
    const auto row = *found;
    // With modeA 0 the divisor stays vRes, which makes the interleave 1, and the pass form stays
    // as the open flags set it.
    ModeChoice choice{.modeA = row[kFirstModeA], .modeB = row[kFirstModeB], .divisor = job.vRes};
    if (choice.modeA != 0) {
        // Changed only after the search, because RowServesJob compares the pass form that the
        // flags asked for. Open notes whether the flags asked for the weave before this can
        // overwrite it.
        job.passForm = kWovenPassForm;
        choice.divisor = row[kFirstDivisor];
    }
    job.dotPositionByte = row[kFirstDotPositionByte];
    job.pageStartData[0] = static_cast<uint8_t>(row[kFirstPageStartByte]);
    job.pageStartDataCount = 1;
    job.monoFlagByte = row[kFirstMonoFlagByte];
    return choice;
}

// Here the mode key is compared directly, with -1 as its one wildcard, and there is no head key: a
// head offset or six stages choose a column of the mode row instead of another print-mode row.
std::optional<ModeChoice> ReadSecondReader(RasterJobContext& job, const RasterTableFile& table) {
    const auto found = FindModeRow(table, kSecondRowLength, [&](std::span<const int16_t> row) {
        return RowServesJob(job, row) &&
               (row[kRowModeKey] == -1 || row[kRowModeKey] == job.modeKey) &&
               BitsPerDotMatch(job, row[kSecondBitsPerDot]);
    });
    if (!found) return std::nullopt;
    // Both tables must stay loaded until the function returns, because the rows taken below are
    // spans into their values.
    const auto modes = RasterTableFile::Load(kModeRowTable);
    const auto data = RasterTableFile::Load(kModeDataTable);
    if (!modes || !data) return std::nullopt;
    const auto mode = modes->Row((*found)[kSecondModeRow], kModeRowLength);
    if (!mode) return std::nullopt;
    ModeChoice choice{.modeA = 0, .modeB = (*mode)[kModeB], .divisor = job.vRes};
    // The plain modeA column decides whether the job weaves at all, even where another column then
    // supplies the number. A head offset goes before six stages when a job has both.
    if ((*mode)[kModeA] != 0) {
        job.passForm = kWovenPassForm;
        choice.divisor = (*mode)[kModeDivisor];
        choice.modeA = job.headOffsetMode != 0 ? (*mode)[kModeAWithHeadOffset]
                       : job.sixStages         ? (*mode)[kModeASixStage]
                                               : (*mode)[kModeA];
        if (choice.modeA < 0) return std::nullopt;
    }
    const auto pageStart = data->Row((*mode)[kModePageStartRow], 1);
    const auto dotPosition = data->Row((*mode)[kModeDotPositionRow], 2);
    if (!pageStart || !dotPosition) return std::nullopt;
    // The row holds a byte count and then the bytes. A negative count becomes 0 and a large one is
    // cut to the array's size; the row must then hold the count and all the bytes taken, so 3
    // bytes need at least 4 values.
    const int32_t bytes = std::clamp<int32_t>((*pageStart)[0], 0, kMaxPageStartData);
    if (bytes + 1 > static_cast<int32_t>(pageStart->size())) return std::nullopt;
    job.pageStartDataCount = bytes;
    for (int32_t i = 0; i < bytes; ++i) {
        job.pageStartData[i] = static_cast<uint8_t>((*pageStart)[1 + i]);
    }
    job.dotPositionByte = static_cast<uint8_t>((*dotPosition)[1]);
    job.monoFlagByte = (*mode)[kModeMonoFlagByte];
    return choice;
}

// A mode number of 1000 or more names a row of variants; the layout's code picks one.
std::optional<int32_t> ResolveVariant(const RasterJobContext& job, int32_t table, int32_t number,
                                      int32_t variantStyle) {
    // Each row is {number, kind, n, n mode numbers}. The layout's code can carry two choices at
    // once, and the row's kind tells which of them applies to it; the variant style tells how the
    // two are packed into the code.
    const auto variants = RasterTableFile::Load(table);
    if (!variants) return std::nullopt;
    const int32_t count = variants->Or(0, 0);
    size_t index = 1;
    for (int32_t r = 0; r < count; ++r) {
        const auto rowNumber = variants->At(index);
        const auto kind = variants->At(index + 1);
        const auto n = variants->At(index + 2);
        if (!rowNumber || !kind || !n || *n < 0 || index + 3 + *n > variants->Size()) break;
        if (*rowNumber == number) {
            if (*n == 0) return std::nullopt;  // a row without variants names no mode
            int32_t code = job.variantCode;
            // Without a code from the layout the first choice is meant. In style 1 that is 5,
            // binary 0101, which holds a 1 in both of its two-bit fields.
            if (code == -1) code = variantStyle != 1 ? 1 : 5;
            // The table's values are signed, so a stored 0xFFFF reads as -1; the cast lets it
            // compare as 0xFFFF. That kind takes the code whole.
            const auto kindBits = static_cast<uint16_t>(*kind);
            if (variantStyle == 1) {
                if (kindBits == 3) {
                    // Style 1 packs two fields of two bits: code 6, binary 0110, gives 2 for kind
                    // 3 and 1 for kind 0xC.
                    code &= 3;
                } else if (kindBits == 0xC) {
                    code = (code & 0xC) / 4;
                } else if (kindBits != 0xFFFF) {
                    return std::nullopt;
                }
            } else {
                if (kindBits == 3) {
                    // Choices count from 1, so a remainder of 0 stands for the third: code 5 gives
                    // 2 and code 6 gives 3.
                    code %= 3;
                    if (code == 0) code = 3;
                } else if (kindBits == 0xC) {
                    code = code / 3 + 1;
                } else if (kindBits != 0xFFFF) {
                    return std::nullopt;
                }
            }
            // A code outside the row falls back to its first variant. Code 1 lies at index + 3,
            // right behind the three header values, and the size test above already covers all n
            // variants, so the optional below holds a value.
            if (code < 1 || code > *n) code = 1;
            return *variants->At(index + 2 + static_cast<size_t>(code));
        }
        index += 3 + static_cast<size_t>(*n);
    }
    return std::nullopt;
}

// Fills the top, body and bottom stages from one row. The three share the body's row counts,
// overlap, passes and columns, and differ in feed, mask, entry value and limit.
bool FillFromStageRow(RasterJobContext& job, int32_t modeA) {
    const auto table = RasterTableFile::Load(kStageRowTable);
    if (!table) return false;
    const auto row = table->Row(modeA, kStageRowLength);
    if (!row) return false;
    const auto field = [&row](size_t i) { return int32_t{(*row)[i]}; };
    StageParams& body = job.params[kBodyStage];
    ReadRows(body, *row);
    body.givenPasses = field(kBodyPasses);
    body.overlapRows = std::max(field(kBodyOverlap), 0);
    body.givenColumns = field(kBodyColumns);
    body.modeNumber = modeA;
    for (const int32_t stage : {kTopStage, kBottomStage}) {
        StageParams& copy = job.params[stage];
        copy.rowsA = body.rowsA;
        copy.rowsB = body.rowsB;
        copy.idleRows = body.idleRows;
        copy.fillerRows = body.fillerRows;
        copy.overlapRows = body.overlapRows;
        // The given values are copied, not derived ones, because DeriveColumns runs over all
        // stages later.
        copy.givenPasses = body.givenPasses;
        copy.givenColumns = body.givenColumns;
        copy.modeNumber = modeA;
    }
    PassStage& top = job.stages[kTopStage];
    SetFeed(top, field(kTopFeed));
    top.maskPattern.key = field(kTopMask);
    top.entryValue = kTopEntry;
    top.limit = field(kTopLimit) == kLimitDerived ? kDerivedLimit : field(kTopLimit);
    PassStage& bodyStage = job.stages[kBodyStage];
    // The -1 has to be replaced before SetFeed, which would take it as the rule itself.
    SetFeed(bodyStage, field(kBodyFeed) == -1 ? kFeedBodyRows : field(kBodyFeed));
    bodyStage.maskPattern.key = field(kBodyMask);
    bodyStage.entryValue = field(kBodyEntry);
    bodyStage.limit = kUnlimited;
    PassStage& bottom = job.stages[kBottomStage];
    SetFeed(bottom, field(kBottomFeed));
    bottom.maskPattern.key = field(kBottomMask);
    bottom.entryValue = field(kBottomEntry);
    bottom.limit = kDerivedLimit;
    if (row->size() > kStageHeadOffsetMode) {
        const int32_t headOffset = field(kStageHeadOffsetMode);
        // The row can change the kind of head offset but cannot switch one on: a job with mode 0
        // keeps 0.
        if (headOffset != -1 && job.headOffsetMode != 0) job.headOffsetMode = headOffset;
        if (row->size() > kStagePerResidueStart) {
            const int32_t start = field(kStagePerResidueStart);
            job.perResidueStart = start != -1 && start != 0;
        }
    }
    return true;
}

// Records are {key, c, r, c * r values} and are walked in turn. A negative key or the end of the
// table means that the mode is absent, which is a failure. The walk ends because each step moves
// on by at least 3.
bool FillFromSixStageTable(RasterJobContext& job, int32_t modeA) {
    const auto table = RasterTableFile::Load(kSixStageTable);
    if (!table) return false;
    size_t index = 0;
    for (;;) {
        const auto key = table->At(index);
        const auto c = table->At(index + 1);
        const auto r = table->At(index + 2);
        if (!key || *key < 0 || !c || !r || *c < 0 || *r < 0) return false;
        const size_t size = static_cast<size_t>(*c) * static_cast<size_t>(*r);
        if (index + 3 + size > table->Size()) return false;
        if (*key == modeA) {
            // The record must hold a full group for each stage, since the loop below takes them
            // all without further tests.
            if (size < kSixStageGroupLength * kStageCount) return false;
            const auto values = table->Values().subspan(index + 3, size);
            for (int32_t stage = 0; stage < kStageCount; ++stage) {
                const auto group =
                    values.subspan(kSixStageGroupLength * stage, kSixStageGroupLength);
                StageParams& params = job.params[stage];
                ReadRows(params, group);
                params.overlapRows = std::max<int32_t>(group[kSixStageOverlap], 0);
                params.givenPasses = group[kSixStagePasses];
                params.givenColumns = group[kSixStageColumns];
                params.modeNumber = modeA;
                PassStage& record = job.stages[stage];
                SetFeed(record, group[kSixStageFeed]);
                record.maskPattern.key = group[kSixStageMask];
                const int32_t limit = group[kSixStageLimit];
                // The table's -1 and -2 are translated to the job's own marks; any other value is
                // the limit itself.
                record.limit = limit == kLimitDerived     ? kDerivedLimit
                               : limit == kLimitUnlimited ? kUnlimited
                                                          : limit;
                record.entryValue = group[kSixStageEntry];
            }
            return true;
        }
        index += 3 + size;
    }
}

// Must follow FillFromStageRow, because one of the edge modes overwrites the feed rule set there
// for the bottom stage. The edge starts switched off and is filled only when the layout runs past
// the page and modeB names a row.
bool FillEdgeStage(RasterJobContext& job, int32_t modeB) {
    PassStage& edge = job.stages[kEdgeStage];
    StageParams& params = job.params[kEdgeStage];
    edge.limit = 0;
    edge.feedRule = kFeedNone;
    params = StageParams{};
    if (!job.layoutLonger || modeB == kNoEdgeStage) {
        // Open reads this flag later to choose its stage count, so it has to be cleared whenever
        // the edge stage is not used.
        job.layoutLonger = false;
        return true;
    }
    if (modeB == kEdgeAsPageBodyFeed || modeB == kEdgeAsPage) {
        // Replacing the rule is enough: LoadPatterns ignores the old pattern key once the rule is
        // no longer kFeedPattern.
        if (modeB == kEdgeAsPageBodyFeed) job.stages[kBottomStage].feedRule = kFeedBodyRows;
        // Open saves the page length after this, so ResetPage restores the longer one for each
        // page.
        job.pageLength = job.layoutLength;
        job.layoutLonger = false;
        return true;
    }
    // Other negative numbers name no row.
    if (modeB < 0) return false;
    const auto table = RasterTableFile::Load(kEdgeRowTable);
    if (!table) return false;
    const auto row = table->Row(modeB, kEdgeRowLength);
    if (!row) return false;
    ReadRows(params, *row);
    params.givenColumns = (*row)[kEdgeColumns];
    params.modeNumber = modeB;
    SetFeed(edge, (*row)[kEdgeFeed]);
    edge.maskPattern.key = (*row)[kEdgeMask];
    edge.entryValue = (*row)[kEdgeEntry];
    edge.limit = kUnlimited;
    return true;
}

// Runs after DeriveColumns, whose pass counts decide how masks are read. Each table is loaded at
// the first key that needs it, so a job without patterns needs neither.
bool LoadPatterns(RasterJobContext& job) {
    std::optional<RasterTableFile> feeds;
    std::optional<RasterTableFile> masks;
    for (int32_t stage = 0; stage < kStageCount; ++stage) {
        PassStage& record = job.stages[stage];
        const int32_t feedKey = record.feedRule == kFeedPattern ? record.feedPattern.key : -1;
        if (feedKey >= 0 && !feeds) feeds = RasterTableFile::Load(kFeedPatternTable);
        if (record.maskPattern.key >= 0 && !masks) masks = RasterTableFile::Load(kMaskPatternTable);
        if (!LoadPattern(feeds, feedKey, record.feedPattern)) return false;
        if (!LoadPattern(masks, record.maskPattern.key, record.maskPattern)) return false;
        if (job.params[stage].columnPasses < 5) {
            for (int32_t i = 0; i < record.maskPattern.length; ++i) {
                int32_t& mask = record.maskPattern.values[i];
                // The copy from the table kept the sign, so a stored 0xFFFF arrives as -1; the
                // cast makes it 0xFFFF again. The multiplication then turns 0x55 into 0x5555,
                // while 0x0100 stays as it is. Stages of five or more passes keep their signed
                // values.
                mask = static_cast<uint16_t>(mask);
                if (mask <= 0xFF) mask *= 0x101;  // a one-byte mask serves both bytes
            }
        }
    }
    return true;
}

}  // namespace

std::optional<RasterTableFile> RasterTableFile::Load(int32_t number) {
    const FileContents contents = LoadTableFile(number);
    if (!contents) return std::nullopt;
    RasterTableFile table;
    // Two bytes make one value, so an odd last byte is dropped: 7 bytes give 3 values. Running out
    // of memory throws, which keeps it apart from a table that cannot be loaded.
    if (!table.values_.Allocate(contents.size() / 2)) throw std::bad_alloc();
    for (size_t i = 0; i < table.values_.size(); ++i) {
        table.values_[i] = static_cast<int16_t>(ReadLe16(contents.data() + 2 * i));
    }
    return table;
}

// The table's first value is the length of its rows, which follow from index 1: with length 16,
// row 2 covers indexes 33 to 48. The whole row is returned even when it is longer than the
// minimum, which lets FillFromStageRow find its extra fields. The span is valid only while the
// table lives.
std::optional<std::span<const int16_t>> RasterTableFile::Row(int32_t row,
                                                             int32_t minimumLength) const {
    const auto length = At(0);
    // A negative row has to go before the casts below, which would make it a huge index.
    if (!length || *length < minimumLength || row < 0) return std::nullopt;
    const size_t at = 1 + static_cast<size_t>(*length) * static_cast<size_t>(row);
    if (at + static_cast<size_t>(*length) > Size()) return std::nullopt;
    return Values().subspan(at, static_cast<size_t>(*length));
}

std::optional<ModeParameters> ReadModeParameters(const RasterJobContext& job) {
    const auto table = RasterTableFile::Load(kModeParameterTable);
    if (!table) return std::nullopt;
    const int32_t count = std::min<int32_t>(table->Or(0, 0), kParameterCount);
    // A table may be shorter than the list of parameters. A value beyond its own count reads as
    // absent, and the field concerned keeps its default.
    auto value = [&](int32_t i) -> std::optional<int32_t> {
        if (i >= count) return std::nullopt;
        return table->At(1 + static_cast<size_t>(i));
    };
    const int32_t v = job.vRes;
    ModeParameters parameters;
    if (auto x = value(kParameterMinimumRepeat)) parameters.minimumRepeat = static_cast<int8_t>(*x);
    if (auto x = value(kParameterTopOffset)) parameters.topOffset = ScaleToResolution(*x, v);
    if (auto x = value(kParameterVariantStyle)) parameters.variantStyle = *x;
    if (auto x = value(kParameterSixStageTopOffset))
        parameters.sixStageTopOffset = ScaleToResolution(*x, v);
    if (auto x = value(kParameterBlankAboveLine))
        parameters.blankAboveLine = ScaleToResolution(*x, v);
    if (auto x = value(kParameterReader)) parameters.reader = *x;
    if (auto x = value(kParameterOffsetRow)) parameters.offsetRow = *x;
    if (auto x = value(kParameterHeadOffsetMode)) parameters.headOffsetMode = *x;
    // Assigned even when absent, because Open then takes the horizontal resolution in its place.
    parameters.offsetBaseResolution = value(kParameterOffsetBaseResolution);
    if (auto x = value(kParameterMaxPlaneOffset)) parameters.maxPlaneOffset = *x;
    return parameters;
}

bool ReadJobOptions(RasterJobContext& job) {
    const auto table = RasterTableFile::Load(kJobOptionTable);
    if (!table) return false;
    const int32_t count = table->Or(0, 0);
    // More options than the array holds are refused; fewer are accepted, and the rest stay 0.
    if (count > kJobOptionCount || count < 0) return false;
    job.jobOptions.fill(0);
    for (int32_t i = 0; i < count; ++i)
        job.jobOptions[i] = table->Or(1 + static_cast<size_t>(i), 0);
    return true;
}

// Must run after ReadModeParameters and after Open has set the flags, pass form and head offset
// mode that the row search compares. It can change the pass form, the head offset mode and the
// page length, so Open reads those that it still needs unchanged beforehand and saves the page
// length afterwards.
bool SelectPrintMode(RasterJobContext& job, const ModeParameters& parameters) {
    job.reader = parameters.reader;
    const bool secondReader = parameters.reader == 1;
    int32_t number = 0;
    switch (job.mode) {
    case 0: number = secondReader ? kGrayModeRowTable : kGrayModeTable; break;
    case 1:
    case 2: number = secondReader ? kColorModeRowTable : kFourColorModeTable; break;
    // Modes 3 and 7 arrive here; Open has refused the numbers without a plane count. The second
    // reader keeps all colour modes in one table.
    default: number = secondReader ? kColorModeRowTable : kSevenColorModeTable; break;
    }
    const auto table = RasterTableFile::Load(number);
    if (!table) return false;
    const auto choice = secondReader ? ReadSecondReader(job, *table) : ReadFirstReader(job, *table);
    if (!choice || choice->divisor <= 0) return false;
    // At 1200 lines an inch a divisor of 600 gives 2. A divisor above vRes gives 0, which the next
    // test refuses.
    job.interleave = job.vRes / choice->divisor;
    if (job.interleave < 1 || job.interleave > kMaxInterleave) return false;

    int32_t modeA = choice->modeA;
    int32_t modeB = choice->modeB;
    // Mode numbers from 2000 on take no variants, neither for themselves nor for their edge.
    const bool variants = modeA < 2000;
    if (variants && modeA >= 1000) {
        const auto variant = ResolveVariant(job, kModeVariantTable, modeA, parameters.variantStyle);
        if (!variant) return false;
        modeA = *variant;
    }
    // Negative edge modes pass through unchanged, for FillEdgeStage to interpret.
    if (variants && modeB >= 1000) {
        const auto variant = ResolveVariant(job, kEdgeVariantTable, modeB, parameters.variantStyle);
        if (!variant) return false;
        modeB = *variant;
    }
    // Placed after the variants, so that a variant that resolves to 8 or 76 is replaced too.
    if ((modeA == 8 || modeA == 76) && job.headOffsetMode != 0) modeA = 100;
    // Cleared before the fill, since only a row of table 1 with at least 18 values sets it again.
    job.perResidueStart = false;

    if (job.sixStages) {
        if (!FillFromSixStageTable(job, modeA)) return false;
    } else {
        if (!FillFromStageRow(job, modeA)) return false;
        if (!FillEdgeStage(job, modeB)) return false;
    }
    for (StageParams& params : job.params) DeriveColumns(job, params);
    return LoadPatterns(job);
}

// Needs job.offsetRow, which Open sets after SelectPrintMode. A negative row means no offsets and
// leaves all of them 0.
bool ReadRowOffsets(RasterJobContext& job) {
    job.rowOffset.fill(0);
    if (job.offsetRow >= 0) {
        const auto table = RasterTableFile::Load(kRowOffsetTable);
        if (!table) return false;
        const auto row = table->Row(job.offsetRow, 2 + kMaxPlanes);
        if (!row) return false;
        const int32_t base = (*row)[0];
        if (base <= 0) return false;
        for (int32_t p = 0; p < kMaxPlanes; ++p) {
            const int32_t offset = (*row)[2 + p];
            // A plane printed above the head's first row would need lines before the page.
            if (offset < 0) return false;
            // The row's first value is the resolution in which its offsets are given: an offset of
            // 10 at base 600 becomes 20 at vRes 1200. The product is taken in 64 bits so that a
            // high resolution cannot overflow it.
            job.rowOffset[p] = static_cast<int32_t>(int64_t{offset} * job.vRes / base);
        }
    }
    for (int32_t p = 0; p < kMaxPlanes; ++p) job.planeOrder[p] = p;
    // Planes go by falling row offset, and equal ones keep their number order: offsets 0, 20, 20,
    // 5 give the order 1, 2, 3, 0. Entries beyond the plane count stay in place.
    std::stable_sort(job.planeOrder.begin(), job.planeOrder.begin() + job.planeCount,
                     [&job](int32_t a, int32_t b) { return job.rowOffset[a] > job.rowOffset[b]; });
    return true;
}

bool BuildStagePacking(RasterJobContext& job) {
    std::optional<RasterTableFile> table;
    for (int32_t stage = 0; stage < kStageCount; ++stage) {
        const StageParams& params = job.params[stage];
        // A stage with neither rows B nor overlap rows gets no packing tables. The table file is
        // loaded at the first stage that needs it and then serves the others, as the dot size is
        // the same for the whole job.
        if (params.rowsB <= 0 && params.overlapRows <= 0) continue;
        if (!table) {
            table = RasterTableFile::Load(job.bitsPerDot == 2 ? kTwoBitPackingTable
                                                              : kOneBitPackingTable);
            if (!table) return false;
        }
        if (!BuildPackingTables(job, stage, table->Values())) return false;
    }
    return true;
}

}  // namespace quilset
