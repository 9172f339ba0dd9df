#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "support/sandbox.h"
#include "support/watchdog.h"

namespace quilset::platform {
namespace {

namespace fs = std::filesystem;

// Only a regular file opens, in every mode; a pipe without a writer is refused at once.
TEST(File, OpensRegularFilesOnlyAndNeverWaits) {
    test::Sandbox sandbox;
    const fs::path regular = sandbox.Root() / "regular";
    const fs::path pipe = sandbox.Root() / "pipe";
    const fs::path readOnlyPipe = sandbox.Root() / "read-only pipe";
    test::WriteText(regular, "bytes");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
    ASSERT_EQ(mkfifo(readOnlyPipe.c_str(), 0444), 0);

    constexpr File::Mode kModes[] = {File::Mode::kRead, File::Mode::kReadWrite, File::Mode::kCreate,
                                     File::Mode::kAppend};
    for (const File::Mode mode : kModes) {
        SCOPED_TRACE(static_cast<int>(mode));
        EXPECT_FALSE(File(sandbox.Root().string(), mode));
        EXPECT_FALSE(File("/dev/null", mode));
    }
    // An open that waits for the pipe's writer is given up on, and the test fails.
    const auto refused = test::WithinSeconds(10, [&] {
        bool all = !File(readOnlyPipe.string(), File::Mode::kRead);
        for (const File::Mode mode : kModes) all = all && !File(pipe.string(), mode);
        return all && fs::is_fifo(pipe) ? 1 : 0;
    });
    EXPECT_EQ(refused, 1);

    // A regular file reads to its end, and is left blocking as files normally are.
    File file(regular.string(), File::Mode::kRead);
    ASSERT_TRUE(file);
    EXPECT_EQ(fcntl(file.Handle(), F_GETFL) & O_NONBLOCK, 0);
    std::array<uint8_t, 8> buffer{};
    EXPECT_EQ(Read(file.Handle(), buffer), 5U);
}

}  // namespace
}  // namespace quilset::platform
