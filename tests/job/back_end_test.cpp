/*
 * Drives the back end through starting, binding its transport library, sending files and reporting
 * to the host. The transport is a recording library: its calls come back as strings, and taking
 * them empties the log, so a test takes the set-up calls first when it wants to see only the later
 * ones. Status reports are collected on the host side, where their progress can be read back.
 * Environment variables make the library refuse an open or a write, which shows how its codes
 * travel back to the caller.
 */
#include "job/back_end.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "job/module_fixture.h"
#include "printer_data/printer_tables.h"
#include "services/paths.h"

namespace quilset {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

class BackEndTest : public test::ModuleTest {
protected:
    // A file of `size` bytes, opened for reading.
    int OpenFileOf(int64_t size) const {
        // Each call rewrites the same send.bin, which stays on disk and can be opened again by
        // name. resize_file extends it with zero bytes, and the caller must close the descriptor.
        const fs::path path = sandbox.Root() / "send.bin";
        test::WriteText(path, "");
        fs::resize_file(path, static_cast<uintmax_t>(size));
        return open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }

    static std::vector<int32_t> Percentages() {
        std::vector<int32_t> percentages;
        for (const HostStatus& status : Reports()) percentages.push_back(status.progress);
        return percentages;
    }
};

TEST_F(BackEndTest, StartsWithTheEnginesDescriptionAndTheDefaultMedia) {
    ASSERT_EQ(Start(), Status::kOk);
    const printer_data::EngineDescription sample;
    const JobParameters& job = Back().Job();
    EXPECT_EQ(job.deviceVariant, sample.deviceVariant);
    EXPECT_EQ(job.planeCount, sample.planeCount);
    EXPECT_EQ(job.bitsPerPixel, 2);
    EXPECT_EQ(job.mediaIndex, 18);
    EXPECT_EQ(job.horizontalFactor, 4);
    EXPECT_EQ(job.verticalFactor, 2);
    // Slot 2 must be the address of the job record itself, so that the host and the back end share
    // one record and not two copies.
    EXPECT_EQ(Current().Host().GetDataSlot(2), &job);
    EXPECT_NE(Current().Host().GetDataSlot(4), nullptr);
    ASSERT_TRUE(Current().engine);
    EXPECT_NE(Back().Io(), nullptr);
    EXPECT_EQ(TakeTransportCalls(), Strings{"Init 0 0 7 zeros"});

    StopModule();
    EXPECT_EQ(CurrentModule(), nullptr);
    EXPECT_EQ(TakeTransportCalls(), Strings{"Dispose 0"});
    // Tables loaded from the factory's files are kept as the working ones.
    EXPECT_TRUE(fs::exists(sandbox.Printer().PathOf(printer_data::kWorkingMediaTableName)));
    EXPECT_TRUE(fs::exists(sandbox.Printer().PathOf(printer_data::kWorkingPaperTableName)));
}

TEST_F(BackEndTest, AMissingPieceStopsTheSetUpButNotTheModule) {
    const fs::path engine = sandbox.Printer().PathOf(printer_data::kEngineDescriptionName);
    // Read before the loop, because each round removes the file.
    const test::Bytes description = test::ReadFile(engine);
    const struct {
        const char* what;
        std::optional<test::Bytes> engineFile;
        std::string_view transport;
        bool bound;
    } cases[] = {
        {"no engine description", std::nullopt, "tests/lib/librecording_transport.so", false},
        {"a short engine description", test::Bytes(description.begin(), description.end() - 1),
         "tests/lib/librecording_transport.so", false},
        {"a library without Status_Xprt", description,
         "tests/lib/librecording_transport_without_status.so", false},
    };
    for (const auto& [what, engineFile, transport, bound] : cases) {
        fs::remove(engine);
        if (engineFile) sandbox.Printer().Write(printer_data::kEngineDescriptionName, *engineFile);
        InstallTransport(transport);
        ASSERT_EQ(Start(), Status::kOk) << what;  // the printer tables load all the same
        EXPECT_EQ(Back().Io(), nullptr) << what;
        EXPECT_EQ(Back().SetOption(kOptionSendFile, 0, 0, nullptr), Status::kUnavailable) << what;
        EXPECT_EQ(Back().GetOption(kOptionPrinterStatus, nullptr, nullptr, nullptr),
                  Status::kUnavailable)
            << what;
        StopModule();
        // A library that was never initialised must not be disposed of either, so stopping adds
        // nothing to the log.
        EXPECT_EQ(TakeTransportCalls(), Strings{}) << what;
    }
}

TEST_F(BackEndTest, WithoutAMessageFunctionTheLibraryIsBoundButNotInitialised) {
    ASSERT_EQ(Start(false), Status::kOk);
    ASSERT_NE(Back().Io(), nullptr);
    int32_t error = 0;
    int32_t isOpen = 0;
    // The return value and the two outputs are different numbers, so swapping them or replacing
    // the library's code with one of our own would show.
    EXPECT_EQ(Back().GetOption(kOptionPrinterStatus, &error, &isOpen, nullptr),
              static_cast<Status>(6));
    EXPECT_EQ(error, 4);
    EXPECT_EQ(isOpen, 5);
    EXPECT_EQ(TakeTransportCalls(), Strings{"Status"});
}

TEST_F(BackEndTest, AMessageReachesTheHostCutTo512Characters) {
    // Static, so that the lambda can use them without a capture and still convert to a plain
    // function pointer.
    static std::string received;
    static int32_t length = 0;
    static int32_t code = 0;
    sink.send = [](HostMessage* message) {
        // A text of 512 characters leaves no room for a terminator, so the whole array is copied
        // by its size and length tells how much of it counts.
        received.assign(message->text, sizeof message->text);
        length = message->length;
        code = message->code;
    };
    ASSERT_EQ(Start(), Status::kOk);
    Back().SendHostMessage(std::string(600, 'm'));
    EXPECT_EQ(received, std::string(512, 'm'));
    EXPECT_EQ(length, 512);
    EXPECT_EQ(code, -1);

    Back().SendHostMessage("short");
    EXPECT_EQ(received.substr(0, 5), "short");
    EXPECT_EQ(length, 5);
}

TEST_F(BackEndTest, AFileGoesInBlocksWithItsPercentageBeforeEach) {
    ASSERT_EQ(Start(), Status::kOk);
    TakeTransportCalls();
    const int file = OpenFileOf(100000);
    EXPECT_EQ(Back().SetOption(kOptionSendFile, file, 0, nullptr), Status::kOk);
    close(file);
    EXPECT_EQ(TakeTransportCalls(),
              (Strings{"Open 0 0 3", "Write 65536", "Write 34464", "Close 0"}));
    // Progress already includes the block about to be written: 65536 x 100 / 100000 = 65, rounded
    // down, then 100 for the rest.
    EXPECT_EQ(Percentages(), (std::vector<int32_t>{65, 100}));
    const HostStatus& status = Reports().front();
    EXPECT_EQ(std::tie(status.state, status.page, status.pageCount, status.copiesLeft, status.busy,
                       status.error),
              std::make_tuple(uint8_t{0}, 1, 1, 1, 1, 0));
}

TEST_F(BackEndTest, TheLibrarysRefusalOrAFailedReadEndsTheSending) {
    ASSERT_EQ(Start(), Status::kOk);
    TakeTransportCalls();

    const int empty = OpenFileOf(0);
    EXPECT_EQ(Back().SendFile(empty), Status::kOk);
    close(empty);
    EXPECT_EQ(TakeTransportCalls(), (Strings{"Open 0 0 3", "Close 0"}));

    sandbox.SetEnvironment("QUILSET_TRANSPORT_OPEN", "5");
    const int file = OpenFileOf(10);
    // A refused open is not followed by a Close, and the library's code is returned unchanged.
    EXPECT_EQ(Back().SendFile(file), static_cast<Status>(5));
    EXPECT_EQ(TakeTransportCalls(), Strings{"Open 0 0 3"});

    sandbox.SetEnvironment("QUILSET_TRANSPORT_OPEN", std::nullopt);
    sandbox.SetEnvironment("QUILSET_TRANSPORT_WRITE", "9");
    // The same descriptor still yields all ten bytes after the refused open. Once the transport is
    // open, a failed write must still lead to Close.
    EXPECT_EQ(Back().SendFile(file), static_cast<Status>(9));
    close(file);
    EXPECT_EQ(TakeTransportCalls(), (Strings{"Open 0 0 3", "Write 10", "Close 0"}));

    // A read that fails is no end of the file.
    const int writeOnly = open((sandbox.Root() / "send.bin").c_str(), O_WRONLY | O_CLOEXEC);
    // The write refusal is still set but is not reached, since no block was read. The transport is
    // closed all the same.
    EXPECT_EQ(Back().SendFile(writeOnly), Status::kFailed);
    close(writeOnly);
    EXPECT_EQ(TakeTransportCalls(), (Strings{"Open 0 0 3", "Close 0"}));
    // The single report belongs to the refused write, because progress is sent before the block.
    // The empty file, the refused open and the failed read send none.
    EXPECT_EQ(Reports().size(), 1U);
}

TEST_F(BackEndTest, PercentagesOfALargeFileStayInRange) {
    ASSERT_EQ(Start(), Status::kOk);
    const int file = OpenFileOf(int64_t{22} << 20);  // past 21 MB, 32 bits would overflow
    EXPECT_EQ(Back().SendFile(file), Status::kOk);
    close(file);
    const std::vector<int32_t> percentages = Percentages();
    // 22 x 1048576 bytes / 65536 = 352 blocks with one report each. The first block is 100 / 352
    // of a percent, which rounds down to 0.
    EXPECT_EQ(percentages.size(), 352U);
    EXPECT_TRUE(std::ranges::is_sorted(percentages));
    EXPECT_EQ(percentages.front(), 0);
    EXPECT_EQ(percentages.back(), 100);
}

}  // namespace
}  // namespace quilset
