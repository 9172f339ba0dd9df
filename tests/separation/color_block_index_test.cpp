#include "separation/color_block_index.h"

#include <gtest/gtest.h>

#include <string>

#include "separation/chain_fixture.h"

namespace quilset::test {
namespace {

IndexKeys ColorKeys() {
    return {.version = 1,
            .indexKey = 4,
            .separationKey = 101,
            .planeType = 2,
            .hRes = 720,
            .vRes = 720,
            .bitsPerPixel = 2};
}

IndexMatch Match(const std::string& text, const IndexKeys& keys = ColorKeys()) {
    return MatchColorBlockIndex(keys, AsBytes(text));
}

// The short rows of versions below 500, as the text tables have them.
constexpr const char* kVersion200Index =
    "Old index //\r\n"
    "main halftone ...\r\n"
    "12000 0 V1 MediaB 720 720 K2 3 2\r\n"
    "/\r\n"
    "V0 V1\r\n"
    "100 MediaA MediaB\r\n"
    "K0 K1 K2\r\n"
    "K0\r\n";

TEST(ColorBlockIndex, ReadsTheVersionBehindTheMark) {
    const std::pair<const char*, int32_t> cases[] = {
        {"t //300 x\r\n", 300}, {"t //2\r\n", 200}, {"t // 500\r\n", 200}, {"t //500\r\n", 500}};
    for (const auto& [head, version] : cases) {
        const std::string text =
            std::string(head) + "one\r\ntwo\r\n/\r\nV0\r\n0 M\r\nK\r\nCA\r\n0\r\n";
        EXPECT_EQ(Match(text).version, version) << head;
    }
}

TEST(ColorBlockIndex, MatchesShortRowsByNamesPlaneAndResolution) {
    const IndexKeys keys = {.version = 1,
                            .indexKey = 2,
                            .separationKey = 101,
                            .planeType = 3,
                            .hRes = 720,
                            .vRes = 720,
                            .bitsPerPixel = 7};  // not compared below version 300
    const IndexMatch match = Match(kVersion200Index, keys);
    ASSERT_EQ(match.status, EngineStatus::kOk);
    EXPECT_EQ(match.row->mainBlock, 12000);
    EXPECT_EQ(match.row->firstHalftoneBlock, kNoBlock);
    EXPECT_EQ(match.row->auxBlockA, kNoBlock);
    EXPECT_EQ(match.row->colorDotTable, kNoBlock);

    IndexKeys other = keys;
    other.separationKey = 100;
    EXPECT_EQ(Match(kVersion200Index, other).status, EngineStatus::kBadBlock);
}

TEST(ColorBlockIndex, TheLastMatchingRowWins) {
    IndexRow later = ColorRow(6000);
    later.auxBlockA = 6100;
    const IndexMatch match = Match(ColorBlockIndexText(SmallIndex({ColorRow(5000), later})));
    ASSERT_EQ(match.status, EngineStatus::kOk);
    EXPECT_EQ(match.row->mainBlock, 6000);
    EXPECT_EQ(match.row->auxBlockA, 6100);
    EXPECT_EQ(match.row->colorDotTable, 2010);
    EXPECT_EQ(match.row->grayDotTable, 2210);
}

TEST(ColorBlockIndex, AnUnknownMediaNameReadsAsZeroNotAsTheBase) {
    IndexRow row = ColorRow(5000);
    row.name2 = "Unknown";
    IndexKeys keys = ColorKeys();
    keys.separationKey = 100;  // the base: "Other" is at position 0
    EXPECT_EQ(Match(ColorBlockIndexText(SmallIndex({row})), keys).status, EngineStatus::kBadBlock);
    keys.separationKey = 0;
    EXPECT_EQ(Match(ColorBlockIndexText(SmallIndex({row})), keys).status, EngineStatus::kOk);
}

TEST(ColorBlockIndex, GrayJobsUseTheIndexsGrayKey) {
    IndexKeys keys = ColorKeys();
    keys.grayJob = true;
    ColorBlockIndex index = SmallIndex({ColorRow(5000), GrayRow(5100)});
    const IndexMatch gray = Match(ColorBlockIndexText(index), keys);
    ASSERT_EQ(gray.status, EngineStatus::kOk);
    EXPECT_EQ(gray.row->mainBlock, 5100);
    EXPECT_EQ(gray.indexKey, 0);

    // "CA" keeps the key the job had; version 300 and below always take key 0.
    index.grayKey = "CA";
    keys.defaultIndexKey = 4;
    EXPECT_EQ(Match(ColorBlockIndexText(index), keys).row->mainBlock, 5000);
    index.version = 300;
    index.rows = {ColorRow(5000), GrayRow(5100)};
    EXPECT_EQ(Match(ColorBlockIndexText(index), keys).row->mainBlock, 5100);
}

TEST(ColorBlockIndex, ReadsTheBaseNumbersOfTheTail) {
    ColorBlockIndex index = SmallIndex({ColorRow(5000)});
    std::string text = ColorBlockIndexText(index);
    const auto withTail = [&](const std::string& tail) {
        return Match(text.substr(0, text.rfind("0\r\n")) + tail);
    };
    const IndexMatch two = withTail("2 1000 2000\r\n");
    ASSERT_EQ(two.status, EngineStatus::kOk);
    EXPECT_EQ(two.baseNumbers, (std::array<int32_t, 3>{1000, 2000, 0}));
    EXPECT_EQ(withTail("//\r\n1 1000\r\n").baseNumbers[0], 1000);
    // A malformed tail leaves the index without rows.
    for (const char* tail : {"4 1 2 3 4\r\n", "2 1000\r\n", "1 1000 2000\r\n"}) {
        EXPECT_EQ(withTail(tail).status, EngineStatus::kBadBlock) << tail;
    }
}

TEST(ColorBlockIndex, CommentLinesAmongTheRowsAreNoRows) {
    std::string text = ColorBlockIndexText(SmallIndex({ColorRow(5000)}));
    const size_t row = text.find("5000 ");
    text.insert(row, "@ a comment of its own\r\n  @ and another\r\n");
    const IndexMatch match = Match(text);
    ASSERT_EQ(match.status, EngineStatus::kOk);
    EXPECT_EQ(match.row->mainBlock, 5000);
}

// A comment ends its line, and only that line: the rows and lists behind it read as they stand.
TEST(ColorBlockIndex, ACommentEndsItsLineOnly) {
    std::string text =
        ColorBlockIndexText(SmallIndex({ColorRow(5000), ColorRow(7000), ColorRow(6000)}));
    const auto commentBehind = [&](std::string_view where) {
        text.insert(text.find(where) + where.size(), "@note");
    };
    commentBehind("CMYK 2 2");     // straight behind the last token of the first row
    commentBehind("7000 -1");      // the rest of this row reads as missing
    commentBehind("V0 V1 V2 V3");  // behind a list
    const IndexMatch match = Match(text);
    ASSERT_EQ(match.status, EngineStatus::kOk);
    EXPECT_EQ(match.row->mainBlock, 6000);
    EXPECT_EQ(match.lastRowRead->mainBlock, 6000);
}

TEST(ColorBlockIndex, RefusesTextsOutsideTheFormat) {
    const std::string good = ColorBlockIndexText(SmallIndex({ColorRow(5000)}));
    std::string manyRows = good;
    for (int i = 0; i < 512; ++i) manyRows.insert(manyRows.find("/end"), "1 2 3\r\n");
    ColorBlockIndex longList = SmallIndex({ColorRow(5000)});
    longList.keyNames.assign(13, "K");
    ColorBlockIndex longName = SmallIndex({ColorRow(5000)});
    longName.versionNames[0] = "ABCDEFGHIJKL";
    const std::pair<const char*, std::string> cases[] = {
        {"no section mark", good.substr(good.find("//") + 2)},
        {"no end of rows", good.substr(0, good.find("/end"))},
        {"ended by NUL", good.substr(0, good.find("5000")) + '\0' + good.substr(good.find("5000"))},
        {"513 rows", manyRows},
        {"13 names in list 3", ColorBlockIndexText(longList)},
        {"a name of 12 characters in list 1", ColorBlockIndexText(longName)},
    };
    EXPECT_EQ(Match(good).status, EngineStatus::kOk);
    for (const auto& [what, text] : cases) {
        EXPECT_EQ(Match(text).status, EngineStatus::kBadBlock) << what;
    }
}

}  // namespace
}  // namespace quilset::test
