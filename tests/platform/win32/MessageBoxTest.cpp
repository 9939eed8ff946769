/*
 * Checks what MessageBoxA does when no box is shown: a recorder gets the arguments with their code
 * page 932 bytes unchanged, and headless mode turns the call into a line of text; both answer
 * IDOK.
 */
#include "platform/win32/MessageBox.h"
#include "tests/support/ShellFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Filled by RecordLine, which is installed as a plain function and so has no object to store into.
// It outlives a test and is cleared before use.
std::vector<std::string> g_lines;

void RecordLine(const char* line) {
    g_lines.emplace_back(line);
}

TEST(MessageBox, SinkReceivesTheCall) {
    qztest::ScopedMessageBoxRecorder recorder;
    EXPECT_EQ(MessageBoxA(nullptr, "\x83\x65", "\x83\x47", MB_ICONWARNING), IDOK);
    const auto& calls = recorder.calls;
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].owner, nullptr);
    EXPECT_EQ(calls[0].text, "\x83\x65");
    EXPECT_EQ(calls[0].caption, "\x83\x47");
    EXPECT_EQ(calls[0].type, MB_ICONWARNING);
}

TEST(MessageBox, HeadlessBoxBecomesALine) {
    ASSERT_TRUE(qzplatform::MessageBoxIsHeadless()) << "tests run with QZ_MESSAGEBOX=log";
    g_lines.clear();
    qzplatform::SetMessageLineHook(&RecordLine);
    testing::internal::CaptureStderr();
    // "エラー" and "テスト" in code page 932.
    EXPECT_EQ(MessageBoxA(nullptr, "\x83\x65\x83\x58\x83\x67", "\x83\x47\x83\x89\x81\x5B",
                          MB_ICONWARNING),
              IDOK);
    std::string err = testing::internal::GetCapturedStderr();
    // Removed before the checks, so a failing one cannot leave the hook installed.
    qzplatform::SetMessageLineHook(nullptr);
    EXPECT_NE(err.find("エラー"), std::string::npos) << err;
    EXPECT_NE(err.find("テスト"), std::string::npos) << err;
    ASSERT_EQ(g_lines.size(), 1u);
    // The hook gets the text in code page 932, while stderr above got it in UTF-8.
    EXPECT_NE(g_lines[0].find("\x83\x65\x83\x58\x83\x67"), std::string::npos);
}

} // namespace
