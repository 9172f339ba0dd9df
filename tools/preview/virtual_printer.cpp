/*
 * Interprets a printer byte stream command by command and records where its dots land. Reader::Run
 * hands each command to Command or, in the remote mode, to RemoteCommand; these change the Head,
 * and the raster commands end in RasterRows, which fires dots into the current page's DotPlane at
 * the position the Head holds. Order therefore matters: colour, units, spacings, feeds and moves
 * act only on the raster data after them. The first fault ends the reading, and what was printed
 * up to there is still returned.
 */
#include "preview/virtual_printer.h"

#include <algorithm>
#include <optional>

namespace quilset::preview {
namespace {

constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kFormFeed = 0x0C;
constexpr uint8_t kCarriageReturn = 0x0D;
constexpr uint8_t kWakeUp = 0x11;     // the bytes before a job
constexpr uint8_t kEndOfPass = 0x06;  // after ESC
constexpr uint8_t kLeftwards = '3';   // ESC U's argument for right-to-left passes
// ESC . gives its row and column spacings in 3600ths of an inch.
constexpr int64_t kOldRasterUnit = 3600;

// Everything the printer keeps between commands.
struct Head {
    int64_t paperLine = 0;  // lines fed since the top of the page
    int64_t column = 0;     // dots from the left edge
    ColorId color = 0;
    int32_t feedUnit = 0;  // per inch; 0: the setup's resolution
    int32_t moveUnit = 0;
    int64_t rowSpacing = 1;  // lines between nozzle rows, from the raster resolution
    int64_t columnSpacing = 1;
    bool leftwards = false;  // the head prints right to left
    bool remote = false;
};

// Reads one stream once: Run moves the result out at its end. The setup is held by reference and
// the stream as a view, so both must outlive the reader.
class Reader {
public:
    Reader(const PrinterSetup& setup, std::span<const uint8_t> stream)
        : setup_(setup), stream_(stream) {
        // A page exists from the start, so pages.back() in RasterRows is valid before any form
        // feed.
        out_.pages.emplace_back();
    }

    Printout Run() {
        while (position_ < stream_.size() && out_.faults.empty()) {
            // Kept for Fail, which reports the offset of the command's first byte and not of the
            // byte where reading stopped.
            start_ = position_;
            if (head_.remote) {
                RemoteCommand();
            } else {
                Command();
            }
        }
        return std::move(out_);
    }

private:
    void Fail(std::string what) { out_.faults.push_back({start_, std::move(what)}); }

    std::optional<uint8_t> Byte() {
        if (position_ >= stream_.size()) return std::nullopt;
        return stream_[position_++];
    }

    // Takes all the bytes or none. Since position_ never passes the stream's end, the subtraction
    // cannot wrap, whatever count is asked for.
    std::optional<std::span<const uint8_t>> Bytes(size_t count) {
        if (stream_.size() - position_ < count) return std::nullopt;
        const auto bytes = stream_.subspan(position_, count);
        position_ += count;
        return bytes;
    }

    // Reads an unsigned little-endian number: the bytes 34 12 in hex give 0x1234, or 4660. Callers
    // that want a signed distance cast the result to int16_t.
    static int64_t Le(std::span<const uint8_t> bytes) {
        int64_t value = 0;
        for (size_t i = bytes.size(); i-- > 0;) value = value << 8 | bytes[i];
        return value;
    }

    // Converts feed units to lines of the output, rounding down: at 720 lines an inch, 10 units of
    // 1/360 inch make 20 lines, and 3 units of 1/1440 inch make 1.
    int64_t FeedLines(int64_t units) const {
        const int32_t unit = head_.feedUnit != 0 ? head_.feedUnit : setup_.vRes;
        return units * setup_.vRes / unit;
    }
    int64_t MoveDots(int64_t units, int32_t perInch) const { return units * setup_.hRes / perInch; }

    void Command() {
        // Run calls this only while bytes remain, so the first byte is there; those after it have
        // to be checked.
        const uint8_t first = *Byte();
        switch (first) {
        case kFormFeed:
            // The new page starts at its top left, but colour, units, spacings and direction carry
            // over. A stream that ends in a form feed leaves an empty page at the end of the list.
            out_.pages.emplace_back();
            head_.paperLine = 0;
            head_.column = 0;
            return;
        case kCarriageReturn: head_.column = 0; return;
        case kWakeUp: return;
        case kEscape: break;
        default: Fail("a byte outside any command"); return;
        }
        const auto letter = Byte();
        if (!letter) return Fail("a cut command");
        switch (*letter) {
        // Resets the position along with the settings but starts no page, so later rows land at
        // the top of the same page.
        case '@': head_ = Head{}; return;
        case kEndOfPass: return;
        case 'U': {  // the direction of the next passes
            const auto direction = Byte();
            if (!direction) return Fail("a cut ESC U");
            head_.leftwards = *direction == kLeftwards;
            return;
        }
        case 'r': {
            const auto color = Byte();
            if (!color) return Fail("a cut ESC r");
            head_.color = *color;
            return;
        }
        case '\\': {  // relative move
            const auto n = Bytes(2);
            if (!n) return Fail("a cut ESC \\");
            const int32_t unit = head_.moveUnit != 0 ? head_.moveUnit : setup_.hRes;
            // The cast makes the distance signed: the bytes F6 FF in hex move the head 10 units to
            // the left.
            head_.column += MoveDots(static_cast<int16_t>(Le(*n)), unit);
            return;
        }
        case '.': return RasterOld();
        case 'i': return RasterCoded();
        case '(': return Parenthesised();
        case 0x00:  // ESC and three zero bytes: the exit from the remote mode
            // The remote mode is already off here, so the two bytes are only skipped;
            // RemoteCommand is what checks the zeros and ends the mode.
            if (!Bytes(2)) Fail("a cut remote exit");
            return;
        default: Fail("an unknown command"); return;
        }
    }

    // Reads the letter, a two-byte length and that many argument bytes before it looks at the
    // letter. A command without effect here is thus skipped whole, and the next one starts at the
    // right byte.
    void Parenthesised() {
        const auto letter = Byte();
        const auto length = Bytes(2);
        if (!letter || !length) return Fail("a cut command");
        const auto args = Bytes(static_cast<size_t>(Le(*length)));
        if (!args) return Fail("a command shorter than its length");
        const auto& a = *args;
        auto want = [&](size_t size) {
            if (a.size() == size) return true;
            Fail("a command of the wrong length");
            return false;
        };
        switch (*letter) {
        case 'v':  // paper feed
            if (a.size() != 2 && a.size() != 4) return Fail("a feed of the wrong length");
            // The amount is unsigned, so this command cannot feed the paper backwards.
            head_.paperLine += FeedLines(Le(a));
            return;
        case '$':  // absolute move
            if (!want(4)) return;
            head_.column = MoveDots(Le(a), head_.moveUnit != 0 ? head_.moveUnit : setup_.hRes);
            return;
        case '\\':  // relative move in a unit of its own
            if (!want(4)) return;
            if (Le(a.first(2)) == 0) return Fail("a move without a unit");
            // The first two bytes are the unit per inch, the last two the signed distance. The
            // unit holds for this move alone and leaves moveUnit as it was.
            head_.column += MoveDots(static_cast<int16_t>(Le(a.subspan(2))),
                                     static_cast<int32_t>(Le(a.first(2))));
            return;
        case 'r':
            if (!want(2)) return;
            // The bytes 1 and 2 give 0x12, the same form that ESC i carries in one byte.
            head_.color = a[0] << 4 | a[1];
            return;
        case 'D': {  // raster resolution
            if (!want(4)) return;
            const int64_t base = Le(a.first(2));
            if (base == 0 || a[2] == 0 || a[3] == 0) return Fail("a raster resolution of 0");
            // Turns the spacing from fractions of base into whole output lines: with a base of
            // 14400, 240 at 720 lines an inch gives 12.
            head_.rowSpacing = a[2] * setup_.vRes / base;
            head_.columnSpacing = a[3] * setup_.hRes / base;
            return;
        }
        case 'U': {  // units
            if (!want(5)) return;
            const int64_t base = Le(a.subspan(3, 2));
            if (a[1] == 0 || a[2] == 0) return Fail("a unit of 0");
            // The arguments divide the base: 1440 with 4 gives 360 units an inch. Feeds and moves
            // have divisors of their own.
            head_.feedUnit = static_cast<int32_t>(base / a[1]);
            head_.moveUnit = static_cast<int32_t>(base / a[2]);
            return;
        }
        // From the next byte on, Run passes the stream to RemoteCommand until the exit sequence.
        case 'R': head_.remote = true; return;
        case 'G':
        case 'e':
        case 'c':
        case 'S':
        case 'K':
        // These are accepted but do not change where dots land; their arguments were consumed
        // above.
        case 'i': return;
        default: Fail("an unknown command"); return;
        }
    }

    // Skips a command of two letters, a two-byte length and its arguments without interpreting it.
    // ESC can only begin the exit, which must be followed by three zero bytes.
    void RemoteCommand() {
        const auto first = Byte();
        if (*first == kEscape) {
            const auto rest = Bytes(3);
            if (!rest || (*rest)[0] != 0 || (*rest)[1] != 0 || (*rest)[2] != 0) {
                return Fail("a remote command that is not the exit");
            }
            head_.remote = false;
            return;
        }
        const auto letter = Byte();
        const auto length = Bytes(2);
        if (!letter || !length || !Bytes(static_cast<size_t>(Le(*length)))) {
            return Fail("a cut remote command");
        }
    }

    // ESC . c v h m nL nH: n columns of bits in each of m rows.
    void RasterOld() {
        const auto a = Bytes(6);
        if (!a) return Fail("a cut ESC .");
        const auto& h = *a;
        if (h[1] == 0 || h[2] == 0) return Fail("an ESC . with a spacing of 0");
        const int64_t rows = h[3];
        const int64_t bits = Le(h.subspan(4, 2));
        // A spacing of 10 is 10/3600 inch, or 2 lines at 720 an inch.
        const int64_t spacing = h[1] * setup_.vRes / kOldRasterUnit;
        const int64_t columns = h[2] * setup_.hRes / kOldRasterUnit;
        // This header names no dot depth, so the setup supplies it. The bit count is rounded up to
        // whole bytes: 12 bits take 2 bytes a row.
        RasterRows(h[0], setup_.bitsPerDot, (bits + 7) / 8, rows, spacing, columns);
    }

    // ESC i r c b uL uH mL mH: u bytes in each of m rows.
    void RasterCoded() {
        const auto a = Bytes(7);
        if (!a) return Fail("a cut ESC i");
        const auto& h = *a;
        // The colour stays selected after the block, as if ESC r had set it.
        head_.color = h[0];
        if (h[2] != 1 && h[2] != 2) return Fail("an ESC i of another dot depth");
        RasterRows(h[1], h[2], Le(h.subspan(3, 2)), Le(h.subspan(5, 2)), head_.rowSpacing,
                   head_.columnSpacing);
    }

    // Fills one row, whose size tells how much to read. In packed data a header below 128
    // announces header + 1 literal bytes and one above 128 repeats the next byte 257 - header
    // times, so 254 gives 3 copies; 128 does nothing. Each row is packed by itself: a run that
    // would cross its end is a failure.
    bool DecodeRow(bool packed, std::vector<uint8_t>& row) {
        if (!packed) {
            const auto raw = Bytes(row.size());
            if (!raw) return false;
            std::ranges::copy(*raw, row.begin());
            return true;
        }
        size_t filled = 0;
        while (filled < row.size()) {
            const auto header = Byte();
            if (!header) return false;
            if (*header < 128) {
                const size_t count = *header + 1u;
                const auto literal = Bytes(count);
                if (!literal || filled + count > row.size()) return false;
                std::ranges::copy(*literal, row.begin() + static_cast<ptrdiff_t>(filled));
                filled += count;
            } else if (*header > 128) {
                const size_t count = 257u - *header;
                const auto value = Byte();
                if (!value || filled + count > row.size()) return false;
                std::fill_n(row.begin() + static_cast<ptrdiff_t>(filled), count, *value);
                filled += count;
            }
        }
        return true;
    }

    void RasterRows(int32_t compression, int32_t bitsPerDot, int64_t rowBytes, int64_t rows,
                    int64_t rowSpacing, int64_t columnSpacing) {
        if (compression > 1) return Fail("an unknown compression");
        ++(compression == 1 ? out_.compressedBlocks : out_.rawBlocks);
        // Creates the plane even if all rows turn out blank, so Page::planes lists each colour
        // that had a raster block.
        DotPlane& plane = out_.pages.back().planes[head_.color];
        const auto offset = setup_.rowOffsets.find(head_.color);
        const int64_t below = offset != setup_.rowOffsets.end() ? offset->second : 0;
        const auto behind = setup_.columnOffsets.find(head_.color);
        // Nozzles behind the reference print further left when the head goes right: with an offset
        // of 5, a dot meant for column 100 lands on 95, and on 105 when going left.
        const int64_t shift = (behind != setup_.columnOffsets.end() ? behind->second : 0) *
                              (head_.leftwards ? 1 : -1);
        const int32_t dotsPerByte = 8 / bitsPerDot;
        const int32_t dotMask = (1 << bitsPerDot) - 1;
        std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
        for (int64_t r = 0; r < rows; ++r) {
            // Rows decoded before the failure keep their dots.
            if (!DecodeRow(compression == 1, row)) return Fail("raster data that does not fit");
            const int64_t line = head_.paperLine + r * rowSpacing + below;
            for (int64_t b = 0; b < rowBytes; ++b) {
                if (row[b] == 0) continue;
                for (int32_t d = 0; d < dotsPerByte; ++d) {
                    // The leftmost dot sits in the highest bits: at 2 bits a dot, the byte 0x1B
                    // holds the codes 0, 1, 2 and 3 from left to right.
                    const auto code = static_cast<uint8_t>(
                        row[b] >> ((dotsPerByte - 1 - d) * bitsPerDot) & dotMask);
                    if (code == 0) continue;
                    const int64_t column =
                        head_.column + (b * dotsPerByte + d) * columnSpacing + shift;
                    if (!plane.Fire(line, column, code)) ++out_.dotsFiredTwice;
                }
            }
        }
        // The next block goes on to the right of this one unless a carriage return or a move comes
        // between. The paper does not move.
        head_.column += rowBytes * dotsPerByte * columnSpacing;
    }

    const PrinterSetup& setup_;
    std::span<const uint8_t> stream_;
    size_t position_ = 0;
    size_t start_ = 0;
    Head head_;
    Printout out_;
};

}  // namespace

uint8_t DotPlane::At(int64_t line, int64_t column) const {
    const auto found = lines_.find(line);
    if (found == lines_.end() || column < 0 || column >= std::ssize(found->second)) return 0;
    return found->second[static_cast<size_t>(column)];
}

// Stores the code even when the dot was fired before, so the last one wins. Codes must not be 0,
// since 0 marks a dot that was not fired; RasterRows skips them.
bool DotPlane::Fire(int64_t line, int64_t column, uint8_t code) {
    // Left of the paper nothing is stored, and true keeps such a dot out of the count of dots
    // fired twice.
    if (column < 0) return true;
    std::vector<uint8_t>& dots = lines_[line];
    // The row grows only to the column fired, with zeros in the gap, so its size is its last dot's
    // column plus one.
    if (column >= std::ssize(dots)) dots.resize(static_cast<size_t>(column) + 1);
    uint8_t& dot = dots[static_cast<size_t>(column)];
    const bool first = dot == 0;
    dot = code;
    return first;
}

int64_t DotPlane::DotCount() const {
    int64_t count = 0;
    for (const auto& [line, dots] : lines_) {
        count += std::ranges::count_if(dots, [](uint8_t dot) { return dot != 0; });
    }
    return count;
}

Printout Print(const PrinterSetup& setup, std::span<const uint8_t> stream) {
    return Reader(setup, stream).Run();
}

}  // namespace quilset::preview
