/*
 * Checks four services on their own: zeroed memory, temporary files, the output channel and the
 * registry. The tests share no state, and those that leave something on disk set up a sandbox
 * first, which has to live as long as the files and keys they use.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/system.h"
#include "services/memory.h"
#include "services/output_channel.h"
#include "services/registry.h"
#include "services/temp_file.h"
#include "support/sandbox.h"

namespace quilset {
namespace {

namespace fs = std::filesystem;

TEST(EngineMemory, IsZeroFilledAndLockedInPlace) {
    // A small block, and one that is laid on huge pages.
    for (const size_t size : {size_t{16}, platform::kLargeBlockBytes + 3}) {
        const MemoryHandle handle = MemAlloc(size, true);
        ASSERT_NE(handle, nullptr);
        // Locking hands back the handle's own address, so the block does not move.
        const auto* bytes = static_cast<const uint8_t*>(MemLock(handle));
        EXPECT_EQ(bytes, handle);
        EXPECT_TRUE(std::all_of(bytes, bytes + size, [](uint8_t b) { return b == 0; })) << size;
        MemUnlock(handle);
        MemFree(handle);
    }
}

TEST(TempFile, KeepsWhatIsWrittenAtEachOffsetAndGoesWhenDeleted) {
    const test::Sandbox sandbox;
    auto temp = CreateTempFile();
    ASSERT_TRUE(temp);
    // The service keeps the path in its own notation, which has to be converted before the
    // standard library can use it.
    const fs::path path = platform::NativePath(temp->path);
    EXPECT_EQ(path.parent_path(), sandbox.TemporaryFolder());
    EXPECT_TRUE(path.filename().string().starts_with("CMW"));

    const uint8_t first[] = {1, 2, 3};
    const uint8_t second[] = {7, 8};
    // Offsets count from the start of the file and not from the last write: this one leaves a gap
    // before 5000, and the next goes back to 10.
    EXPECT_TRUE(WriteFileAt(*temp, first, 5000));
    EXPECT_TRUE(WriteFileAt(*temp, second, 10));
    // The file ends at 5003. Three bytes from 5000 just fit, while from 5001 only two are left for
    // a buffer of three.
    std::array<uint8_t, 3> readBack{};
    EXPECT_TRUE(ReadFileAt(*temp, readBack, 5000));
    EXPECT_EQ(readBack, std::to_array(first));
    // Fills only the first two elements, leaving 7, 8 and the 3 from the read before.
    EXPECT_TRUE(ReadFileAt(*temp, std::span(readBack).first(2), 10));
    EXPECT_EQ(readBack[1], 8);
    // Short of the end is a failure, not a success.
    EXPECT_FALSE(ReadFileAt(*temp, readBack, 5001));

    EXPECT_TRUE(DeleteTempFile(*temp));
    EXPECT_FALSE(fs::exists(path));
}

TEST(OutputChannel, PassesCommandsOnAndCanHoldBackFormFeeds) {
    std::vector<uint8_t> written;
    for (const bool suppress : {false, true}) {
        // The callback holds this vector by reference, so it has to outlive the channel. Clearing
        // it keeps the counts of the two passes apart.
        written.clear();
        const auto channel =
            CreateOutputChannel({.suppressFormFeed = suppress, .write = [&](ByteSpan bytes) {
                                     written.insert(written.end(), bytes.begin(), bytes.end());
                                 }});
        ASSERT_TRUE(channel);
        const uint8_t formFeed[] = {0x0C};
        const uint8_t other[] = {0x1B, 0x40};
        EXPECT_TRUE(WriteOutput(channel.get(), CommandKind::kFormFeed, formFeed));
        EXPECT_TRUE(WriteOutput(channel.get(), CommandKind::kOther, other));
        // One byte of form feed and two of the other command make 3, or 2 when the form feed is
        // held back. Holding it back still counts as success for the caller.
        EXPECT_EQ(written.size(), suppress ? 2U : 3U);
    }
    EXPECT_FALSE(WriteOutput(nullptr, CommandKind::kOther, {}));
}

TEST(Registry, KeepsValuesAndDeletesTrees) {
    const test::Sandbox sandbox;
    const auto key = CreateRegistryKey(ModuleKeyPath("JobTable\\Job1"));
    ASSERT_TRUE(key);
    EXPECT_EQ(ReadRegistryDword(*key, "Pages"), std::nullopt);
    EXPECT_EQ(SetRegistryDword(*key, "Pages", -3), Status::kOk);
    // Key and value names are found whatever their case, and the negative number keeps its sign.
    EXPECT_EQ(ReadRegistryDword({ModuleKeyPath("jobtable\\JOB1")}, "pages"), -3);
    // The name comes back as it was created, not as the lookup above spelled it. Index 1 is past
    // the only child, which is how a caller finds the end.
    EXPECT_EQ(EnumRegistryKey({ModuleKeyPath("JobTable")}, 0), "Job1");
    EXPECT_EQ(EnumRegistryKey({ModuleKeyPath("JobTable")}, 1), std::nullopt);

    // Takes Job1 along with its parent; the children need not be deleted first.
    EXPECT_EQ(DeleteJobTable(), Status::kOk);
    EXPECT_FALSE(OpenRegistryKey(ModuleKeyPath("JobTable")));
    EXPECT_TRUE(OpenRegistryKey(R"(Software\NORVA\Quilset)"));  // the keys above it stay
    EXPECT_EQ(DeleteJobTable(), Status::kOk);  // one that does not exist is gone already
}

}  // namespace
}  // namespace quilset
