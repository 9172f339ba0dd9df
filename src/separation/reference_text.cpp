#include "separation/reference_text.h"

#include "common/text_table_cursor.h"

namespace quilset {
namespace {

// Reads the element "ic_data" of a reference text. Anything outside the grammar rejects it.
class IcDataReader {
public:
    IcDataReader(std::string_view text, int32_t hRes, int32_t vRes, int32_t recordCount)
        : text_(text), hRes_(hRes), vRes_(vRes), recordCount_(recordCount) {}

    bool Read() {
        SkipBlanks();
        if (!Expect('<') || !ExpectName("ic_data") || !Expect('>')) return false;
        for (;;) {
            SkipBlanks();
            if (!Expect('<')) return false;
            SkipBlanks();
            if (Peek() == '!') {
                const size_t end = text_.find('>', at_);
                if (end == std::string_view::npos) return false;
                at_ = end + 1;
                continue;
            }
            if (Peek() == '/') break;
            if (!ReadElement()) return false;
        }
        ++at_;
        return ExpectName("ic_data") && Expect('>') && result_.mode != Mode::kNone;
    }

    const IcDataText& Result() const { return result_; }

private:
    static bool IsBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

    char Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
    bool AtEnd() const { return at_ >= text_.size(); }
    void SkipBlanks() {
        while (!AtEnd() && IsBlank(text_[at_])) ++at_;
    }
    // The character, after blanks.
    bool Expect(char c) {
        SkipBlanks();
        if (Peek() != c || AtEnd()) return false;
        ++at_;
        return true;
    }

    // A name: a first character of 'A' or above, then digits or characters above 'A'.
    std::optional<std::string_view> Name() {
        constexpr size_t kMaxName = 40;
        const size_t start = at_;
        if (AtEnd() || static_cast<unsigned char>(Peek()) < 'A') return std::nullopt;
        ++at_;
        while (!AtEnd() && (IsDigit(Peek()) || static_cast<unsigned char>(Peek()) > 'A')) ++at_;
        if (at_ - start > kMaxName) return std::nullopt;
        return text_.substr(start, at_ - start);
    }
    bool ExpectName(std::string_view name) {
        SkipBlanks();
        return Name() == name;
    }

    // 1 to 10 digits.
    std::optional<int32_t> Decimal() {
        constexpr size_t kMaxDigits = 10;
        const size_t start = at_;
        while (!AtEnd() && IsDigit(Peek())) ++at_;
        const size_t digits = at_ - start;
        if (digits == 0 || digits > kMaxDigits) return std::nullopt;
        return ParseInt(text_.substr(start, digits));
    }

    bool ReadElement() {
        const auto keyword = Name();
        if (!keyword) return false;
        if (*keyword == "mode") return Expect('>') && ReadModeBody() && ReadClosing("mode");
        if (!Expect('=')) return false;
        if (!ReadValue(*keyword)) return false;
        return Expect('>');
    }

    bool ReadValue(std::string_view keyword) {
        RankParams& rank = result_.rank;
        if (keyword == "version") {
            constexpr std::string_view kVersion = "\"10_00\"";
            if (!text_.substr(at_).starts_with(kVersion)) return false;
            while (!AtEnd() && !IsBlank(Peek()) && Peek() != '>') ++at_;
            return true;
        }
        if (keyword == "id") return ReadIdRow();
        int32_t* field = nullptr;
        if (keyword == "ink_num") field = &result_.referenceCount;
        if (keyword == "id_row") field = &result_.idRowCount;
        if (keyword == "default_id_step") field = &rank.step;
        if (keyword == "default_id_lowest_value") field = &rank.lowestValue;
        if (keyword == "default_rank_lower_limmt") field = &rank.lowerLimit;
        if (keyword == "default_rank_upper_limmt") field = &rank.upperLimit;
        if (keyword == "default_nc_range") field = &rank.noCorrectionRange;
        if (field == nullptr) return false;
        const auto value = Decimal();
        if (!value) return false;
        *field = *value;
        return true;
    }

    // n ':' v '-' v ...: the values of reference row n.
    bool ReadIdRow() {
        const auto row = Decimal();
        if (!row || *row < 0 || *row >= kMaxIdRows || Peek() != ':') return false;
        ++at_;
        IdRow& values = result_.idRows[*row];
        int32_t count = 0;
        for (;;) {
            const auto value = Decimal();
            if (!value || count == kMaxIds) return false;
            values[count++] = *value;
            if (Peek() != '-') break;
            ++at_;
        }
        result_.idValueCount = count;
        return true;
    }

    bool ReadClosing(std::string_view name) {
        return Expect('<') && Expect('/') && ExpectName(name) && Expect('>');
    }

    // Column names up to "mode", then rows opened by '&'; the first row that matches the job's
    // resolution names the mode and its items.
    bool ReadModeBody() {
        // At most 7 names, "mode" among them: up to 6 resolution columns before it.
        constexpr size_t kMaxHeaderNames = 7;
        std::array<std::string_view, kMaxHeaderNames - 1> columns{};
        size_t columnCount = 0;
        for (;;) {
            SkipBlanks();
            const auto column = Name();
            if (!column) return false;
            if (*column == "mode") break;
            if (columnCount == columns.size()) return false;
            if (*column != "h_res" && *column != "v_res") return false;
            columns[columnCount++] = *column;
        }
        bool found = false;
        for (;;) {
            SkipBlanks();
            if (Peek() != '&' || AtEnd()) break;
            ++at_;
            if (!found && RowMatches(std::span(columns).first(columnCount))) {
                if (!ReadModeRow()) return false;
                found = true;
            }
            while (!AtEnd() && Peek() != '&' && Peek() != '<') ++at_;
        }
        const size_t end = text_.find('<', at_);
        if (!found || end == std::string_view::npos) return false;
        at_ = end;
        return true;
    }

    bool RowMatches(std::span<const std::string_view> columns) {
        bool matches = true;
        for (const std::string_view column : columns) {
            SkipBlanks();
            if (Peek() == '*') {
                ++at_;
                continue;
            }
            const auto value = Decimal();
            const int32_t wanted = column == "h_res" ? hRes_ : vRes_;
            if (!value || *value != wanted) matches = false;
            if (!value) break;
        }
        return matches;
    }

    bool ReadModeRow() {
        SkipBlanks();
        const auto mode = Name();
        if (mode == "single") {
            result_.mode = Mode::kSingle;
        } else if (mode == "dual") {
            result_.mode = Mode::kDual;
        } else {
            return false;
        }
        result_.itemCount = result_.mode == Mode::kSingle ? 1 : 3;
        for (size_t t = 0; t < result_.itemCount; ++t) {
            SkipBlanks();
            const char kind = Peek();
            if (kind != 'n' && kind != 'a' && kind != 'm') return false;
            ++at_;
            SkipBlanks();
            const auto row = Decimal();
            if (!row || *row < 1 || *row > recordCount_ || *row > result_.idRowCount) {
                return false;
            }
            result_.items[t] = {.kind = kind, .row = *row};
        }
        return true;
    }

    std::string_view text_;
    size_t at_ = 0;
    int32_t hRes_;
    int32_t vRes_;
    int32_t recordCount_;
    IcDataText result_;
};

}  // namespace

std::optional<IcDataText> ReadIcDataText(std::string_view text, int32_t hRes, int32_t vRes,
                                         int32_t recordCount) {
    IcDataReader reader(text, hRes, vRes, recordCount);
    if (!reader.Read()) return std::nullopt;
    return reader.Result();
}

}  // namespace quilset
