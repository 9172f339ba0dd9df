// The colour block index: a text table whose rows name, for each kind of job, the colour blocks
// to load and the first block of the halftoning. The layout, as versions 500 and above have it:
//
//     title //500                                  the version follows the slashes
//     two lines of column headings
//     main opt auxA auxB inkId dotColor dotGray halftone name1 name2 hRes vRes name3 plane bits
//     ...                                          one row a line
//     /end                                         a line starting with '/'
//     V0 V1 ...                                    list 1: name 1 is a position here
//     101 MediaA MediaB ...                        list 2: name 2 is the base plus a position
//     Gray K1 ...                                  list 3: name 3 is a position here
//     Gray                                         the name 3 of gray jobs, or "CA"
//     2 1000 2000                                  above 400: up to 3 base numbers
//
// Rows below version 500 hold main, halftone, name1, name2, hRes, vRes, name3, plane and bits.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "common/bytes.h"
#include "common/separation_state.h"
#include "common/status.h"

namespace quilset {

// Indexes of this version and above have long rows, which name the auxiliary blocks, the ink-ID
// row offset and the dot tables.
constexpr int32_t kLongRowIndexVersion = 500;

// What a row must hold to match a job.
struct IndexKeys {
    int32_t version = 0;        // name 1
    int32_t indexKey = 0;       // name 3; a gray job takes the index's own
    int32_t separationKey = 0;  // name 2
    int32_t planeType = 0;
    int32_t hRes = 0;
    int32_t vRes = 0;
    int32_t bitsPerPixel = 0;  // compared from version 300 on
    bool grayJob = false;
    int32_t defaultIndexKey = 0;  // what stays when the index names no gray key
};

// The block numbers of a row; -1 where a row below version 500 has no such column.
struct IndexRowBlocks {
    int32_t mainBlock = 0;
    int32_t firstHalftoneBlock = kNoBlock;  // a 0 in the text stands for -1
    int32_t optionalOffset = kNoBlock;
    int32_t auxBlockA = kNoBlock;
    int32_t auxBlockB = kNoBlock;
    int32_t inkIdRowOffset = kNoBlock;
    int32_t colorDotTable = kNoBlock;
    int32_t grayDotTable = kNoBlock;
};

struct IndexMatch {
    // kOk with a row; kBadBlock for no matching row or a malformed text; kOutOfMemory.
    EngineStatus status = EngineStatus::kBadBlock;
    int32_t version = 0;
    int32_t defaultIndexKey = 0;
    int32_t indexKey = 0;  // as matched: a gray job's is the index's
    std::array<int32_t, 3> baseNumbers{};
    std::optional<IndexRowBlocks> lastRowRead;  // versions 500 and above
    std::optional<IndexRowBlocks> row;          // the last row that matched
};

// Reads the index and finds the last row that matches.
IndexMatch MatchColorBlockIndex(const IndexKeys& keys, ByteSpan index);

}  // namespace quilset
