// The tokenizer of the text tables: the colour block index, the calibration's reference tables
// and the header of a calibration file.
//
// A table is cut into sections by "//". Blanks and tabs separate tokens; CR and LF end a line;
// NUL and Ctrl-Z end the text. Reading never fails: what is missing reads as an empty token.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quilset {

class TextTableCursor {
public:
    enum class Flavor { kCommented, kPlain };  // whether '@' starts a comment

    explicit TextTableCursor(std::string_view text, Flavor flavor = Flavor::kCommented)
        : text_(text), flavor_(flavor) {}

    // The next token of this line; empty at the line's end, where the cursor then stays. A comment
    // runs to the line's end: the token before it ends there, the rest of the line reads empty,
    // and the caller's ReadRestOfLine moves on, as after any row. (A comment that took the line
    // break with it would make that closing skip swallow the next row.)
    std::string_view ReadToken();

    // What is left of this line, with blanks for comment marks. Moves to the next non-empty line.
    std::string ReadRestOfLine();

    // Moves past the rest of this line and its own break (CR, LF or CR LF), and no further: what
    // follows the last line of a header may be binary.
    void SkipLineAndItsBreak();

    // Moves to just behind the next "//". Without one: false, and the cursor is at the end.
    [[nodiscard]] bool SkipToSectionMark();

    // When nothing but blanks stands before a comment on this line, moves to the next non-empty
    // line and gives true. A row reader calls it first, so that such a line is no row.
    bool SkipCommentLine();

    // The character under the cursor, NUL behind the text.
    char Peek() const { return position_ < text_.size() ? text_[position_] : '\0'; }
    bool AtEnd() const;
    size_t Position() const { return position_; }

private:
    bool AtLineEnd() const;
    bool AtComment() const;

    std::string_view text_;
    Flavor flavor_;
    size_t position_ = 0;
};

// Deliberately lenient, as existing tables rely on it: every character but '-' counts as a digit,
// and a '-' anywhere makes the number negative. Wraps around at 32 bits.
int32_t ParseInt(std::string_view token);

}  // namespace quilset
