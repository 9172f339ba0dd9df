// Writing passes takes no memory: the engine sizes everything when the job opens.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/system.h"
#include "rasterout/raster_fixture.h"

// Counts the allocations of this program while `counting` is set. The sanitizers keep their own
// allocator, so the count is taken without them only.
#if !defined(__SANITIZE_ADDRESS__)
namespace {
bool counting = false;
int64_t allocations = 0;
}  // namespace

extern "C" {
// The C library's own allocators, under the names it gives them.
// NOLINTBEGIN(bugprone-reserved-identifier, readability-identifier-naming)
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
// NOLINTEND(bugprone-reserved-identifier, readability-identifier-naming)

void* malloc(size_t size) {
    // Nothing here may allocate, or the hook would call itself. The usual C++ runtime's operator
    // new ends in malloc, so growing containers are counted too.
    if (counting) ++allocations;
    return __libc_malloc(size);
}
// Blocks still come from the C library's own heap, so its free can release them and needs no
// replacement.
void* calloc(size_t nmemb, size_t size) {
    if (counting) ++allocations;
    return __libc_calloc(nmemb, size);
}
void* realloc(void* ptr, size_t size) {
    if (counting) ++allocations;
    return __libc_realloc(ptr, size);
}
}
#endif

namespace quilset::test {
namespace {

class NoAllocation : public testing::TestWithParam<int32_t> {
protected:
    // A failed ASSERT leaves the test body early, so the limit is lifted here, where it happens on
    // that path too.
    ~NoAllocation() override { platform::LimitPhysicalMemory(INT32_MAX); }
};

TEST_P(NoAllocation, WhilePassesAreWritten) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' allocator is not counted";
#else
    const int32_t memoryLines = GetParam();
    // With 150 lines this allows 150 * 7 * 64 = 67200 bytes, far less than the 900 lines need. It
    // has to come before the job is opened.
    if (memoryLines > 0) platform::LimitPhysicalMemory(memoryLines * 7 * 64);
    RasterJobHandle job = nullptr;
    {
        RasterFixture fixture;
        std::vector<uint8_t> stream;
        stream.reserve(8 << 20);
        const OutputChannelInit channel{.write = [&stream](ByteSpan bytes) {
            // Growing the vector would be counted against the job, so bytes that do not fit in the
            // reserved 8 MiB are dropped.
            if (stream.size() + bytes.size() <= stream.capacity()) {
                stream.insert(stream.end(), bytes.begin(), bytes.end());
            }
        }};
        ASSERT_TRUE(OpenRasterJob(
            &job, kColorMode, 720, 720, 'p',
            raster_flag::kShortRepeats | raster_flag::kGroupedPasses | raster_flag::kTwoBitDots, 0,
            40, 900, &channel, nullptr));
        std::mt19937 random(5);
        const DotPage page = RandomPage({.lines = 900, .lineBytes = 40, .planeCount = 7}, random);
        LineSet set{.bytesPerLine = page.lineBytes, .lineCount = 1};
        const LineSetRef ref{.kind = kFullLineSet, .set = &set};

        counting = true;
        allocations = 0;
        bool written = true;
        for (int32_t line = 0; line < page.LineCount(); ++line) {
            for (int32_t p = 0; p < page.planeCount; ++p) set.plane[p] = page.Line(p, line);
            set.firstLine = line;
            // A refusal is remembered instead of asserted, because reporting it here could
            // allocate and would leave the loop with counting still on.
            written = written && WriteLines(job, &ref, false, true, page.Blank(line));
        }
        set.firstLine = page.LineCount();
        // Ending the page is counted as well, so the passes still due at that point must not
        // allocate either.
        written = written && WriteLines(job, &ref, true, true, true);
        counting = false;

        EXPECT_TRUE(written);
        EXPECT_EQ(allocations, 0);
        // Without this, a job that put out next to nothing would pass with a count of zero.
        EXPECT_GT(stream.size(), size_t{100000});
        CloseRasterJob(job);
    }
#endif
}

INSTANTIATE_TEST_SUITE_P(InMemoryAndSpilled, NoAllocation, testing::Values(0, 150));

}  // namespace
}  // namespace quilset::test
