/*
 * Pins down how the two readers behave at their edges: a ByteReader that has run past its end
 * gives zeros from then on, and a TextTableCursor stays at a line's end until the caller moves it
 * on.
 */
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

    // Two bytes at 4 would need a sixth byte. The failure sticks, so even byte 0, really 0xFE,
    // then reads as 0.
    EXPECT_EQ(reader.At(4).Le16(), 0);
    EXPECT_EQ(reader.At(0).U8(), 0);
    EXPECT_FALSE(reader.Ok());
    // 1 + SIZE_MAX wraps to 0, so a bounds check that adds the two would let this through.
    EXPECT_TRUE(ByteReader(bytes).At(1).Take(SIZE_MAX).empty());
}

TEST(TextTableCursor, WalksSectionsLinesAndComments) {
    TextTableCursor cursor("title//300 a@b\r\n\r\n 12@comment\nx\ty \n\x1Atrailer");
    ASSERT_TRUE(cursor.SkipToSectionMark());
    EXPECT_EQ(cursor.ReadToken(), "300");
    // In the rest of a line the @ becomes a blank instead of starting a comment.
    EXPECT_EQ(cursor.ReadRestOfLine(), " a b");
    // A comment ends the line: the line's end stays for the caller to skip.
    for (const char* token : {"12", ""}) EXPECT_EQ(cursor.ReadToken(), token);
    EXPECT_EQ(cursor.ReadRestOfLine(), "");
    for (const char* token : {"x", "y", "", ""}) EXPECT_EQ(cursor.ReadToken(), token);
    cursor.ReadRestOfLine();
    // Byte 0x1A ends the text, so the trailer is not reached.
    EXPECT_TRUE(cursor.AtEnd());
    EXPECT_FALSE(cursor.SkipToSectionMark());

    EXPECT_EQ(TextTableCursor("a@b c", TextTableCursor::Flavor::kPlain).ReadToken(), "a@b");
}

TEST(TextTableCursor, SkipsLinesThatAreOnlyAComment) {
    TextTableCursor cursor("  @ note\r\n@\r\n\r\nrow 1 @ tail\r\nnext");
    EXPECT_TRUE(cursor.SkipCommentLine());
    EXPECT_TRUE(cursor.SkipCommentLine());
    EXPECT_FALSE(cursor.SkipCommentLine());
    EXPECT_EQ(cursor.ReadToken(), "row");
    EXPECT_FALSE(cursor.SkipCommentLine());  // a token stands before the comment
    EXPECT_EQ(cursor.ReadToken(), "1");
    EXPECT_EQ(cursor.ReadToken(), "");  // the comment ends the line
    EXPECT_EQ(cursor.ReadToken(), "");
    cursor.ReadRestOfLine();
    EXPECT_EQ(cursor.ReadToken(), "next");

    TextTableCursor plain("@ not a comment\r\n", TextTableCursor::Flavor::kPlain);
    EXPECT_FALSE(plain.SkipCommentLine());
    EXPECT_EQ(plain.ReadRestOfLine(), "@ not a comment");
}

TEST(ParseInt, TakesAnyCharacterForADigit) {
    // Each character adds its code less that of 0: a is 97 - 48 = 49, so 1a gives 10 + 49. A minus
    // counts at either end, and 2^32 + 1 wraps to 1.
    const std::pair<const char*, int32_t> cases[] = {
        {"", 0}, {"-5", -5}, {"5-", -5}, {"1a", 59}, {"4294967297", 1}};
    for (const auto& [text, value] : cases) EXPECT_EQ(ParseInt(text), value) << text;
}

}  // namespace
}  // namespace quilset
