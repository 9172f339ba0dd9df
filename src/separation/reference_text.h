// The reference IDs of the ink-ID correction in their text form: the element "ic_data", whose
// elements give the reference rows, the rank parameters, and a table that picks, by the job's
// resolution, the rows to compare:
//
//     <ic_data>
//       <version="10_00"> <ink_num=7> <id_row=1> <id=0:40-41-42-43-44-45-46>
//       <default_id_step=1> <default_id_lowest_value=30> <default_nc_range=3>
//       <default_rank_lower_limmt=0> <default_rank_upper_limmt=20>
//       <mode> h_res v_res mode
//         & 720 * single n 1
//         & * * dual n 1 a 2 m 3
//       </mode>
//       <!-- a comment -->
//     </ic_data>
//
// Blanks are any bytes up to 32; names begin with 'A' or above and go on with digits and
// characters above 'A'. Decimals have 1 to 10 digits.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quilset {

constexpr int32_t kMaxIds = 20;
constexpr int32_t kMaxIdRows = 4;
using IdRow = std::array<int32_t, kMaxIds>;

// How a difference of IDs becomes a rank: (measured - reference - lowest + 50) / step, kept
// within the limits; differences below the range need no correction.
struct RankParams {
    int32_t step = 0;
    int32_t noCorrectionRange = 0;
    int32_t lowestValue = 0;
    int32_t upperLimit = 0;
    int32_t lowerLimit = 0;
};

enum class Mode : int32_t { kNone = 0, kSingle = 1, kDual = 2 };

// An item of the mode row: which rows to compare, and how.
struct ModeItem {
    char kind = 'n';  // 'n' as is, 'a' shifted, 'm' scaled to a mean of 50
    int32_t row = 1;  // from 1
};

struct IcDataText {
    int32_t referenceCount = 0;  // "ink_num"
    int32_t idRowCount = 0;      // "id_row"
    int32_t idValueCount = 0;    // values of the last "id"
    std::array<IdRow, kMaxIdRows> idRows{};
    RankParams rank;
    Mode mode = Mode::kNone;
    std::array<ModeItem, 3> items{};
    size_t itemCount = 0;

    std::span<const ModeItem> Items() const { return std::span(items).first(itemCount); }
};

// Nothing when the text breaks the grammar, has no row for the resolution, or names a row beyond
// `recordCount` installed records or the declared ID rows.
std::optional<IcDataText> ReadIcDataText(std::string_view text, int32_t hRes, int32_t vRes,
                                         int32_t recordCount);

}  // namespace quilset
