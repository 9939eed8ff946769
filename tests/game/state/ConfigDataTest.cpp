/*
 * Exercises CConfigDataManager in memory: values kept by index, selectors that use a value to pick
 * a table entry, volume scaling, switches, and the byte record that Load and Save share. The tests
 * work on the fixture's own manager, but the screen mode lives in the CAppCommonInfo singleton, so
 * the record tests also go through that object. Bad lookups give zero and leave a message in the
 * log, which is checked through m_folder.
 */
#include "engine/core/QZSingleton.h"
#include "game/app/AppCommonInfo.h"
#include "game/state/ConfigDataManager.h"
#include "tests/game/state/StateTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// Holds the manager as a member, not as the singleton. The test framework builds a fresh fixture
// for each test, so no value or table carries over.
class ConfigData : public qztest::StateTest {
protected:
    CConfigDataManager m_config;
};

TEST_F(ConfigData, InitKeepsAnExistingValueAndSetChangesOnlyAPresentOne) {
    m_config.InitConfigValue(CFG_VOLUME_BGM, 80);
    // The second call finds 80 in place and leaves it. Start-up defaults rely on this rule.
    m_config.InitConfigValue(CFG_VOLUME_BGM, 20);
    EXPECT_EQ(m_config.GetConfigValue(CFG_VOLUME_BGM), 80);
    m_config.SetConfigValue(CFG_VOLUME_BGM, 30);
    EXPECT_EQ(m_config.GetConfigValue(CFG_VOLUME_BGM), 30);
    // Nothing initialised this index, so the write is dropped and does not create it.
    m_config.SetConfigValue(USER_CFG_INDEX, 5);
    EXPECT_FALSE(m_config.HasConfigValue(USER_CFG_INDEX));
}

TEST_F(ConfigData, AnAbsentIndexReadsZeroInsertsNothingAndLogsTheMessageOnce) {
    // "CConfigDataManager::GetConfigValue :: 未登録のコンフィグインデックス12でコンフィグ値を取得
    // しようとした" in code page 932.
    const std::string message =
        "CConfigDataManager::GetConfigValue :: "
        "\x96\xA2\x93\x6F\x98\x5E\x82\xCC\x83\x52\x83\x93\x83\x74\x83\x42\x83\x4F\x83\x43\x83"
        "\x93\x83\x66\x83\x62\x83\x4E\x83\x58"
        "12"
        "\x82\xC5\x83\x52\x83\x93\x83\x74\x83\x42\x83\x4F\x92\x6C\x82\xF0\x8E\xE6\x93\xBE\x82"
        "\xB5\x82\xE6\x82\xA4\x82\xC6\x82\xB5\x82\xBD\n";
    // Nine reads of index 12 must leave one message. The whole log is compared below, so
    // IsConfigOn and GetVolume may not add a text of their own for the missing value, and neither
    // may the SetConfigValue call after the loop.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m_config.GetConfigValue(12), 0);
        EXPECT_FALSE(m_config.IsConfigOn(12));
        EXPECT_EQ(m_config.GetVolume(12, 0, 1, 1), 0.0f);
    }
    EXPECT_FALSE(m_config.HasConfigValue(12));
    m_config.SetConfigValue(12, 4);
    EXPECT_FALSE(m_config.HasConfigValue(12));
    EXPECT_EQ(m_folder.Text(), message);
    // The suppression goes by index: -1 has not been reported yet, so it adds a second message.
    m_config.GetConfigValue(-1);
    EXPECT_EQ(m_folder.Count("GetConfigValue"), 2);
}

TEST_F(ConfigData, TheSelectorsReadTheirTables) {
    // Entries are numbered in the order they are added, so 5, 3, 2, 1 become entries 0 to 3. The
    // stored value 2 then picks the third entry, which is 2 frames, and the stored value 1 picks
    // 60 from the skip table.
    for (std::uint32_t frames : {5u, 3u, 2u, 1u}) {
        m_config.AddIntervalRenderingText(frames);
    }
    m_config.AddWaitFrameAutoSkipMode(120);
    m_config.AddWaitFrameAutoSkipMode(60);
    m_config.InitConfigValue(CFG_CHAR_DRAW_INTERVAL, 2);
    m_config.InitConfigValue(CFG_AUTOMODE_WAIT_FRAME, 1);
    EXPECT_EQ(m_config.GetCharDrawInterval(), 2u);
    EXPECT_EQ(m_config.GetAutoModeWait(), 60u);
    EXPECT_EQ(m_config.GetIntervalRenderingText(0), 5u);
    EXPECT_EQ(m_config.GetWaitFrameAutoSkipMode(0), 120u);
    // This empties the table while the stored selector stays 2, so the same call now points past
    // the end and gives 0.
    m_config.InitIntervalRenderingText();
    EXPECT_EQ(m_config.GetCharDrawInterval(), 0u);
}

TEST_F(ConfigData, LookupsBeyondATableGiveZeroLoggedOncePerIndex) {
    m_config.AddIntervalRenderingText(4);
    m_config.AddMaxVolume(100.0f);
    // A selector can be negative. It must be treated as outside the table and reported as entry
    // -1, not turned into a large unsigned number.
    m_config.InitConfigValue(CFG_CHAR_DRAW_INTERVAL, -1);
    // The second pass repeats each bad lookup, so the counts of 1 below show that repeats stay
    // silent. With one entry in the table, index 1 is already the first one outside.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(m_config.GetIntervalRenderingText(1), 0u);
        EXPECT_EQ(m_config.GetCharDrawInterval(), 0u);
        EXPECT_EQ(m_config.GetMaxVolume(3), 0.0f);
        EXPECT_EQ(m_config.GetWaitFrameAutoSkipMode(0), 0u);
        // No value selects the auto-mode wait: the read is logged, the table is not reached.
        EXPECT_EQ(m_config.GetAutoModeWait(), 0u);
    }
    EXPECT_EQ(m_folder.Count("GetIntervalRenderingText: entry 1 "), 1);
    EXPECT_EQ(m_folder.Count("GetCharDrawInterval: entry -1 "), 1);
    EXPECT_EQ(m_folder.Count("GetMaxVolume: entry 3 "), 1);
    EXPECT_EQ(m_folder.Count("GetWaitFrameAutoSkipMode: entry 0 "), 1);
    EXPECT_EQ(m_folder.Count("GetConfigValue"), 1);
}

TEST_F(ConfigData, VolumeIsTheValueScaledOverTheMaximum) {
    m_config.InitConfigValue(1, 50);
    m_config.InitConfigValue(2, 0);
    m_config.AddMaxVolume(0.0f);
    m_config.AddMaxVolume(100.0f);
    // The result is value / maximum * p / q. Value 50 over maximum 100 is 0.5, and 0x8000 /
    // 0x10000 halves it to 0.25. With q of 1 the factor is left out, so p of 7 still gives 0.5 and
    // not 3.5. A zero q, a zero maximum and a maximum index of 2, past the two entries, give 0 in
    // place of a division by zero.
    const struct {
        const char* name;
        std::int32_t value;
        std::uint32_t max, p, q;
        float expected;
    } cases[] = {
        {"p and q of 1", 1, 1, 1, 1, 0.5f},
        {"q of 1 skips p", 1, 1, 7, 1, 0.5f},
        {"half in 16.16", 1, 1, 0x8000, 0x10000, 0.25f},
        {"full in 16.16", 1, 1, 0x10000, 0x10000, 0.5f},
        {"value 0", 2, 1, 1, 1, 0.0f},
        {"q of 0", 1, 1, 1, 0, 0.0f},
        {"maximum 0", 1, 0, 1, 1, 0.0f},
        {"maximum beyond the table", 1, 2, 1, 1, 0.0f},
    };
    for (const auto& c : cases) {
        const float volume = m_config.GetVolume(c.value, c.max, c.p, c.q);
        EXPECT_FLOAT_EQ(volume, c.expected) << c.name;
        EXPECT_TRUE(std::isfinite(volume)) << c.name;
    }
}

TEST_F(ConfigData, SwitchesReadTheirValues) {
    m_config.InitConfigValue(CFG_STOP_VOICE, 2);
    m_config.InitConfigValue(USER_CFG_INDEX, 1);
    m_config.InitConfigValue(USER_CFG_INDEX + 1, 0);
    // A negative value does not count as on, just as 2 does not for IsStopVoice above.
    m_config.InitConfigValue(USER_CFG_INDEX + 2, -3);
    EXPECT_FALSE(m_config.IsStopVoice());
    m_config.SetConfigValue(CFG_STOP_VOICE, 1);
    EXPECT_TRUE(m_config.IsStopVoice());
    EXPECT_TRUE(m_config.IsConfigOn(USER_CFG_INDEX));
    EXPECT_FALSE(m_config.IsConfigOn(USER_CFG_INDEX + 1));
    EXPECT_FALSE(m_config.IsConfigOn(USER_CFG_INDEX + 2));
    // The first index must be on, while the second only has to be nonzero: -3 satisfies it
    // although IsConfigOn rejects -3, and 0 does not.
    EXPECT_TRUE(m_config.IsConfigOnWhen(USER_CFG_INDEX, USER_CFG_INDEX + 2));
    EXPECT_FALSE(m_config.IsConfigOnWhen(USER_CFG_INDEX, USER_CFG_INDEX + 1));
    EXPECT_FALSE(m_config.IsConfigOnWhen(USER_CFG_INDEX + 1, USER_CFG_INDEX));
}

TEST_F(ConfigData, TheScreenModeFromTheFileIsFullScreenOnlyForOne) {
    for (std::int32_t stored : {1, 0, 2, -1}) {
        // Drops the CAppCommonInfo of the round before, so that the full-screen mode set by the
        // stored 1 cannot leak into the later rounds.
        qztest::ReleaseStateSingletons();
        SaveDataLoader3::save_ostream out;
        // The smallest valid record: a pair count of 0, followed directly by the screen mode.
        QZLib::WriteLE(out, std::uint32_t{0});
        QZLib::WriteLE(out, stored);
        SaveDataLoader3::save_istream in;
        in.Attach(out.GetData(), out.GetSize());
        m_config.Load(in, 0);
        const CAppCommonInfo* common = CQZSingleton<CAppCommonInfo>::GetInstance();
        EXPECT_EQ(common->IsFullScreen(), stored == 1 ? 1 : 0) << stored;
    }
}

TEST_F(ConfigData, TheRecordHoldsThePairsByIndexAndTheScreenMode) {
    // Index 9 goes in first but must be written last, because the pairs are saved in ascending
    // signed order.
    m_config.InitConfigValue(9, -2);
    m_config.InitConfigValue(-4, 3);
    CQZSingleton<CAppCommonInfo>::GetInstance()->SetScreenMode(1);
    SaveDataLoader3::save_ostream out;
    m_config.Save(out);
    // Little-endian 32-bit fields: count 2, then -4 with 3, then 9 with -2, then screen mode 1.
    // That is 4 + 2 * 8 + 4 = 24 bytes.
    const unsigned char expected[] = {2, 0, 0, 0, 0xFC, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0,
                                      9, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0};
    // Stops the test on a wrong size, since the comparison below reads 24 bytes from the output
    // buffer.
    ASSERT_EQ(out.GetSize(), sizeof(expected));
    EXPECT_TRUE(std::equal(expected, expected + sizeof(expected), out.GetData()));
}

} // namespace
