/*
 * Checks how one character's volume, maximum and enable indices are stored under a text key, what
 * a key without an entry falls back to, and how stored indices turn into signed config keys.
 */
#include "game/novel/CharacterInfoManager.h"

#include <gtest/gtest.h>

namespace {

TEST(CharacterInfo, AKeyNeverSetUsesTheDefault) {
    CCharacterInfoManager manager;
    EXPECT_FALSE(manager.GetInfo("hero").IsSet());
    // The addresses are compared because a lookup without a match returns the shared default
    // object itself, not an equal copy.
    EXPECT_EQ(&manager.GetInfo("hero"), &manager.GetDefaultInfo());
    manager.SetDefaultCharSetting(8, 1, 9);
    const CCharacterInfo& info = manager.GetInfo("hero");
    EXPECT_TRUE(info.IsSet());
    EXPECT_EQ(info.GetVolumeIndex(), 8u);
    EXPECT_EQ(info.GetMaxVolumeIndex(), 1u);
    EXPECT_EQ(info.GetEnableIndex(), 9u);
    // Neither looking up "hero" nor changing the default may add an entry.
    EXPECT_EQ(manager.GetCount(), 0u);
}

TEST(CharacterInfo, SettingAKeyTwiceKeepsOneEntryWithTheSecondValues) {
    CCharacterInfoManager manager;
    manager.SetCharSetting("hero", 10, 2, 11);
    manager.SetCharSetting("hero", 12, 3, 13);
    EXPECT_EQ(manager.GetCount(), 1u);
    const CCharacterInfo& info = manager.GetInfo("hero");
    EXPECT_EQ(info.GetVolumeIndex(), 12u);
    EXPECT_EQ(info.GetMaxVolumeIndex(), 3u);
    EXPECT_EQ(info.GetEnableIndex(), 13u);
    // An existing key must yield the same object here, not a second entry.
    EXPECT_EQ(&manager.FindOrCreateInfo("hero"), &info);
    manager.Clear();
    EXPECT_EQ(manager.GetCount(), 0u);
    EXPECT_EQ(&manager.GetInfo("hero"), &manager.GetDefaultInfo());
}

TEST(CharacterInfo, TheEmptyKeyIsAnOrdinaryKey) {
    CCharacterInfoManager manager;
    manager.SetDefaultCharSetting(1, 1, 1);
    EXPECT_EQ(&manager.GetInfo(""), &manager.GetDefaultInfo());
    manager.SetCharSetting("", 20, 4, 21);
    EXPECT_EQ(manager.GetInfo("").GetVolumeIndex(), 20u);
    EXPECT_EQ(manager.GetInfo("x").GetVolumeIndex(), 1u);
}

TEST(CharacterInfo, IndicesBecomeConfigKeysByTheirBits) {
    CCharacterInfo info;
    info.Set(0xFFFFFFFFu, 0, 0x80000000u);
    // The unsigned value is reinterpreted, not clamped: 0xFFFFFFFF becomes -1 and 0x80000000
    // becomes INT32_MIN.
    EXPECT_EQ(info.GetVolumeConfigIndex(), -1);
    EXPECT_EQ(info.GetEnableConfigIndex(), INT32_MIN);
}

} // namespace
