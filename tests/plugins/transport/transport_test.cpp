/*
 * Drives the transport library through its exported calls and checks that bytes reach the printer
 * file whole and in order, and that failures come back as errno values. The fixture initialises
 * the library before a test and disposes of it afterwards. The sandbox supplies the printer,
 * unless a test points QUILSET_PRINTER elsewhere before it opens.
 */
#include <gtest/gtest.h>
#include <quilset/transport.h>

#include <cerrno>
#include <filesystem>
#include <vector>

#include "host/module_library.h"
#include "support/sandbox.h"

namespace quilset {
namespace {

namespace fs = std::filesystem;

class Transport : public testing::Test {
protected:
    Transport() : library(test::BuiltFile("lib/libKvIO_Lib.so")) {
        EXPECT_EQ(QUILSET_CALL(library, Init_Xprt)({}, 0, 0, 0), 0);
    }
    ~Transport() override { static_cast<void>(QUILSET_CALL(library, Dispose_Xprt)(0)); }

    int32_t Open() {
        int32_t request[] = {0, 0, 3};
        return QUILSET_CALL(library, Open_Xprt)(request);
    }
    int32_t Close() { return QUILSET_CALL(library, Close_Xprt)(0); }
    int32_t Write(const void* bytes, int32_t length) {
        return QUILSET_CALL(library, Write_Xprt)(bytes, length);
    }
    int32_t Status(int32_t* error, int32_t* isOpen) {
        return QUILSET_CALL(library, Status_Xprt)(error, isOpen);
    }

    // Declared before the library, so the sandbox exists when the library loads and is destroyed
    // after it.
    test::Sandbox sandbox;
    host::ModuleLibrary library;
};

TEST_F(Transport, AppendsEveryByteOfEveryJobInOrder) {
    test::WriteText(sandbox.PrinterFile(), "earlier");
    ASSERT_EQ(Open(), 0);
    std::vector<uint8_t> expected(16384);
    for (size_t i = 0; i < expected.size(); ++i) {
        // As 7 is odd, the low byte takes 256 different values before it repeats (36 gives 252, 37
        // gives 3), so a lost or swapped byte shows.
        expected[i] = static_cast<uint8_t>(i * 7);
        ASSERT_EQ(Write(&expected[i], 1), 0);
    }
    // A file sent inside the job nests its own open and close.
    ASSERT_EQ(Open(), 0);
    const std::vector<uint8_t> block(100000, 0x55);
    ASSERT_EQ(Write(block.data(), static_cast<int32_t>(block.size())), 0);
    ASSERT_EQ(Close(), 0);
    int32_t isOpen = 0;
    EXPECT_EQ(Status(nullptr, &isOpen), 0);
    EXPECT_EQ(isOpen, 1);
    ASSERT_EQ(Close(), 0);

    test::Bytes all = test::ReadFile(sandbox.PrinterFile());
    // The 7 is the length of "earlier": opening must append to the file, for 7 + 16384 + 100000 =
    // 116391 bytes in all.
    ASSERT_EQ(all.size(), 7 + expected.size() + block.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), all.begin() + 7));
    EXPECT_TRUE(std::equal(block.begin(), block.end(), all.begin() + 7 + expected.size()));
    EXPECT_EQ(Status(nullptr, &isOpen), 0);
    EXPECT_EQ(isOpen, 0);
}

TEST_F(Transport, ReportsAFailedOpenAndWritesToNoPrinter) {
    sandbox.SetEnvironment("QUILSET_PRINTER", std::nullopt);
    EXPECT_EQ(Open(), ENODEV);
    sandbox.SetEnvironment("QUILSET_PRINTER", sandbox.Root().string());
    EXPECT_EQ(Open(), EISDIR);
    const uint8_t byte = 0;
    EXPECT_EQ(Write(&byte, 1), EBADF);
    EXPECT_EQ(Close(), EBADF);
    // The null pointer is reported ahead of the closed state, which gave EBADF just above.
    EXPECT_EQ(Write(nullptr, 1), EINVAL);
}

TEST_F(Transport, AFailureThatShowsOnlyAtTheFinalFlushIsReportedAndKept) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no device that is always full";
    sandbox.SetEnvironment("QUILSET_PRINTER", "/dev/full");
    ASSERT_EQ(Open(), 0);
    const uint8_t bytes[] = {1, 2, 3};
    EXPECT_EQ(Write(bytes, 3), 0);  // still buffered
    EXPECT_EQ(Close(), ENOSPC);
    int32_t error = 0;
    EXPECT_EQ(Status(&error, nullptr), ENOSPC);
    EXPECT_EQ(error, ENOSPC);
    ASSERT_EQ(Open(), 0);  // a new start forgets it
    EXPECT_EQ(Status(nullptr, nullptr), 0);
    // Nothing was written since this open, so the full device has nothing to refuse.
    EXPECT_EQ(Close(), 0);
}

}  // namespace
}  // namespace quilset
