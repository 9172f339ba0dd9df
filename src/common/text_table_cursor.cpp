/*
 * Moves a single position through the text. Peek gives NUL behind the last character and NUL
 * counts as an end, so the loops over tokens and lines need no bounds check of their own. Tokens
 * never cross a line break; a caller closes a row with one of the line-skipping calls before it
 * reads the next.
 */
#include "common/text_table_cursor.h"

namespace quilset {
namespace {

constexpr char kEndOfFileMark = 0x1A;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

}  // namespace

bool TextTableCursor::AtEnd() const { return Peek() == '\0' || Peek() == kEndOfFileMark; }
bool TextTableCursor::AtLineEnd() const { return IsLineBreak(Peek()) || AtEnd(); }
bool TextTableCursor::AtComment() const { return flavor_ == Flavor::kCommented && Peek() == '@'; }

std::string_view TextTableCursor::ReadToken() {
    while (IsBlank(Peek())) ++position_;
    const size_t start = position_;
    while (!IsBlank(Peek()) && !AtLineEnd() && !AtComment()) ++position_;
    const std::string_view token = text_.substr(start, position_ - start);
    if (AtComment()) {
        while (!AtLineEnd()) ++position_;
    }
    return token;
}

std::string TextTableCursor::ReadRestOfLine() {
    std::string rest;
    for (; !AtLineEnd(); ++position_) rest += AtComment() ? ' ' : Peek();
    while (IsLineBreak(Peek())) ++position_;
    return rest;
}

void TextTableCursor::SkipLineAndItsBreak() {
    while (!AtLineEnd()) ++position_;
    // In this order CR LF goes as one break, while of CR CR or LF CR only the first character
    // goes.
    if (Peek() == '\r') ++position_;
    if (Peek() == '\n') ++position_;
}

bool TextTableCursor::SkipToSectionMark() {
    constexpr std::string_view kMark = "//";
    const size_t mark = text_.find(kMark, position_);
    const bool found = mark != std::string_view::npos;
    position_ = found ? mark + kMark.size() : text_.size();
    return found;
}

bool TextTableCursor::SkipCommentLine() {
    // Looks ahead on a copy, so a line that is no comment leaves the cursor where it was.
    size_t ahead = position_;
    while (ahead < text_.size() && IsBlank(text_[ahead])) ++ahead;
    if (flavor_ != Flavor::kCommented || ahead >= text_.size() || text_[ahead] != '@') return false;
    position_ = ahead;
    ReadRestOfLine();
    return true;
}

int32_t ParseInt(std::string_view token) {
    uint32_t value = 0;
    bool negative = false;
    for (const char c : token) {
        if (c == '-') {
            negative = true;
        } else {
            // Unsigned, so that long tokens wrap with a defined result; "1A" gives 10 * 1 + 17 =
            // 27.
            value = 10 * value + static_cast<uint32_t>(static_cast<signed char>(c) - '0');
        }
    }
    return static_cast<int32_t>(negative ? 0 - value : value);
}

}  // namespace quilset
