/*
 * Checks what the log manager leaves on disk by reading log.txt back while the log is still open,
 * so a Write has to reach the file before it returns. The first four tests use a local manager.
 * The last two go through the process-wide instance, where debug stream and message box output
 * ends up, and release it afterwards.
 */
#include "engine/core/QZDebugStream.h"
#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/file/AppFolder.h"
#include "platform/win32/MessageBox.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class Log : public testing::Test {
protected:
    void SetUp() override { SetApplicationFolder(m_dir.Path()); }
    void TearDown() override { SetApplicationFolder(""); }
    std::string LogText() const { return qztest::ReadFile(m_dir / "log.txt"); }

    qztest::TempDir m_dir;
};

TEST_F(Log, OpenCreatesAnEmptyFileBesideTheProgram) {
    CQZLogManager log;
    // Leftover text must vanish at the first Open, and opening again on the same manager empties
    // the file once more.
    qztest::WriteFile(m_dir / "log.txt", "old contents");
    EXPECT_EQ(log.Open("log.txt"), 0);
    EXPECT_EQ(log.GetPath(), m_dir / "log.txt");
    EXPECT_EQ(LogText(), "");
    log.Write("one %d\n", 1);
    EXPECT_EQ(log.Open("log.txt"), 0);
    EXPECT_EQ(LogText(), "");
}

TEST_F(Log, WritesAppendExactlyWhatIsGiven) {
    CQZLogManager log;
    log.Open("log.txt");
    log.Write("a %s b\n", "line\nbreak");
    log.Write("%d%%", 5);
    // No byte is converted or escaped on the way: 0x83 0x5C arrives as it was given.
    log.Write("\x83\x5C\n");
    EXPECT_EQ(LogText(), "a line\nbreak b\n5%\x83\x5C\n");
}

TEST_F(Log, WriteBeforeOpenWritesNothing) {
    CQZLogManager log;
    log.Write("lost\n");
    EXPECT_FALSE(qztest::FileExists(m_dir / "log.txt"));
}

TEST_F(Log, UnopenableLogDropsWritesSilently) {
    // A directory in the way stops root too, unlike a read-only folder.
    ASSERT_EQ(mkdir((m_dir / "log.txt").c_str(), 0755), 0);
    CQZLogManager log;
    EXPECT_NE(log.Open("log.txt"), 0);
    log.Write("dropped %d\n", 1);
    struct stat st {};
    ASSERT_EQ(stat((m_dir / "log.txt").c_str(), &st), 0);
    // Still a directory, so the failed Open did not replace it.
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(Log, DebugStreamTextReachesTheLogLiterally) {
    CQZLogManager* log = CQZSingleton<CQZLogManager>::GetInstance();
    log->Open("log.txt");
    testing::internal::CaptureStderr();
    // Text with percent signs must be logged as data. Used as a format, it would read arguments
    // that were not passed.
    g_DebugStream << "value %d %s" << std::flush;
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(LogText(), "value %d %s");
    EXPECT_EQ(err, "value %d %s");
    CQZSingleton<CQZLogManager>::Release();
}

TEST_F(Log, UnansweredMessageBoxesLandInTheLog) {
    CQZLogManager* log = CQZSingleton<CQZLogManager>::GetInstance();
    log->Open("log.txt");
    testing::internal::CaptureStderr();
    MessageBoxA(nullptr, "\x83\x65\x83\x58\x83\x67", "100%", MB_OK);
    testing::internal::GetCapturedStderr();
    EXPECT_NE(LogText().find("\x83\x65\x83\x58\x83\x67"), std::string::npos) << LogText();
    EXPECT_NE(LogText().find("100%"), std::string::npos);
    CQZSingleton<CQZLogManager>::Release();
    qzplatform::SetMessageLineHook(nullptr);
}

} // namespace
