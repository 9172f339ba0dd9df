// Whole jobs through the built module, as a RIP sends them, read back by the virtual printer.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

#include "exports/test_pages.h"
#include "host/print_job.h"
#include "preview/virtual_printer.h"
#include "printer_data/printer_tables.h"
#include "printer_data/sample_media.h"
#include "support/sandbox.h"
#include "support/watchdog.h"

namespace quilset {
namespace {

namespace fs = std::filesystem;
using host::PageSource;
using host::PrintRequest;
using host::Samples;
using printer_data::InkSet;
using printer_data::MediaOf;
using test::FlatPage;
using test::NoisePage;
using test::WithinSeconds;

// Fixture for whole jobs against a sample printer installed in a sandbox. A test loads the module,
// sends a job built by Request through host::PrintJob or through the module's own calls, and then
// takes the printer's file back with ReadBack, which decodes it into pages of dots. The helpers
// below judge the result: ExpectClean its faults, Printed its inked pages, SameDots two pages
// against each other. ReadBack empties the file, so it belongs after each job whose pages are to
// be counted on their own.
class Printing : public testing::Test {
protected:
    Printing() {
        sandbox.InstallSamplePrinter();
        sandbox.WriteRegistry(0);
    }

    // The module gets the installed printer's path prefix, so the constructor must have filled the
    // sandbox first. A progress callback can only be given here, at load time.
    std::unique_ptr<host::LoadedModule> Load(HostStatusCallback progress = nullptr) {
        return std::make_unique<host::LoadedModule>(test::BuiltFile("lib/libquilset.so"),
                                                    sandbox.Printer().Prefix(), progress);
    }

    // A small page: about an inch by half an inch.
    static PrintRequest Request(int media, bool color, const std::function<PageSource*()>& source) {
        PrintRequest request;
        request.page = {.widthPoints = 103,
                        .heightPoints = 60,
                        .resolution = printer_data::kHostResolution,
                        .color = color,
                        .mediaIndex = media};
        // The source hands over a newly allocated page and the unique_ptr takes ownership. Both
        // arguments are ignored, so a job of several pages asks for the same picture each time. An
        // empty source is acceptable only while nobody calls it, as where just the request's page
        // is used.
        request.source = [source](int, int) { return std::unique_ptr<PageSource>(source()); };
        return request;
    }

    // The stream of everything printed since the last call.
    preview::Printout ReadBack(int media) {
        // The stream is decoded with the resolutions and dot depth of this row, so media must be
        // the index the job was printed with.
        const auto& row = MediaOf(InkSet::kStandard)[media];
        const test::Bytes stream = test::ReadFile(sandbox.PrinterFile());
        // Emptied after the read, so that the next call sees only what later jobs append.
        fs::resize_file(sandbox.PrinterFile(), 0);
        return preview::Print({.hRes = row.hRes, .vRes = row.vRes, .bitsPerDot = row.bitsPerDot},
                              stream);
    }

    // Lives in the base class, so it outlives a module held by a derived fixture: the module is
    // unloaded while its printer folder still exists.
    test::Sandbox sandbox;
};

// The pages with dots on them: an eject, or the end of a job, may leave a blank sheet.
std::vector<preview::Page> Printed(const preview::Printout& printout) {
    std::vector<preview::Page> printed;
    for (const auto& page : printout.pages) {
        for (const auto& [color, plane] : page.planes) {
            if (plane.DotCount() > 0) {
                printed.push_back(page);
                // One inked plane is enough; going on would add the same page again for its next
                // colour.
                break;
            }
        }
    }
    return printed;
}

// Reports each fault with its offset in the stream without stopping the test, so that one run
// shows them all.
void ExpectClean(const preview::Printout& printout) {
    for (const auto& fault : printout.faults) ADD_FAILURE() << fault.offset << ": " << fault.what;
    EXPECT_EQ(printout.dotsFiredTwice, 0);
}

bool SameDots(const preview::Page& a, const preview::Page& b) {
    // With equal counts, finding each colour of a in b proves that both pages have the same
    // colours; without this check, extra planes in b would go unnoticed.
    if (a.planes.size() != b.planes.size()) return false;
    for (const auto& [color, plane] : a.planes) {
        const auto other = b.planes.find(color);
        if (other == b.planes.end() || other->second.Lines() != plane.Lines()) return false;
    }
    return true;
}

// Runs each row of the standard ink set twice through one loaded module, so a job also has to cope
// with what the job before it left behind.
TEST_F(Printing, EveryMediaPrintsItsPageCleanlyInColourAndGray) {
    const auto module = Load();
    const int mediaCount = static_cast<int>(MediaOf(InkSet::kStandard).size());
    for (int media = 0; media < mediaCount; ++media) {
        for (const bool color : {true, false}) {
            SCOPED_TRACE(testing::Message() << "media " << media << (color ? " colour" : " gray"));
            const auto kind = color ? Samples::kRgb : Samples::kGray;
            const auto summary = host::PrintJob(
                *module, Request(media, color, [kind] { return new NoisePage(kind); }));
            // Checks the test's own page: a width divisible by 8 would not exercise lines that end
            // in the middle of a group of eight pixels.
            EXPECT_NE(summary.width % 8, 0);
            const preview::Printout printout = ReadBack(media);
            ExpectClean(printout);
            const auto pages = Printed(printout);
            // An assertion rather than an expectation, because pages[0] is read next.
            ASSERT_EQ(pages.size(), 1U);
            if (color) {
                EXPECT_GE(pages[0].planes.size(), 4U);
            } else {
                EXPECT_EQ(pages[0].planes.size(), 1U);
            }
        }
    }
}

TEST_F(Printing, WhitePrintsNothingAndBlackPrintsEverywhere) {
    const auto module = Load();
    // Gray samples run from 0 for black to 255 for white, so 255 must leave no inked page and 0
    // exactly one.
    for (const auto& [value, inked] : {std::pair<uint8_t, bool>{255, false}, {0, true}}) {
        host::PrintJob(*module, Request(2, false, [value = value] {
            return new FlatPage(Samples::kGray, value);
        }));
        const preview::Printout printout = ReadBack(2);
        ExpectClean(printout);
        EXPECT_EQ(Printed(printout).size(), inked ? 1U : 0U) << int{value};
    }
}

// The halftoning draws from the C library's random numbers, which the module never seeds: a
// job that starts from the same seed prints the same dots.
host::PrintSummary PrintSeeded(const host::LoadedModule& module, const PrintRequest& request) {
    std::srand(1);
    return host::PrintJob(module, request);
}

// Prints one reference page, then repeats it with other band heights, page counts and spool modes.
// The seed is set anew before each job, since the previous job has used up random numbers.
TEST_F(Printing, OtherBandsAndCopiesRepeatThePageExactly) {
    const auto module = Load();
    const auto noise = [] { return new NoisePage(Samples::kRgb); };
    PrintSeeded(*module, Request(8, true, noise));
    const preview::Printout first = ReadBack(8);
    ExpectClean(first);
    const auto single = Printed(first);
    ASSERT_EQ(single.size(), 1U);

    struct Case {
        const char* name;
        int bandHeight, pages, copies, spoolMode;
        size_t expectedPages;
    };
    // The expected count is pages times copies: two pages of two copies make 4 sheets with dots.
    for (const Case& run : {Case{"bands of 6 lines", 6, 1, 1, kSpoolNone, 1},
                            Case{"bands of 1 line", 1, 1, 1, kSpoolNone, 1},
                            Case{"three pages", 0, 3, 1, kSpoolNone, 3},
                            Case{"copies spooled while printing", 0, 1, 3, kSpoolWhilePrinting, 3},
                            Case{"copies spooled first", 0, 1, 2, kSpoolFirst, 2},
                            Case{"two pages of two copies", 0, 2, 2, kSpoolFirst, 4}}) {
        SCOPED_TRACE(run.name);
        PrintRequest request = Request(8, true, noise);
        request.bandHeight = run.bandHeight;
        request.pages = run.pages;
        request.copies = run.copies;
        request.spoolMode = run.spoolMode;
        PrintSeeded(*module, request);
        const preview::Printout printout = ReadBack(8);
        ExpectClean(printout);
        const auto pages = Printed(printout);
        ASSERT_EQ(pages.size(), run.expectedPages);
        // The first page is the same whatever the bands; copies repeat their page.
        EXPECT_TRUE(SameDots(pages[0], single[0]));
        // The index rounds down to the first copy of the same page. With 2 copies, pages 0, 1, 2
        // and 3 are compared with 0, 0, 2 and 2. Different pages are not compared with each other,
        // because the random numbers have moved on between them. With one copy, each page is
        // compared with itself.
        for (size_t page = 0; page < pages.size(); ++page) {
            EXPECT_TRUE(SameDots(pages[page], pages[page - page % run.copies])) << page;
        }
    }
    // The spooled runs must have removed their file by the end of their jobs.
    EXPECT_FALSE(fs::exists(sandbox.Root() / "SpoolFile"));
}

// Answers 1 to each progress call, which the test uses to cancel the job.
int32_t Cancel(void* /*unused*/, HostStatus* /*status*/) { return 1; }

TEST_F(Printing, ACancelledReplayEjectsWhatThePrinterHas) {
    const auto module = Load(Cancel);
    PrintRequest request = Request(2, false, [] { return new FlatPage(Samples::kGray, 0); });
    request.copies = 3;
    // Spooling first gives the job a replay from the spool file for the callback to interrupt.
    request.spoolMode = kSpoolFirst;
    host::PrintJob(*module, request);
    // Looks at the raw bytes instead of decoded pages, since the order of the ending is what
    // matters here.
    const test::Bytes stream = test::ReadFile(sandbox.PrinterFile());
    // The job's end follows the block that ends the cancelled copy.
    const std::array<uint8_t, 4> ending = {0, 0, 0x0D, 0x0C};
    EXPECT_NE(std::search(stream.begin(), stream.end(), ending.begin(), ending.end()),
              stream.end());
    EXPECT_FALSE(fs::exists(sandbox.Root() / "SpoolFile"));
}

// The job that PrintJob would send, call by call, for the tests that look between the calls.
class JobCalls : public Printing {
protected:
    // Negotiation comes first, because the job's paper size, raster size and line length are
    // copied from its result. Fields not set here stay zero, among them restart.
    JobCalls() : module(Load()) {
        host::NegotiatePage(*module, Request(2, false, nullptr).page, page);
        job.mediaIndex = 2;
        job.colorMode = kColorModeGray;
        job.horizontalResolution = job.verticalResolution = printer_data::kHostResolution;
        job.paperWidth = static_cast<int32_t>(page.engine.media.width);
        job.paperLength = static_cast<int32_t>(page.engine.media.height);
        job.rasterWidth = page.engine.pixelWidth;
        job.rasterHeight = page.engine.pixelHeight;
        job.lineLength = page.engine.byteWidth;
        job.copies = 1;
        // One full raster of mid-tone samples. The buffer keeps this size when a test later raises
        // job.rasterHeight, so such a test must not use PrintPage, which would read past the end.
        // The cast makes the product size_t rather than int.
        band.assign(size_t(job.lineLength) * job.rasterHeight, 0x80);
    }

    const host::Exports& Call() const { return module->Call(); }
    // Returns the first nonzero result and makes no further call, so after a failed band the page
    // stays open and the following beJobEnd has to deal with it.
    int32_t PrintPage() {
        if (const int32_t begun = Call().bePageBegin(&job, nullptr)) return begun;
        if (const int32_t printed = Call().bePrintBand(band.data(), 0, job.rasterHeight, nullptr)) {
            return printed;
        }
        return Call().bePageEnd(nullptr);
    }

    // One job of one page from its begin to its end, each call succeeding, and the copies that
    // reached the printer whole.
    void ExpectAJobPrints(size_t copies) {
        // A failed assertion leaves only this helper, not the test that called it.
        ASSERT_EQ(Call().beJobBegin(&job, nullptr), kBeOk);
        EXPECT_EQ(PrintPage(), kBeOk);
        EXPECT_EQ(Call().beJobEnd(nullptr), kBeOk);
        const preview::Printout printout = ReadBack(2);
        ExpectClean(printout);
        EXPECT_EQ(Printed(printout).size(), copies);
    }

    // A pointer, so that a test can unload the module in the middle of a job and load it again.
    std::unique_ptr<host::LoadedModule> module;
    host::NegotiatedPage page;
    HostJobDescription job{};
    std::vector<uint8_t> band;
};

TEST_F(JobCalls, ARestartEndsTheJobAndBeginsItAgain) {
    ASSERT_EQ(Call().beJobBegin(&job, nullptr), kBeOk);
    ASSERT_EQ(PrintPage(), kBeOk);
    // Read at the next bePageBegin: PrintPage passes the same job description again, now asking
    // for a restart, with no beJobEnd from the host in between.
    job.restart = 1;
    ASSERT_EQ(PrintPage(), kBeOk);
    ASSERT_EQ(Call().beJobEnd(nullptr), kBeOk);
    const preview::Printout printout = ReadBack(2);
    ExpectClean(printout);
    const auto pages = Printed(printout);
    ASSERT_EQ(pages.size(), 2U);
    // Deliberate: the restart ejects the sheet, as the host's own job end would.
    EXPECT_GT(printout.pages.size(), 2U);
}

TEST_F(JobCalls, AJobThatCannotReachThePrinterSaysSo) {
    sandbox.SetEnvironment("QUILSET_PRINTER", sandbox.Root().string());  // a folder
    EXPECT_EQ(Call().beJobBegin(&job, nullptr), kBeOutputFailed);
    EXPECT_EQ(PrintPage(), kBeHalftoneFailed);  // no job is open
    // Ending is accepted even though no job was opened.
    EXPECT_EQ(Call().beJobEnd(nullptr), kBeOk);

    // This Linux device opens normally but fails writes for lack of space, so the begin succeeds
    // and the error shows up later.
    sandbox.SetEnvironment("QUILSET_PRINTER", "/dev/full");
    ASSERT_EQ(Call().beJobBegin(&job, nullptr), kBeOk);
    const int32_t printed = PrintPage();
    // Either result will do, as the failure may surface while the band is written or only when the
    // page ends.
    EXPECT_TRUE(printed == kBeWriteFailed || printed == kBePageEndFailed) << printed;
    EXPECT_EQ(Call().beJobEnd(nullptr), kBeJobEndFailed);

    // The next job prints as if nothing had happened.
    sandbox.SetEnvironment("QUILSET_PRINTER", sandbox.PrinterFile().string());
    // Proves that neither the refused begin nor the failed writes left anything behind in the
    // module.
    ExpectAJobPrints(1);
}

TEST_F(JobCalls, CopiesThatCannotBeSpooledAreSaidToBeMissing) {
    // The directory blocks the spool file in both modes, yet the copy that needs no spooling must
    // still arrive, and the page end must report the loss.
    fs::create_directory(sandbox.Root() / "SpoolFile");  // no file can be made in its place
    job.copies = 2;
    for (const int16_t spoolMode : {kSpoolWhilePrinting, kSpoolFirst}) {
        job.spoolMode = spoolMode;
        ASSERT_EQ(Call().beJobBegin(&job, nullptr), kBeOk);
        EXPECT_EQ(PrintPage(), kBePageEndFailed) << spoolMode;
        EXPECT_EQ(Call().beJobEnd(nullptr), kBeOk);
        const preview::Printout printout = ReadBack(2);
        ExpectClean(printout);
        EXPECT_EQ(Printed(printout).size(), 1U) << "the copy that went to the printer";
    }
    fs::remove(sandbox.Root() / "SpoolFile");
    // With the directory gone, the same description, still asking for two copies, prints both.
    ExpectAJobPrints(2);
}

TEST_F(JobCalls, AJobBeganOverAnotherOrLeftAtTheEndIsReleased) {
    ASSERT_EQ(Call().beJobBegin(&job, nullptr), kBeOk);
    ASSERT_EQ(Call().bePageBegin(&job, nullptr), kBeOk);
    // Begins a second job while the first has an open page. No band was sent to the first, so only
    // the second job's page carries dots.
    ASSERT_EQ(Call().beJobBegin(&job, nullptr), kBeOk);
    EXPECT_EQ(PrintPage(), kBeOk);
    EXPECT_EQ(Call().beJobEnd(nullptr), kBeOk);
    EXPECT_EQ(Printed(ReadBack(2)).size(), 1U);

    ASSERT_EQ(Call().beJobBegin(&job, nullptr), kBeOk);
    ASSERT_EQ(Call().bePageBegin(&job, nullptr), kBeOk);
    // Reset before loading on purpose: assigning the result of Load alone would start the second
    // module while the first was still alive.
    module.reset();  // BeDelete in the middle of a page
    module = Load();
    // Discards whatever the abandoned job wrote, so that the count below starts from an empty
    // file.
    ReadBack(2);
    host::NegotiatePage(*module, Request(2, false, nullptr).page, page);
    ExpectAJobPrints(1);
}

TEST_F(JobCalls, JobsOfSizesThatCannotBePrintedAreRefusedAtTheirBegin) {
    // Changes a copy, so each case differs from a valid job in just the fields it names and job
    // itself stays usable.
    const auto refused = [this](auto change) {
        HostJobDescription bad = job;
        change(bad);
        return Call().beJobBegin(&bad, nullptr);
    };
    EXPECT_EQ(refused([](auto& bad) { bad.rasterWidth = 0; }), kBePipelineFailed);
    EXPECT_EQ(refused([](auto& bad) { bad.horizontalResolution = -360; }), kBePipelineFailed);
    // Gray takes one byte per pixel, so a line one byte shorter than the width cannot hold its
    // pixels.
    EXPECT_EQ(refused([](auto& bad) { bad.lineLength = bad.rasterWidth - 1; }), kBePipelineFailed);
    EXPECT_EQ(refused([](auto& bad) { bad.colorMode = 1; }), kBeBadColorMode);
    // Far wider than the printer's widest raster, for which the module sized its buffers.
    EXPECT_EQ(refused([](auto& bad) { bad.rasterWidth = bad.lineLength = 1 << 17; }),
              kBePipelineFailed);
    // The line length is four bytes for each of the 1048576 pixels, so it agrees with the width
    // and cannot itself be the reason for the refusal.
    EXPECT_EQ(refused([](auto& bad) {
                  bad.colorMode = kColorModeColor;
                  bad.rasterWidth = 1 << 20;
                  bad.lineLength = 4 << 20;
              }),
              kBePipelineFailed);
    EXPECT_EQ(refused([](auto& bad) { bad.mediaIndex = 99; }), kBeFailed);
    // None of the refused begins may leave a job open, so a band finds nothing to print to.
    EXPECT_EQ(Call().bePrintBand(band.data(), 0, 1, nullptr), kBeHalftoneFailed);
}

constexpr int32_t kIntMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kIntMin = std::numeric_limits<int32_t>::min();

TEST_F(JobCalls, ARasterLongerThanThePrintersLongestMediaIsRefusedAtItsBegin) {
    const printer_data::EngineDescription engine;
    // The longest raster at the host's resolution: the longest media, in lines.
    const int32_t longest = engine.maxLengthPoints * printer_data::kHostResolution / 72;
    // One line too many tests the limit itself; the two huge heights would expose arithmetic that
    // overflows or a loop over the whole height.
    for (const int32_t height : {longest + 1, kIntMax / 2, kIntMax - 1}) {
        job.rasterHeight = height;
        EXPECT_EQ(WithinSeconds(10, [&] { return Call().beJobBegin(&job, nullptr); }),
                  kBePipelineFailed)
            << height;
    }
    // A page as long as the printer takes ends promptly, also when its bands went astray: a band,
    // then one that goes back over lines already written.
    job.rasterHeight = longest;
    // The whole job runs under one time limit, because the time may go into the page's end, which
    // has almost the entire raster still unwritten.
    const auto ended = WithinSeconds(60, [&] {
        if (Call().beJobBegin(&job, nullptr) != kBeOk ||
            Call().bePageBegin(&job, nullptr) != kBeOk ||
            Call().bePrintBand(band.data(), 0, 8, nullptr) != kBeOk) {
            return 1;
        }
        static_cast<void>(Call().bePrintBand(band.data(), 2, 8, nullptr));
        const int32_t pageEnd = Call().bePageEnd(nullptr);
        return pageEnd == kBeOk || pageEnd == kBePageEndFailed ? Call().beJobEnd(nullptr) : pageEnd;
    });
    EXPECT_EQ(ended, kBeOk);
}

TEST_F(JobCalls, ABandThatStartsOutsideTheRasterIsRefusedAndOneThatRunsPastItsEndPrints) {
    const printer_data::EngineDescription engine;
    for (const int media : {0, 2}) {  // vertical factors 1 and 2
        SCOPED_TRACE(testing::Message() << "media " << media);
        job.mediaIndex = media;
        ASSERT_EQ(Call().beJobBegin(&job, nullptr), kBeOk);
        ASSERT_EQ(Call().bePageBegin(&job, nullptr), kBeOk);
        // Valid first lines run from 0 to rasterHeight - 1, so rasterHeight is the first one
        // outside. The values near the integer limits catch overflow, as kIntMax - 2 no longer
        // fits in 32 bits once doubled by a vertical factor of 2.
        for (const int32_t first : {kIntMin, -1, job.rasterHeight, kIntMax / 2, kIntMax - 2}) {
            EXPECT_EQ(WithinSeconds(
                          10, [&] { return Call().bePrintBand(band.data(), first, 1, nullptr); }),
                      kBeWriteFailed)
                << first;
        }
        // Hosts pad their last band: it may run past the raster's end by a band's height.
        std::vector<uint8_t> padded(size_t(job.lineLength) * (engine.bandHeight + 2), 0x80);
        const int32_t last = job.rasterHeight - 1;
        EXPECT_EQ(Call().bePrintBand(padded.data(), last, engine.bandHeight + 2, nullptr),
                  kBeWriteFailed);
        EXPECT_EQ(Call().bePrintBand(band.data(), 0, job.rasterHeight - 1, nullptr), kBeOk);
        EXPECT_EQ(Call().bePrintBand(padded.data(), last, engine.bandHeight + 1, nullptr), kBeOk);
        EXPECT_EQ(Call().bePageEnd(nullptr), kBeOk);
        EXPECT_EQ(Call().beJobEnd(nullptr), kBeOk);
        const preview::Printout printout = ReadBack(media);
        ExpectClean(printout);
        EXPECT_EQ(Printed(printout).size(), 1U);
    }
}

}  // namespace
}  // namespace quilset
