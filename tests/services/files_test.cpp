/*
 * Checks the file layer on real files: the access log, whole reads and writes, replacing and
 * copying, deleting a tree, and file stamps. The tests pass relative names and then look under the
 * sandbox's root, so the sandbox has to be the working folder while they run. Plain system calls
 * set up what the layer itself does not offer, such as a write-only handle or a limit on file
 * size.
 */
#include "services/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <filesystem>
#include <sstream>

#include "support/sandbox.h"

namespace quilset {
namespace {

namespace fs = std::filesystem;

class Files : public testing::Test {
protected:
    // Writes the whole registry file anew, so no other setting survives it. A value of 0 is
    // written like any other and means that the log is off.
    void TurnLogOn(int value) const {
        test::WriteText(sandbox.RegistryFile(), "[Software\\NORVA\\Quilset\\Debug]\nFileAccess=" +
                                                    std::to_string(value) + "\n");
    }
    // A log that was never created reads as empty, so tests that expect silence need no case of
    // their own.
    std::string Log() const {
        return fs::exists("FileAccess.Log") ? test::ReadText("FileAccess.Log") : "";
    }

    test::Sandbox sandbox;
};

TEST_F(Files, TheLogHasAnEntryForEachCreateOpenAndCloseWhileItIsOn) {
    TurnLogOn(1);
    LoggedFile file = CreateFileLogged("SpoolFile");
    ASSERT_TRUE(file);
    // Taken while the file is still open. The log writes handles in hexadecimal, so the expected
    // text has to be formed the same way.
    const std::string handle = (std::stringstream() << std::hex << file.Handle()).str();
    EXPECT_EQ(CloseFileLogged(file), Status::kOk);
    static_cast<void>(OpenFileLogged("missing"));
    // Without the right to write, the open has to fall back to read only. Root is not bound by
    // file permissions, so the expected entry needs an ordinary user.
    fs::permissions("SpoolFile", fs::perms::owner_read);
    const LoggedFile readOnly = OpenFileLogged("SpoolFile");
    const std::string readOnlyHandle = (std::stringstream() << std::hex << readOnly.Handle()).str();
    // The second handle is still open at this point, so the log has no Close entry for it. The
    // failed open is logged with its name but without a handle.
    EXPECT_EQ(Log(),
              "SpoolFile\r\nCreate Success!!\r\n"
              "fHandle : (" +
                  handle +
                  ") Close\r\n"
                  "missing\r\nOpen Failed!!\r\n"
                  "SpoolFile(" +
                  readOnlyHandle + ")\r\nOpen Read Only 1\r\n");
}

TEST_F(Files, NothingIsLoggedWhileTheLogIsOff) {
    // -1 stands for no setting at all: nothing is written in that pass. It has to come first,
    // because the pass for 0 creates the registry file.
    for (const int value : {-1, 0}) {
        if (value == 0) TurnLogOn(0);
        static_cast<void>(CreateFileLogged("SpoolFile"));
        static_cast<void>(OpenFileLogged("SpoolFile"));
        EXPECT_EQ(Log(), "") << value;
    }
}

TEST_F(Files, ReadsAndWritesAreWholeOrFail) {
    LoggedFile file = CreateFileLogged("data");
    const uint8_t bytes[] = {1, 2, 3};
    EXPECT_EQ(WriteBytes(file.Handle(), bytes), Status::kOk);
    // Writing nothing counts as a failure and not as an empty success; the read into an empty
    // buffer below is refused likewise.
    EXPECT_EQ(WriteBytes(file.Handle(), {}), Status::kFailed);
    EXPECT_EQ(WriteBytes(platform::kNoFile, bytes), Status::kFailed);

    // Two of the 3 bytes are left after offset 1, so a buffer of 8 gets 2 and the next read gets
    // 0. A failed read gives nullopt, which lets a caller tell the end of the file from an error.
    ASSERT_EQ(SeekFile(file.Handle(), 1, SeekFrom::kStart), 1);
    std::array<uint8_t, 8> buffer{};
    EXPECT_EQ(ReadBytes(file.Handle(), buffer), 2U);  // short only at the end
    EXPECT_EQ(ReadBytes(file.Handle(), buffer), 0U);
    EXPECT_EQ(ReadBytes(file.Handle(), std::span<uint8_t>()), std::nullopt);

    // Opened directly to get a valid handle that cannot be read from.
    const int writeOnly = open("data", O_WRONLY | O_CLOEXEC);
    EXPECT_EQ(ReadBytes(writeOnly, buffer), std::nullopt);
    close(writeOnly);
}

TEST_F(Files, AWholeFileEndsInAZeroByte) {
    test::WriteText("empty", "");
    const FileContents empty = LoadWholeFile("empty");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty.size(), 0U);
    // This byte lies just past size(), so even an empty file has data to point at, and text can be
    // parsed up to the zero.
    EXPECT_EQ(empty.data()[0], 0);
    EXPECT_FALSE(LoadWholeFile("missing"));
    EXPECT_FALSE(LoadWholeFile("."));  // a folder is no file
}

TEST_F(Files, AReplacementThatCannotBeWrittenLeavesTheOldFileWhole) {
    test::WriteText("table", "old contents");
    // Writes past 4 bytes fail, as on a full disk.
    const rlimit small{4, RLIM_INFINITY};
    rlimit previous{};
    getrlimit(RLIMIT_FSIZE, &previous);
    // By default this signal ends the process when a write passes the limit. Once it is ignored,
    // the write fails with an error that the code under test can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    // Both results are only stored here and checked after the limit is lifted. The limit holds for
    // the whole process, so a failure message written to a file could run into it too.
    const Status saved = SaveWholeFile("table", AsBytes("new and longer contents"));
    const Status copied = CopyWholeFile("table", "copy");
    setrlimit(RLIMIT_FSIZE, &previous);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(saved, Status::kFailed);
    EXPECT_EQ(copied, Status::kFailed);
    EXPECT_EQ(test::ReadText("table"), "old contents");
    EXPECT_FALSE(fs::exists("copy"));
    // A failed write may not leave its partial file behind under a .new name.
    for (const auto& entry : fs::directory_iterator(sandbox.Root())) {
        EXPECT_EQ(entry.path().filename().string().find(".new"), std::string::npos);
    }
}

TEST_F(Files, AFolderTreeIsDeletedWithoutFollowingLinks) {
    const fs::path outside = sandbox.Root() / "outside";
    test::WriteText(outside / "precious", "keep me");
    const fs::path folder = sandbox.Root() / "spool";
    test::WriteText(folder / "job1", "1");
    test::WriteText(folder / "pages" / "page1", "1");
    test::WriteText(folder / ".hidden" / "kept", "1");
    // The target lies outside the tree: the link itself has to go, and what it points to has to
    // stay.
    fs::create_directory_symlink(outside, folder / "link");

    EXPECT_EQ(DeleteDirectoryTree("spool\\", KeepFolder::kYes), Status::kOk);
    EXPECT_FALSE(fs::exists(folder / "job1"));
    EXPECT_FALSE(fs::exists(folder / "pages"));
    // is_symlink looks at the link itself. exists would follow it, and a link with a lost target
    // would pass for a deleted one.
    EXPECT_FALSE(fs::is_symlink(folder / "link"));
    EXPECT_TRUE(fs::exists(folder / ".hidden" / "kept"));  // a dot folder is passed over
    EXPECT_EQ(test::ReadText(outside / "precious"), "keep me");

    // The dot folder passed over above would keep spool from being empty, and a folder that is not
    // empty cannot be removed.
    fs::remove_all(folder / ".hidden");
    EXPECT_EQ(DeleteDirectoryTree("spool", KeepFolder::kNo), Status::kOk);
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(DeleteDirectoryTree("spool", KeepFolder::kNo), Status::kCannotDelete);

    // A link in place of the folder itself is not followed either.
    fs::create_directory_symlink(outside, folder);
    EXPECT_EQ(DeleteDirectoryTree("spool", KeepFolder::kYes), Status::kCannotDelete);
    EXPECT_TRUE(fs::exists(outside / "precious"));
}

TEST_F(Files, AStampGivesTheCreationTimeAndTheSize) {
    LoggedFile file = CreateFileLogged("stamped");
    ASSERT_EQ(WriteBytes(file.Handle(), AsBytes("12345")), Status::kOk);
    const auto stamp = GetFileStamp(file.Handle());
    ASSERT_TRUE(stamp);
    EXPECT_EQ(stamp->size, 5);
    // "2026/12/31 23:59"
    const std::string_view form = "dddd/dd/dd dd:dd";
    // The time varies from run to run, so only its form is checked: 16 characters, digits at each
    // d and the separators in place. The length is asserted first, because the loop indexes
    // created by the positions of form.
    ASSERT_EQ(stamp->created.size(), form.size()) << stamp->created;
    for (size_t i = 0; i < form.size(); ++i) {
        const char c = stamp->created[i];
        // The cast is needed because isdigit is undefined for a negative char.
        EXPECT_TRUE(form[i] == 'd' ? std::isdigit(static_cast<unsigned char>(c)) != 0
                                   : c == form[i])
            << stamp->created;
    }
}

TEST(ParentPath, CutsAfterTheLastBackslash) {
    EXPECT_EQ(ParentPath(R"(a\b\c)"), R"(a\b\)");
    // A name without a backslash has no parent, which is told apart from an empty path.
    EXPECT_EQ(ParentPath("abc"), std::nullopt);
}

}  // namespace
}  // namespace quilset
