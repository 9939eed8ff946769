/*
 * Checks how a slot number becomes a save file's path and which name patterns and quick save paths
 * are accepted. Both settings outlive a call and are shared by the functions here, so the cases
 * set one, read paths back through GetSaveFilePath, and rely on the defaults at their start.
 */
#include "game/state/SaveGame.h"

#include <gtest/gtest.h>

namespace {

// Puts the defaults back after each case.
class SaveNames : public testing::Test {
protected:
    void TearDown() override {
        SetSaveNamePattern("save_%05d.sav");
        SetQuickSavePath("save\\q.sav");
    }
};

TEST_F(SaveNames, DefaultPaths) {
    EXPECT_EQ(GetSaveFilePath(0), "save_00000.sav");
    EXPECT_EQ(GetSaveFilePath(3), "save_00003.sav");
    EXPECT_EQ(GetSaveFilePath(12345), "save_12345.sav");
    EXPECT_EQ(GetSaveFilePath(-1), "save\\q.sav");
}

TEST_F(SaveNames, PatternsTakeOneArgumentAndStayInTheGameFolder) {
    struct Case {
        const char* pattern;
        bool accepted;
    };
    // A pattern needs exactly one complete conversion, in printf or %1% form. A drive, a leading
    // slash of either kind, or a climb above the game folder is refused, even after a step down
    // into a folder.
    const Case kCases[] = {
        {"save\\save_%05d.sav", true},
        {"s%1%.sav", true},
        {"\x95\x5C\\%d.sav", true}, // 表 as a folder: its trail byte is no separator
        {"save.sav", false},
        {"save_%d_%d.sav", false},
        {"save_%05", false},
        {"..\\x%d.sav", false},
        {"save\\..\\..\\x%d.sav", false},
        {"C:\\x%d.sav", false},
        {"/x%d.sav", false},
        {"\\x%d.sav", false},
        {"", false},
    };
    for (const Case& c : kCases) {
        EXPECT_EQ(IsValidSaveNamePattern(c.pattern), c.accepted) << c.pattern;
        EXPECT_EQ(SetSaveNamePattern(c.pattern), c.accepted) << c.pattern;
        EXPECT_EQ(GetSaveNamePattern(), c.accepted ? c.pattern : "save_%05d.sav") << c.pattern;
        // A refused row expects the default to be still in place, so an accepted one must not
        // leave its pattern behind.
        SetSaveNamePattern("save_%05d.sav");
    }
}

TEST_F(SaveNames, APatternChangesEverySlotAndLeavesTheQuickSave) {
    ASSERT_TRUE(SetSaveNamePattern("save\\save_%05d.sav"));
    EXPECT_EQ(GetSaveFilePath(7), "save\\save_00007.sav");
    EXPECT_EQ(GetSaveFilePath(-1), "save\\q.sav");
}

TEST_F(SaveNames, QuickSavePathsAreCheckedToo) {
    EXPECT_TRUE(SetQuickSavePath("save\\quick.sav"));
    EXPECT_EQ(GetSaveFilePath(-1), "save\\quick.sav");
    for (const char* path : {"..\\q.sav", "", "C:\\q.sav", "/q.sav", "save\\..\\..\\q.sav"}) {
        EXPECT_FALSE(SetQuickSavePath(path)) << path;
        // A refused path keeps the last accepted one; it does not bring back the default.
        EXPECT_EQ(GetQuickSavePath(), "save\\quick.sav") << path;
    }
}

} // namespace
