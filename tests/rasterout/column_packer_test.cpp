#include "rasterout/column_packer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/bytes.h"
#include "printer_data/raster_tables.h"

namespace quilset {
namespace {

// A job whose body stage packs with the sample printer's tables.
std::unique_ptr<RasterJobContext> PackingJob(int32_t bitsPerDot, int32_t columnPasses,
                                             int32_t columnCount) {
    auto job = std::make_unique<RasterJobContext>();
    job->bitsPerDot = bitsPerDot;
    job->currentStage = kBodyStage;
    StageParams& params = job->params[kBodyStage];
    params.columnPasses = columnPasses;
    params.columnCount = columnCount;
    const auto file = printer_data::PackingTableFile(bitsPerDot);
    std::vector<int16_t> values(file.size() / 2);
    for (size_t i = 0; i < values.size(); ++i) {
        values[i] = static_cast<int16_t>(ReadLe16(file.data() + 2 * i));
    }
    EXPECT_TRUE(BuildPackingTables(*job, kBodyStage, values));
    return job;
}

std::optional<std::vector<uint8_t>> Pack(const RasterJobContext& job,
                                         const std::vector<uint8_t>& row, uint16_t mask) {
    std::vector<uint8_t> packed(row.size());
    const auto length = PackColumns(job, row, packed.data(), mask);
    if (!length) return std::nullopt;
    packed.resize(static_cast<size_t>(*length));
    return packed;
}

// The masks of one table row select it at either dot depth: 0x5555 and 0x3333 both keep the
// columns of the first pass.
TEST(ColumnPacker, EitherMaskOfARowSelectsItsTables) {
    const struct {
        int32_t bitsPerDot;
        uint16_t mask;
        uint8_t kept;
    } cases[] = {
        {1, 0x5555, 0x55}, {1, 0x3333, 0x55}, {1, 0xAAAA, 0xAA}, {1, 0xCCCC, 0xAA},
        {2, 0x3333, 0x33}, {2, 0x5555, 0x33}, {2, 0xCCCC, 0xCC}, {2, 0xAAAA, 0xCC},
    };
    for (const auto& [bitsPerDot, mask, kept] : cases) {
        // One column a byte and one pass: built as two passes, the bytes only translated.
        const auto job = PackingJob(bitsPerDot, 1, 1);
        EXPECT_EQ(Pack(*job, {0xFF, 0x0F}, mask),
                  (std::vector<uint8_t>{kept, static_cast<uint8_t>(kept & 0x0F)}))
            << bitsPerDot << " bits, mask " << mask;
    }
}

TEST(ColumnPacker, APartialGroupUsesTheTablesOfTheBytesItHas) {
    const auto job = PackingJob(1, 4, 4);
    // Two dots of each byte, gathered four bytes to one; bytes 8 and 9 fill the first half.
    EXPECT_EQ(Pack(*job, std::vector<uint8_t>(10, 0xFF), 0x8888),
              (std::vector<uint8_t>{0xFF, 0xFF, 0xF0}));
}

TEST(ColumnPacker, RefusesEightPhasesWithoutFourTablesARow) {
    EXPECT_EQ(Pack(*PackingJob(2, 8, 2), std::vector<uint8_t>(16, 0xFF), 0xC000), std::nullopt);
    EXPECT_EQ(Pack(*PackingJob(1, 8, 8), std::vector<uint8_t>(16, 0xFF), 0x0101), std::nullopt);
    EXPECT_EQ(Pack(*PackingJob(2, 8, 8), std::vector<uint8_t>(16, 0xFF), 0xC000)->size(), 2u);
}

}  // namespace
}  // namespace quilset
