/*
 * Pins the halftone lookup tables to known numbers, so that a change in rounding, interpolation or
 * input checks shows up as a different entry. The code under test fills arrays or a buffer slot
 * supplied by the test, and functions that can refuse their input return an EngineStatus. Tables
 * feed one another: level counts and dot fractions must both be filled before the cumulative
 * counts can be built from them. Several tests reuse one table across calls, so the order of their
 * steps matters.
 */
#include "halftone/tone_tables.h"

#include <gtest/gtest.h>

#include <cmath>

#include "halftone/halftone_fixture.h"
#include "halftone/regrid.h"

namespace quilset {
namespace {

using namespace test;
using printer_data::DotSplit;
using printer_data::TripletTableBlock;

// A constant ramp takes the ramp's shape out of the result, leaving only the effect of the bit
// depth, the resolutions and that one value.
std::array<int16_t, 256> RowThresholds(int32_t bits, int32_t h, int32_t v, int16_t rampValue) {
    std::array<int16_t, 256> ramp;
    ramp.fill(rampValue);
    std::array<int16_t, 256> table{};
    BuildRowThresholds(bits, h, v, ramp, table);
    return table;
}

TEST(ToneCurves, MapTheEndsToThemselvesAndUndoEachOther) {
    EXPECT_EQ(ToneCurveForward(0), 0);
    EXPECT_EQ(ToneCurveForward(255), 255);
    EXPECT_EQ(ToneCurveInverse(255), 255);
    // 0.75 is exact in binary and 340 steps of it make 255, so the loop ends on the top value
    // itself.
    for (double x = 0; x <= 255; x += 0.75) {
        EXPECT_NEAR(ToneCurveInverse(ToneCurveForward(x)), x, 0.1) << x;
    }
    EXPECT_EQ(ToneCurveForwardBytes()[255], 255);
    EXPECT_EQ(ToneCurveForwardBytes()[1], 4);  // 502 / 128, rounded
}

TEST(BuildCellThresholds, JoinsTheKnotsOfTheRatio) {
    std::array<int16_t, 256> table{};
    BuildCellThresholds(720, 720, table);
    EXPECT_EQ(table[0], 420);
    // Neighbouring entries 12 and 13 differ by 480, so the knots must sit exactly there. From 0 to
    // 12 the climb is (1188 - 420) / 12 = 64 an entry, which puts entry 6 at 420 + 6 x 64 = 804.
    EXPECT_EQ(table[12], 1188);
    EXPECT_EQ(table[13], 708);
    EXPECT_EQ(table[255], 2600);
    EXPECT_EQ(table[6], 804);  // halfway from 420 to 1188
    BuildCellThresholds(1440, 720, table);
    EXPECT_EQ(table[0], 280);
    EXPECT_EQ(table[255], 2560);
}

TEST(BuildRowThresholds, FollowsTheRampAndTheResolution) {
    const std::array<int16_t, 256> flat = RowThresholds(2, 720, 720, 255);
    const int16_t start[] = {128, 41, 44, 47, 50, 53, 56, 58, 61, 64, 67, 68};
    const int16_t end[] = {205, 208, 211, 214, 128};
    EXPECT_TRUE(std::equal(std::begin(start), std::end(start), flat.begin()));
    // Entries 251 to 255. The last one returns to 128, the value of entry 0, so neither end
    // belongs to the rising run between them.
    EXPECT_TRUE(std::equal(std::begin(end), std::end(end), flat.end() - 5));

    // Doubling the horizontal resolution lowers entry 1 from 41 to 35, and entry 0 no longer holds
    // 128.
    const std::array<int16_t, 256> wide = RowThresholds(2, 1440, 720, 255);
    EXPECT_EQ(wide[1], 35);
    EXPECT_EQ(wide[0], 30);
    EXPECT_EQ(RowThresholds(1, 1440, 720, 255)[1], 41);
    // A fuller ramp raises the middle of the table.
    EXPECT_GT(RowThresholds(1, 720, 720, 600)[128], flat[128]);

    std::array<int16_t, 256> finished = flat;
    // Edits the table in place: entry 1 drops from 41 to 30 while entry 2 keeps its 44.
    ApplyBuiltInThresholds(finished, 720);
    EXPECT_EQ(finished[1], 30);
    EXPECT_EQ(finished[2], 44);
    std::array<int16_t, 256> low = RowThresholds(2, 720, 720, 0);
    ApplyBuiltInThresholds(low, 720);
    // The same call at the same resolution left 44 above, so the result for entry 2 depends on the
    // value already there.
    EXPECT_EQ(low[2], 38);
    // Acts on the table already finished for 720, not on a fresh one, so the numbers below hold
    // for this sequence of calls.
    ApplyBuiltInThresholds(finished, 1440);
    EXPECT_EQ(finished[1], 29);
    EXPECT_EQ(finished[255], 215);
    ApplyBuiltInThresholds(finished, 2880);
    EXPECT_EQ(finished[2], 36);
}

TEST(BuildGridStepTable, GivesTheLowerNodeAndItsShare) {
    std::array<GridStep, 256> table{};
    ASSERT_EQ(BuildGridStepTable(kFixedGridNodes, table), EngineStatus::kOk);
    EXPECT_EQ(table[0].level, 0);
    // The weight is the lower node's share out of 255: full on a node, as at input 0, and 127
    // about midway to the next, as at input 2. Input 255 sits on the last node, index 31, and
    // needs no node above it.
    EXPECT_EQ(table[0].weight, 255);
    EXPECT_EQ(table[2].level, 0);
    EXPECT_EQ(table[2].weight, 127);
    EXPECT_EQ(table[255].level, 31);
    EXPECT_EQ(table[255].weight, 255);
    // Nodes must start at 0, end at 255 and rise strictly. In turn these lists stop at 128, start
    // at 4, repeat 50, fall from 60 to 40, and hold a single node.
    const std::vector<std::vector<uint8_t>> refused = {
        {0, 128}, {4, 255}, {0, 50, 50, 255}, {0, 60, 40, 255}, {255}};
    for (const auto& nodes : refused) {
        EXPECT_EQ(BuildGridStepTable(nodes, table), EngineStatus::kBadBlock) << nodes.size();
    }
}

TEST(BuildRamp, RunsFromTheClassToTheDarkPercentage) {
    std::array<int16_t, 256> ramp{};
    BuildRamp(100, 100, ramp);
    EXPECT_TRUE(std::ranges::all_of(ramp, [](int16_t v) { return v == 255; }));
    BuildRamp(500, 100, ramp);
    // Percentages are scaled to 255: 500 x 255 / 100 = 1275 at the start and 100 x 255 / 100 = 255
    // at the end.
    EXPECT_EQ(ramp[0], 1275);
    EXPECT_EQ(ramp[255], 255);
}

TEST(SelectDiffusionThresholds, KnowsItsRatiosAndClasses) {
    struct Case {
        int32_t bits, h, v, classValue;
        EngineStatus status;
        DiffusionThresholds t;
    };
    // With one bit the class matters: 300 is a bad block although 1440 x 720 is known with 350. At
    // 2880 x 720 it is the ratio that fails, as for 1080 x 360, since class 250 is accepted at 720
    // x 360.
    const Case cases[] = {
        {2, 1440, 720, 0, EngineStatus::kOk, {14, 3, 0, 0}},
        {2, 2880, 720, 0, EngineStatus::kOk, {14, 3, 0, 0}},
        {2, 720, 720, 0, EngineStatus::kOk, {15, 3, 1, 0}},
        {2, 360, 720, 0, EngineStatus::kOk, {111, 8, 2, 0}},
        {2, 1080, 360, 0, EngineStatus::kBadParameters, {}},
        {1, 1440, 720, 350, EngineStatus::kOk, {20, 10, 5, 3}},
        {1, 720, 720, 500, EngineStatus::kOk, {55, 22, 8, 3}},
        {1, 720, 360, 250, EngineStatus::kOk, {40, 5, 2, 0}},
        {1, 1440, 720, 300, EngineStatus::kBadBlock, {}},
        {1, 2880, 720, 250, EngineStatus::kBadParameters, {}},
    };
    for (const Case& c : cases) {
        DiffusionThresholds t;
        EXPECT_EQ(SelectDiffusionThresholds(c.bits, c.h, c.v, c.classValue, t), c.status)
            << c.h << "x" << c.v;
        // A refused row lists no thresholds, so only its status is compared.
        if (c.status != EngineStatus::kOk) continue;
        EXPECT_EQ(std::tie(t.t0, t.t1, t.t2, t.t3), std::tie(c.t.t0, c.t.t1, c.t.t2, c.t.t3));
    }
}

TEST(DotFractions, AreReadCheckedAndNormalised) {
    std::array<DotFraction, 256> table{};
    std::vector<DotSplit> splits(512);
    // Even block entries carry 0 as their third value and odd ones 1. Reading entry 201 instead of
    // 200 for table[100] would therefore show up as a large share of 1.
    for (int32_t i = 0; i < 512; ++i) splits[i] = {i / 2, 0, i % 2};
    ASSERT_EQ(ReadDotFractions(TripletTableBlock(splits), table), EngineStatus::kOk);
    EXPECT_EQ(table[100].small, 100);  // block entry 200
    EXPECT_EQ(table[100].large, 0);

    const std::vector<DotSplit> odd(300);
    std::vector<DotSplit> full(256, DotSplit{0, 0, 0});
    // 100 + 100 + 56 = 256, one more than the 255 that the three shares may reach together.
    full[7] = {100, 100, 56};
    const Bytes good = TripletTableBlock(std::vector<DotSplit>(256));
    Bytes cut(good.begin(), good.end() - 40);
    Bytes sixteen = TripletTableBlock(std::vector<DotSplit>(256), 16);
    for (const Bytes& block : {TripletTableBlock(odd), TripletTableBlock(full), cut, sixteen}) {
        EXPECT_EQ(ReadDotFractions(block, table), EngineStatus::kBadBlock);
    }
    // The first read left a sum of 6 here, so the 0 shows that a refused block can leave the table
    // partly overwritten. Old contents cannot be relied on after a failure.
    EXPECT_EQ(table[6].sum, 0);  // written before the entry that failed

    std::array<DotFraction, 256> normal{};
    normal[0] = {10, 20, 200, 230};
    normal[1] = {10, 20, 255, 255};
    // Each smaller size becomes a share of what the larger ones leave free: medium 20 x 255 / (255
    // - 200) = 92, small 10 x 255 / (255 - 200 - 20) = 72, both rounded down. The sum keeps its
    // 230. With large at 255 nothing is left to divide by, so medium stays 20 and small becomes 0.
    NormalizeDotFractions(normal);
    EXPECT_EQ(normal[0].medium, 92);
    EXPECT_EQ(normal[0].small, 72);
    EXPECT_EQ(normal[0].sum, 230);
    EXPECT_EQ(normal[1].medium, 20);
    EXPECT_EQ(normal[1].small, 0);
}

TEST(BuildDotSizeTables, ResamplesAndKeepsTheLayersWithinOneDot) {
    std::array<DotSize, 512> table{};
    const std::vector<DotSplit> sample = printer_data::SampleDotSplits(512);
    ASSERT_EQ(BuildDotSizeTables(TripletTableBlock(sample), table, false), EngineStatus::kOk);
    EXPECT_EQ(table[300].t, sample[300][0] * 16);
    EXPECT_EQ(table[300].c, sample[300][2] * 16);
    // The last argument chooses how the block is read: false took entry 300 from block entry 300,
    // true goes through the inverse tone curve.
    ASSERT_EQ(BuildDotSizeTables(TripletTableBlock(sample), table, true), EngineStatus::kOk);
    EXPECT_EQ(table[0].total, 0);
    // The inverse curve reaches 255, so the last block entry read is 510.
    EXPECT_EQ(table[511].c, sample[510][2] * 16);
    for (const DotSize& entry : table) {
        EXPECT_EQ(entry.total, entry.c + entry.u + entry.t);
        EXPECT_LE(entry.total, kFullDot);
        EXPECT_GE(std::min({entry.t, entry.u, entry.c}), 0);
    }

    // Too much ink: the smaller layers give way.
    const std::vector<DotSplit> heavy(512, DotSplit{200, 100, 100});
    ASSERT_EQ(BuildDotSizeTables(TripletTableBlock(heavy), table, false), EngineStatus::kOk);
    // Table values are sixteenths of a level, so a full dot is 255 x 16 = 4080. The two shares of
    // 100 keep 1600 each, and t gets the remaining 880 instead of 200 x 16 = 3200.
    EXPECT_EQ(table[9].c, 1600);
    EXPECT_EQ(table[9].u, 1600);
    EXPECT_EQ(table[9].t, 880);

    // 16-bit samples of 256 a level (shift 4) or of one a level (shift 0).
    const std::vector<DotSplit> fine(512, DotSplit{1024, 0, 2048});
    ASSERT_EQ(BuildDotSizeTables(TripletTableBlock(fine, 16, 4), table, false), EngineStatus::kOk);
    EXPECT_EQ(table[3].t, 1024);
    EXPECT_EQ(table[3].c, 2048);
    // 64 x 16 = 1024 matches the result of the finer block. The entries are all alike, so
    // resampling cannot alter the values.
    const std::vector<DotSplit> coarse(512, DotSplit{64, 0, 128});
    ASSERT_EQ(BuildDotSizeTables(TripletTableBlock(coarse, 16, 0), table, true), EngineStatus::kOk);
    EXPECT_EQ(table[3].t, 1024);
    EXPECT_EQ(BuildDotSizeTables(TripletTableBlock(fine, 16, 8), table, false),
              EngineStatus::kBadBlock);

    const Bytes small = TripletTableBlock(std::vector<DotSplit>(256));
    const Bytes good = TripletTableBlock(sample);
    const Bytes cut(good.begin(), good.begin() + 1000);
    EXPECT_EQ(BuildDotSizeTables(small, table, true), EngineStatus::kBadBlock);
    EXPECT_EQ(BuildDotSizeTables(cut, table, true), EngineStatus::kBadBlock);
}

TEST(BuildDensityCurve, FindsTheJitterSpanAndRepeatsTheEnds) {
    std::array<uint8_t, 256> curve{};
    for (int32_t i = 0; i < 256; ++i) curve[i] = static_cast<uint8_t>(std::max(0, 200 - i));
    BufferSlot slot;
    ASSERT_EQ(BuildDensityCurve(curve, slot), EngineStatus::kOk);
    // Falls from 4 to 3 at 197: q = 2 x 59 / 7 = 16, an even span of 16.
    const std::span<int16_t> entries = slot.As<int16_t>();
    ASSERT_EQ(entries[0], 16);
    ASSERT_GE(entries.size(), 16u + 256u);
    // Entry 0 holds the span, entries 1 to 8 repeat curve[0] for half of it, the curve itself
    // starts at 9, and its end value runs on to entry 271. An index shifted by up to half a span
    // thus still finds a value.
    EXPECT_EQ(entries[1], 200);
    EXPECT_EQ(entries[8], 200);
    EXPECT_EQ(entries[9], 200);  // curve[0]
    EXPECT_EQ(entries[9 + 100], 100);
    EXPECT_EQ(entries[16 + 255], 0);

    // A flat curve never falls from 4 to 3, so there is no place to derive the span from.
    curve.fill(100);
    EXPECT_EQ(BuildDensityCurve(curve, slot), EngineStatus::kBadBlock);
}

TEST(BuildBilevelDensityCurve, ReadsTheSixthChannelBackwards) {
    auto gray = GrayState();
    std::array<int16_t, 256> curve{};
    ASSERT_EQ(BuildBilevelDensityCurve(gray->state, curve), EngineStatus::kOk);
    EXPECT_EQ(curve[0], 255);
    EXPECT_EQ(curve[16], 0);
    // Fits a straight fall from 255 at entry 0 to 0 at entry 16: 255 x 4 / 16 = 63.75, cut to 63.
    EXPECT_EQ(curve[12], 63);
    // gains[3] scales this curve although the channel read is the sixth: 255 x 0.5 = 127.5, cut to
    // 127.
    gray->state.gains[3] = 0.5f;
    ASSERT_EQ(BuildBilevelDensityCurve(gray->state, curve), EngineStatus::kOk);
    EXPECT_EQ(curve[0], 127);
    // Five inks leave no sixth channel to read.
    gray->state.inkCount = 5;
    EXPECT_EQ(BuildBilevelDensityCurve(gray->state, curve), EngineStatus::kBadBlock);
}

TEST(ThreeChannelTables, CountLevelsAndRefuseOverflow) {
    std::array<uint16_t, 256> counts{};
    ASSERT_EQ(BuildLevelCounts(4096, counts), EngineStatus::kOk);
    EXPECT_EQ(counts[255], 4096);
    EXPECT_EQ(counts[128], 4096 * 128 / 255);
    // One more than a 16-bit entry can hold.
    EXPECT_EQ(BuildLevelCounts(65536, counts), EngineStatus::kBadBlock);

    std::array<DotFraction, 256> fractions{};
    std::vector<DotSplit> splits = printer_data::SampleDotSplits(256);
    ASSERT_EQ(ReadDotFractions10(TripletTableBlock(splits), fractions), EngineStatus::kOk);
    std::array<uint32_t, 768> tables{};
    ASSERT_EQ(BuildCumulativeCounts(counts, fractions, tables), EngineStatus::kOk);
    const DotFraction f = fractions[200];
    // The 768 entries are three tables of 256. The first packs the large count in its low 16 bits
    // and large plus medium in the high 16, the second holds the count of all three sizes, and the
    // third has the sum of the fractions in its high half.
    EXPECT_EQ(tables[200] & 0xffff, counts[f.large]);
    EXPECT_EQ(tables[200] >> 16, counts[f.large] + counts[f.medium]);
    EXPECT_EQ(tables[256 + 200], counts[f.large] + counts[f.medium] + counts[f.small]);
    EXPECT_EQ(tables[512 + 200] >> 16, uint32_t(f.small + f.medium + f.large));

    // 128 + 128 = 256 passes 255. This reader reports it as an overflow, where ReadDotFractions
    // calls the same excess a bad block, and it refuses the 512 entries that the other accepts.
    splits[9] = {128, 128, 0};
    EXPECT_EQ(ReadDotFractions10(TripletTableBlock(splits), fractions),
              EngineStatus::kTableOverflow);
    EXPECT_EQ(ReadDotFractions10(TripletTableBlock(printer_data::SampleDotSplits(512)), fractions),
              EngineStatus::kBadBlock);
}

}  // namespace
}  // namespace quilset
