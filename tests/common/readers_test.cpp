#include <gtest/gtest.h>

#include "common/bytes.h"
#include "common/text_table_cursor.h"

namespace quilset {
namespace {

TEST(ByteReader, ReadsBothByteOrdersAndStaysSpoiledAfterTheEnd) {
    const uint8_t bytes[] = {0xFE, 0xFF, 0x01, 0x02, 0x03};
    ByteReader reader(bytes);
    EXPECT_EQ(reader.SignedLe16(), -2);
    EXPECT_EQ(reader.Be16(), 0x0102);
    EXPECT_EQ(reader.At(1).Le32(), 0x030201FFU);
    EXPECT_TRUE(reader.Ok());

    EXPECT_EQ(reader.At(4).Le16(), 0);
    EXPECT_EQ(reader.At(0).U8(), 0);
    EXPECT_FALSE(reader.Ok());
    EXPECT_TRUE(ByteReader(bytes).At(1).Take(SIZE_MAX).empty());
}

TEST(TextTableCursor, WalksSectionsLinesAndComments) {
    TextTableCursor cursor("title//300 a@b\r\n\r\n 12@comment\nx\ty \n\x1Atrailer");
    ASSERT_TRUE(cursor.SkipToSectionMark());
    EXPECT_EQ(cursor.ReadToken(), "300");
    EXPECT_EQ(cursor.ReadRestOfLine(), " a b");
    for (const char* token : {"12", "x", "y", "", ""}) EXPECT_EQ(cursor.ReadToken(), token);
    cursor.ReadRestOfLine();
    EXPECT_TRUE(cursor.AtEnd());
    EXPECT_FALSE(cursor.SkipToSectionMark());

    EXPECT_EQ(TextTableCursor("a@b c", TextTableCursor::Flavor::kPlain).ReadToken(), "a@b");
}

TEST(ParseInt, TakesAnyCharacterForADigit) {
    const std::pair<const char*, int32_t> cases[] = {
        {"", 0}, {"-5", -5}, {"5-", -5}, {"1a", 59}, {"4294967297", 1}};
    for (const auto& [text, value] : cases) EXPECT_EQ(ParseInt(text), value) << text;
}

}  // namespace
}  // namespace quilset
