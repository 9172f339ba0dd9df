#include "common/calibration_file.h"

#include "common/text_table_cursor.h"

namespace quilset {

std::optional<size_t> CalibrationSlotAreaStart(std::string_view file) {
    constexpr int kHeaderMarks = 3;
    TextTableCursor cursor(file, TextTableCursor::Flavor::kPlain);
    for (int mark = 0; mark < kHeaderMarks; ++mark) {
        if (!cursor.SkipToSectionMark()) return std::nullopt;
        cursor.SkipLineAndItsBreak();
    }
    return cursor.Position();
}

}  // namespace quilset
