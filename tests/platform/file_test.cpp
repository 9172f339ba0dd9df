#include "platform/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "support/sandbox.h"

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
    // An open that waits for the pipe's writer is ended by the alarm, and the test fails.
    EXPECT_EXIT(
        {
            alarm(10);
            bool refused = !File(readOnlyPipe.string(), File::Mode::kRead);
            for (const File::Mode mode : kModes) refused = refused && !File(pipe.string(), mode);
            _exit(refused && fs::is_fifo(pipe) ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");

    // A regular file reads to its end, and is left blocking as files normally are.
    File file(regular.string(), File::Mode::kRead);
    ASSERT_TRUE(file);
    EXPECT_EQ(fcntl(file.Handle(), F_GETFL) & O_NONBLOCK, 0);
    std::array<uint8_t, 8> buffer{};
    EXPECT_EQ(Read(file.Handle(), buffer), 5U);
}

}  // namespace
}  // namespace quilset::platform
