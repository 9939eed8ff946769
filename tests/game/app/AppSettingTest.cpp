/*
 * Checks what the settings hold after loading config.xml from the working directory, and the
 * screen sizes worked out from them. A load starts from the defaults and replaces a value only
 * where the file gives a usable one, so a bad field does not spoil its neighbours. The window size
 * stays at 800 by 600 whatever the file says. Since the settings are one global object, the table
 * test saves it first and gives every row a directory of its own.
 */
#include "game/app/AppSetting.h"
#include "game/app/ScreenMetrics.h"
#include "tests/game/app/ScopedAppSetting.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <sstream>

namespace {

// The window size has no column because no row may change it.
struct SettingCase {
    const char* name;
    std::optional<std::string> file; // nothing: no config.xml
    bool playMovie;
    int fullWidth;
    int fullHeight;
};

// Wraps the elements in the root name the loader accepts; the table also has a row with another
// root name, whose values are ignored.
std::string Root(const std::string& body) {
    return "<root>" + body + "</root>";
}

// Every row starts from values no row expects, so each field must be written by the load.
AppSetting Scrambled() {
    AppSetting s;
    // The default is true, so a row that expects true passes only if the load wrote the field.
    s.playMovie = false;
    s.windowWidth = 1;
    s.windowHeight = 2;
    s.fullWidth = 3;
    s.fullHeight = 4;
    return s;
}

// Reads the global object without loading anything, so it relies on other tests putting back what
// they change.
TEST(AppSetting, StartsWithTheDefaults) {
    EXPECT_TRUE(g_AppSetting.playMovie);
    EXPECT_EQ(g_AppSetting.windowWidth, 800);
    EXPECT_EQ(g_AppSetting.windowHeight, 600);
    EXPECT_EQ(g_AppSetting.fullWidth, 800);
    EXPECT_EQ(g_AppSetting.fullHeight, 600);
}

// A size must be a whole positive decimal number; spaces around it and a plus sign are accepted.
// Text such as 7x, 0x400 or 1024.5 is refused entirely instead of being read up to the first odd
// character. For PlayMovie any number but 0 means true, -1 included, and text that is no number
// leaves the default. In the malformed row the 0 comes before the error and must still have no
// effect.
TEST(AppSetting, ConfigFileTable) {
    const SettingCase cases[] = {
        {"absent", std::nullopt, true, 800, 600},
        {"empty", "", true, 800, 600},
        {"malformed", "<root><PlayMovie>0</root>", true, 800, 600},
        {"not xml", "\x83\x5a\xff not xml", true, 800, 600},
        {"everything given",
         Root("<PlayMovie>0</PlayMovie><FullWidth>1920</FullWidth><FullHeight>1080</FullHeight>"),
         false, 1920, 1080},
        {"play movie 0", Root("<PlayMovie>0</PlayMovie>"), false, 800, 600},
        {"play movie 7", Root("<PlayMovie>7</PlayMovie>"), true, 800, 600},
        {"play movie -1", Root("<PlayMovie>-1</PlayMovie>"), true, 800, 600},
        {"play movie abc", Root("<PlayMovie>abc</PlayMovie>"), true, 800, 600},
        {"width with spaces", Root("<FullWidth> 1280 </FullWidth>"), true, 1280, 600},
        {"width with plus", Root("<FullWidth>+1280</FullWidth>"), true, 1280, 600},
        {"width 7x", Root("<FullWidth>7x</FullWidth>"), true, 800, 600},
        {"width hex", Root("<FullWidth>0x400</FullWidth>"), true, 800, 600},
        {"width fraction", Root("<FullWidth>1024.5</FullWidth>"), true, 800, 600},
        {"width out of range", Root("<FullWidth>99999999999</FullWidth>"), true, 800, 600},
        {"width empty element", Root("<FullWidth></FullWidth>"), true, 800, 600},
        {"width negative", Root("<FullWidth>-5</FullWidth>"), true, 800, 600},
        {"width zero", Root("<FullWidth>0</FullWidth>"), true, 800, 600},
        {"height zero", Root("<FullWidth>1024</FullWidth><FullHeight>0</FullHeight>"), true, 1024,
         600},
        {"height missing", Root("<FullWidth>1024</FullWidth>"), true, 1024, 600},
        {"other root element",
         "<config><PlayMovie>0</PlayMovie><FullWidth>1280</FullWidth></config>", true, 800, 600},
        {"two roots: the first is read",
         Root("<FullWidth>1024</FullWidth>") + Root("<FullWidth>640</FullWidth>"), true, 1024, 600},
    };
    // Puts the global settings back when the test ends, also after a failed check.
    qztest::ScopedAppSetting saved;
    for (const SettingCase& c : cases) {
        qztest::TempDir dir;
        // Declared after the directory, so the working directory is changed back before the
        // temporary one is removed.
        qztest::ScopedWorkingDir cwd(dir.Path());
        // An absent file and an empty one are separate cases: only a row with a value, even an
        // empty one, writes a file.
        if (c.file) {
            qztest::WriteFile(dir / "config.xml", *c.file);
        }
        g_AppSetting = Scrambled();
        g_AppSetting.Load();
        EXPECT_EQ(g_AppSetting.playMovie, c.playMovie) << c.name;
        EXPECT_EQ(g_AppSetting.windowWidth, 800) << c.name;
        EXPECT_EQ(g_AppSetting.windowHeight, 600) << c.name;
        EXPECT_EQ(g_AppSetting.fullWidth, c.fullWidth) << c.name;
        EXPECT_EQ(g_AppSetting.fullHeight, c.fullHeight) << c.name;
    }
}

// Neither spelling of the element has an effect. The text goes in through LoadFrom, so this covers
// the parsing without the search for a file.
TEST(AppSetting, AWindowSizeInTheFileIsNotRead) {
    std::istringstream in(Root("<WindowWidth>1024</WindowWidth><windowWidth>1024</windowWidth>"));
    AppSetting s = Scrambled();
    s.LoadFrom(in);
    EXPECT_EQ(s.windowWidth, 800);
    EXPECT_EQ(s.windowHeight, 600);
}

// The loader has to look for the name without regard to case, which matters on file systems that
// tell Config.XML and config.xml apart.
TEST(AppSetting, TheFileIsFoundInAnyLetterCase) {
    qztest::TempDir dir;
    qztest::ScopedWorkingDir cwd(dir.Path());
    qztest::WriteFile(dir / "Config.XML", Root("<FullWidth>1024</FullWidth>"));
    AppSetting s = Scrambled();
    s.Load();
    EXPECT_EQ(s.fullWidth, 1024);
}

TEST(AppSetting, AnUnreadableConfigFileGivesTheDefaults) {
    // A folder of that name opens but cannot be read.
    qztest::TempDir dir;
    qztest::ScopedWorkingDir cwd(dir.Path());
    std::filesystem::create_directory(dir / "config.xml");
    AppSetting s = Scrambled();
    // Load must neither throw nor stop before it has replaced the scrambled values.
    s.Load();
    EXPECT_TRUE(s.playMovie);
    EXPECT_EQ(s.fullWidth, 800);
    EXPECT_EQ(s.fullHeight, 600);
}

// Only the full-screen size is set, so the window values come from the defaults. The ratios need
// float division: 800 / 600 in integers would give 1, not 1.33, and 1280 / 720 would also give 1
// instead of 1.78.
TEST(ScreenMetrics, SizesAndAspectRatios) {
    AppSetting s;
    s.fullWidth = 1280;
    s.fullHeight = 720;
    ScreenMetrics m = ScreenMetrics::From(s);
    EXPECT_EQ(m.windowWidth, 800u);
    EXPECT_EQ(m.windowHeight, 600u);
    EXPECT_FLOAT_EQ(m.windowWidthF, 800.0f);
    EXPECT_FLOAT_EQ(m.windowHeightF, 600.0f);
    EXPECT_FLOAT_EQ(m.windowAspect, 800.0f / 600.0f);
    EXPECT_EQ(m.fullWidth, 1280u);
    EXPECT_EQ(m.fullHeight, 720u);
    EXPECT_FLOAT_EQ(m.fullWidthF, 1280.0f);
    EXPECT_FLOAT_EQ(m.fullHeightF, 720.0f);
    EXPECT_FLOAT_EQ(m.fullAspect, 16.0f / 9.0f);
}

} // namespace
