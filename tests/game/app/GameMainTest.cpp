/*
 * Checks how start-up gets its save folder and what happens when it can't. The first test walks a
 * table: each case prepares a fresh temp folder, makes it the working folder, calls
 * EnsureSaveFolder and compares the folder and the recorded message boxes with what the case
 * expects. The second runs the whole program entry with a plain file in the folder's place and
 * compares video and window counts taken before and after. Message boxes land in a recorder that
 * must exist before the call under test.
 */
#include "game/app/GameMain.h"

#include "engine/app/QZWindow.h"
#include "game/app/AppSetting.h"
#include "platform/win32/MessageBox.h"
#include "platform/win32/Window.h"
#include "tests/game/app/ScopedAppSetting.h"
#include "tests/support/ShellFixtures.h"
#include "tests/support/TempDir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

// "セーブフォルダの生成に失敗しました。" and "エラー" in code page 932.
const std::string kText = "\x83\x5a\x81\x5b\x83\x75\x83\x74\x83\x48\x83\x8b\x83\x5f\x82\xcc"
                          "\x90\xb6\x90\xac\x82\xc9\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5"
                          "\x82\xbd\x81\x42";
const std::string kCaption = "\x83\x47\x83\x89\x81\x5b";

struct SaveCase {
    const char* name;
    std::function<void(const qztest::TempDir&)> prepare;
    bool ok;
    const char* folder = "save"; // the one folder there afterwards
};

TEST(SaveFolder, FoundMadeOrReported) {
    const SaveCase cases[] = {
        {"absent: made", [](const qztest::TempDir&) {}, true},
        {"a folder", [](const qztest::TempDir& d) { fs::create_directory(d / "save"); }, true},
        {"a link to a folder",
         [](const qztest::TempDir& d) {
             // The target sits inside the same temp folder, so this case ends with two entries
             // there, which the entry count below allows for.
             fs::create_directory(d / "real");
             fs::create_directory_symlink(d / "real", d / "save");
         },
         true},
        {"a folder in other letter case serves",
         [](const qztest::TempDir& d) { fs::create_directory(d / "Save"); }, true, "Save"},
        {"a regular file", [](const qztest::TempDir& d) { qztest::WriteFile(d / "save", "x"); },
         false},
        {"a dangling link",
         [](const qztest::TempDir& d) { fs::create_symlink(d / "nothing", d / "save"); }, false},
    };
    for (const SaveCase& c : cases) {
        qztest::TempDir dir;
        c.prepare(dir);
        qztest::ScopedWorkingDir cwd(dir.Path());
        qztest::ScopedMessageBoxRecorder boxes;
        EXPECT_EQ(EnsureSaveFolder(), c.ok) << c.name;
        if (c.ok) {
            EXPECT_TRUE(fs::is_directory(dir / c.folder)) << c.name;
            // Counting entries shows that nothing extra was made. With "Save" already there, a
            // second folder "save" would give 2 on a case-sensitive file system, and the case
            // would fail.
            EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()),
                      fs::exists(dir / "real") ? 2 : 1)
                << c.name;
            EXPECT_TRUE(boxes.calls.empty()) << c.name;
            continue;
        }
        // An ASSERT, because the lines below index calls[0]. A failure here leaves the whole test,
        // so later cases don't run.
        ASSERT_EQ(boxes.calls.size(), 1u) << c.name;
        EXPECT_EQ(boxes.calls[0].owner, nullptr) << c.name;
        EXPECT_EQ(boxes.calls[0].text, kText) << c.name;
        EXPECT_EQ(boxes.calls[0].caption, kCaption) << c.name;
        EXPECT_EQ(boxes.calls[0].type, MB_ICONWARNING) << c.name;
    }
}

// Window objects in the table: a freed slot is reused, so the slot count alone can miss one.
std::size_t LiveWindows() {
    std::size_t live = 0;
    for (unsigned i = 0; i < g_WindowTable.GetSlotCount(); ++i) {
        live += g_WindowTable.Get(static_cast<int>(i)) != nullptr ? 1 : 0;
    }
    return live;
}

TEST(SaveFolder, FailureEndsTheProgramBeforeAnyWindowOrLog) {
    qztest::ScopedAppSetting settings;
    qztest::ScopedRuntimeDir runtime;
    qztest::TempDir dir;
    qztest::WriteFile(dir / "save", "x");
    // The width is a marker: it can reach g_AppSetting only if the settings are read before the
    // save folder stops the run.
    qztest::WriteFile(dir / "config.xml", "<root><FullWidth>1024</FullWidth></root>");
    qztest::ScopedWorkingDir cwd(dir.Path());
    qztest::ScopedMessageBoxRecorder boxes;
    // Earlier tests of this process may have started video and made windows; the run adds
    // nothing to either.
    const Uint32 video = SDL_WasInit(SDL_INIT_VIDEO);
    const unsigned videoRequests = qzplatform::VideoRequests();
    const unsigned windowSlots = g_WindowTable.GetSlotCount();
    const std::size_t liveWindows = LiveWindows();
    // 1 is the exit code for a failed start, the same value a failed graphics start-up gives.
    EXPECT_EQ(RunGameInWorkingFolder({}), 1);
    EXPECT_EQ(boxes.calls.size(), 1u);
    // The settings were read first.
    EXPECT_EQ(g_AppSetting.fullWidth, 1024);
    // Nothing of the window layer ran.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), video);
    EXPECT_EQ(qzplatform::VideoRequests(), videoRequests);
    EXPECT_EQ(g_WindowTable.GetSlotCount(), windowSlots);
    EXPECT_EQ(LiveWindows(), liveWindows);
    EXPECT_FALSE(qztest::FileExists(dir / "log.txt"));
    // The file in the way must keep its content; start-up may not replace it with a folder.
    EXPECT_EQ(qztest::ReadFile(dir / "save"), "x");
}

} // namespace
