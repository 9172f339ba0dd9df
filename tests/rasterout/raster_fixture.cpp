/*
 * Builds random dot pages, sends them through a raster job opened on a sandboxed printer, and
 * compares the decoded printout with what was sent. The fixture gathers the job's output in one
 * stream, which the tests hand to the preview decoder. PrintsExactly then looks up each sent plane
 * under the colour that ColorOfSetPlane gives it. A fixture must exist before a job is opened,
 * since its constructor writes the raster tables and sets the path prefix.
 */
#include "rasterout/raster_fixture.h"

#include <algorithm>
#include <array>
#include <sstream>

#include "services/paths.h"

namespace quilset::test {
namespace {

// The store's planes by the set's plane, and the colour codes of the store's planes.
constexpr std::array<int32_t, 7> kStorePlaneOfSetPlane = {1, 2, 3, 0, 4, 5, 6};
// Indexed by the store's plane, not the set's. Set plane 0 is store plane 1, so its colour is 0x02
// here and 2 in the plain table.
constexpr std::array<preview::ColorId, 7> kCodedColors = {0x00, 0x02, 0x01, 0x04, 0x12, 0x11, 0x10};
constexpr std::array<preview::ColorId, 4> kPlainColors = {0, 2, 1, 4};

}  // namespace

// A page without planes counts as blank. WritePage passes the result on with each line.
bool DotPage::Blank(int32_t line) const {
    for (int32_t p = 0; p < planeCount; ++p) {
        const uint8_t* bytes = Line(p, line);
        if (std::any_of(bytes, bytes + lineBytes, [](uint8_t b) { return b != 0; })) return false;
    }
    return true;
}

// Bytes are drawn plane by plane from the caller's generator, and lines in the blank band draw
// nothing. Changing the shape or the band therefore changes the dots that follow, even with the
// same seed.
DotPage RandomPage(const PageShape& shape, std::mt19937& random) {
    DotPage page{.planeCount = shape.planeCount, .lineBytes = shape.lineBytes};
    std::uniform_int_distribution<int> percent(0, 99);
    // Starting at 1 gives every chosen byte at least one dot, so the density is the expected
    // percentage of non-zero bytes.
    std::uniform_int_distribution<int> byte(1, 255);
    for (int32_t p = 0; p < shape.planeCount; ++p) {
        std::vector<uint8_t> bytes(static_cast<size_t>(shape.lines) * shape.lineBytes);
        for (int32_t line = 0; line < shape.lines; ++line) {
            if (line >= shape.blankBandStart && line < shape.blankBandEnd) continue;
            for (int32_t b = 0; b < shape.lineBytes; ++b) {
                if (percent(random) < shape.density) {
                    bytes[static_cast<size_t>(line) * shape.lineBytes + b] =
                        static_cast<uint8_t>(byte(random));
                }
            }
        }
        page.planes.push_back(std::move(bytes));
    }
    return page;
}

RasterFixture::RasterFixture(const RasterTables& tables) {
    sandbox.Printer().WriteFileLists();
    printer_data::WriteRasterTables(sandbox.Printer(), tables);
    SetPathPrefix(sandbox.Printer().Prefix());
}

// This runs before the members are destroyed, so the sandbox and the stream still exist while the
// job closes.
RasterFixture::~RasterFixture() { CloseRasterJob(job_); }

bool RasterFixture::Open(const OpenArguments& arguments) {
    CloseRasterJob(job_);
    // Forgets the closed handle, so that a failed open does not leave it for the destructor to
    // close a second time. The stream is not emptied: a second job's output follows the first's.
    job_ = nullptr;
    // The callback holds a pointer to this fixture, which must stay where it is while the job is
    // open.
    const OutputChannelInit channel{.suppressFormFeed = false, .write = [this](ByteSpan bytes) {
                                        stream_.insert(stream_.end(), bytes.begin(), bytes.end());
                                    }};
    return OpenRasterJob(&job_, arguments.mode, arguments.hRes, arguments.vRes, arguments.printMode,
                         arguments.flags, arguments.hStartDots, arguments.lineBytes,
                         arguments.pageLines, &channel, arguments.layout);
}

bool RasterFixture::WritePage(const DotPage& page) {
    LineSet set{.leftOffset = 0, .bytesPerLine = page.lineBytes, .lineCount = 1};
    for (int32_t line = 0; line < page.LineCount(); ++line) {
        for (int32_t p = 0; p < page.planeCount; ++p) set.plane[p] = page.Line(p, line);
        set.firstLine = line;
        const LineSetRef ref{.kind = kFullLineSet, .set = &set};
        // After a refusal the page is left without its closing call, and the job's status can
        // still be read for the reason.
        if (!WriteLines(job_, &ref, false, true, page.Blank(line))) return false;
    }
    set.firstLine = page.LineCount();
    const LineSetRef ref{.kind = kFullLineSet, .set = &set};
    return WriteLines(job_, &ref, true, true, true);
}

preview::ColorId ColorOfSetPlane(int32_t mode, int32_t setPlane, bool codedHeaders) {
    // A gray job keeps the set's plane number, while colour planes go through the table. Set
    // planes must lie in 0 to 6, as the lookups are unchecked. Store planes 4 to 6 have no plain
    // code and fall back to 0.
    const int32_t storePlane = mode == kGrayMode ? setPlane : kStorePlaneOfSetPlane[setPlane];
    if (codedHeaders) return kCodedColors[storePlane];
    return storePlane < 4 ? kPlainColors[storePlane] : 0;
}

testing::AssertionResult PrintsExactly(const preview::Printout& printout,
                                       const std::vector<DotPage>& pages,
                                       const Expected& expected) {
    // Faults and doubly fired dots are reported first, because the dot comparison below could miss
    // them or blame the wrong cause.
    if (!printout.faults.empty()) {
        return testing::AssertionFailure() << "a fault at byte " << printout.faults[0].offset
                                           << ": " << printout.faults[0].what;
    }
    if (printout.dotsFiredTwice != 0) {
        return testing::AssertionFailure() << printout.dotsFiredTwice << " dots fired twice";
    }
    if (printout.pages.size() < pages.size()) {
        return testing::AssertionFailure() << printout.pages.size() << " pages came out";
    }
    const int32_t bits = expected.bitsPerDot;
    const int32_t dotsPerByte = 8 / bits;
    // The first dot sits in the highest bits. At two bits a dot, dot 5 is in byte 1, shifted right
    // by (4 - 1 - 1) * 2 = 4 and masked with 3.
    auto dotAt = [&](const uint8_t* bytes, int64_t c) {
        return static_cast<uint8_t>(bytes[c / dotsPerByte] >>
                                        ((dotsPerByte - 1 - c % dotsPerByte) * bits) &
                                    ((1 << bits) - 1));
    };
    static const preview::DotPlane kNoDots;
    for (size_t n = 0; n < pages.size(); ++n) {
        const DotPage& page = pages[n];
        const int64_t dots = int64_t{page.lineBytes} * dotsPerByte;
        for (int32_t p = 0; p < page.planeCount; ++p) {
            const preview::ColorId color = ColorOfSetPlane(expected.mode, p, expected.codedHeaders);
            const auto found = printout.pages[n].planes.find(color);
            // A colour missing from the printout is treated as a plane without dots: right for a
            // blank plane, and a mismatch at the first dot of any other.
            const preview::DotPlane& printed =
                found != printout.pages[n].planes.end() ? found->second : kNoDots;
            // A mirrored page is read from its right edge: find where that is.
            int64_t rightEdge = 0;
            // The first line with dots on both sides settles the edge. If its last sent dot is 100
            // and its first printed column is 20, the edge is 120, and dot 90 is then looked for
            // at column 30.
            for (int32_t line = 0; expected.mirrored && line < page.LineCount(); ++line) {
                int64_t last = -1;
                for (int64_t c = 0; c < dots; ++c) {
                    if (dotAt(page.Line(p, line), c) != 0) last = c;
                }
                const auto printedLine = printed.Lines().find(line + expected.topOffset);
                if (last < 0 || printedLine == printed.Lines().end()) continue;
                const auto& row = printedLine->second;
                const auto first = std::ranges::find_if(row, [](uint8_t d) { return d != 0; });
                rightEdge = (first - row.begin()) + last;
                break;
            }
            int64_t sent = 0;
            for (int32_t line = 0; line < page.LineCount(); ++line) {
                for (int64_t c = 0; c < dots; ++c) {
                    const uint8_t want = dotAt(page.Line(p, line), c);
                    const int64_t column =
                        (expected.mirrored ? rightEdge - c : c) + expected.columnOffset;
                    const uint8_t got = printed.At(line + expected.topOffset, column);
                    if (want != got) {
                        return testing::AssertionFailure()
                               << "page " << n << ", plane " << p << ", line " << line << ", dot "
                               << c << ": " << int{got} << " printed, " << int{want} << " sent";
                    }
                    sent += want != 0 ? 1 : 0;
                }
            }
            // The loops above look only inside the page's area. Comparing totals also catches dots
            // printed outside it, such as beyond the line's width or below the last line.
            if (printed.DotCount() != sent) {
                return testing::AssertionFailure() << "page " << n << ", plane " << p << ": "
                                                   << printed.DotCount() << " dots for " << sent;
            }
        }
    }
    return testing::AssertionSuccess();
}

}  // namespace quilset::test
