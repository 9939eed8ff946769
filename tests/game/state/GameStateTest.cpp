/*
 * Tests the script-visible game state: CGameFlagsManager and CGameParameterManager, the
 * ValueReferrer that reaches them by kind and index, and the same access through VM operands. The
 * managers are singletons, so a value set through one route can be read through another, and Alloc
 * has to size them before an index is usable. Saved and LoadBytes pass records through memory
 * streams, so layouts and faults are checked without a file.
 */
#include "engine/core/QZSingleton.h"
#include "game/app/AppCommonInfo.h"
#include "game/app/GamePorts.h"
#include "game/state/ConfigDataManager.h"
#include "game/state/GameFlagsManager.h"
#include "game/state/GameParameterManager.h"
#include "game/state/ValueReferrer.h"
#include "game/vm/BaseAppVCPU.h"
#include "tests/game/state/StateTestSupport.h"

#include <gtest/gtest.h>

namespace {

using qztest::Bytes;

CGameFlagsManager& Flags() {
    return *CQZSingleton<CGameFlagsManager>::GetInstance();
}
CGameParameterManager& Params() {
    return *CQZSingleton<CGameParameterManager>::GetInstance();
}
CConfigDataManager& Config() {
    return *CQZSingleton<CConfigDataManager>::GetInstance();
}

// Copies the bytes out before the stream is destroyed. It fits any type whose Save takes the
// stream.
template <class Record>
Bytes Saved(Record& record) {
    SaveDataLoader3::save_ostream out;
    record.Save(out);
    return Bytes(out.GetData(), out.GetData() + out.GetSize());
}

// Lets a read_error from Load pass to the caller, which the malformed cases depend on.
template <class Record>
void LoadBytes(Record& record, const Bytes& bytes) {
    SaveDataLoader3::save_istream in;
    in.Attach(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    record.Load(in, 0);
}

class GameState : public qztest::StateTest {};

TEST_F(GameState, TheManagersRegisterTheirSaveKeys) {
    // The first call constructs the manager, and that registers it under its key. No separate step
    // is needed.
    Flags();
    Params();
    auto& registry = CSavedObjectRegistry<_tagSaveData>::Get();
    EXPECT_EQ(registry.Find(CSaveDataKey("GameFlags", 0)), &Flags());
    EXPECT_EQ(registry.Find(CSaveDataKey("GameParameter", 0)), &Params());
    // The registry outlives the managers, so each must take its own entry out when destroyed, or a
    // dead pointer would remain.
    qztest::ReleaseStateSingletons();
    EXPECT_EQ(registry.GetCount(), 0u);
}

TEST_F(GameState, TenFlagsAreTwoBytesWithFlagNineInBitOneOfTheSecond) {
    Flags().Alloc(10);
    for (std::uint32_t i = 0; i < 10; ++i) {
        EXPECT_FALSE(Flags().Get(i));
    }
    EXPECT_EQ(Flags().GetByteCount(), 2u);
    Flags().Set(9, true);
    // Flag 10 would still fit in the second byte, so the limit must be the flag count and not the
    // byte count. Had the write gone through, the byte below would be 0x06 and not 0x02.
    Flags().Set(10, true);
    EXPECT_FALSE(Flags().Get(10));
    EXPECT_EQ(Saved(Flags()), (Bytes{10, 0, 0, 0, 0x00, 0x02}));
    Flags().Set(9, false);
    Flags().Set(0, true);
    EXPECT_EQ(Saved(Flags()), (Bytes{10, 0, 0, 0, 0x01, 0x00}));
    Flags().ClearAll();
    EXPECT_FALSE(Flags().Get(0));
}

TEST_F(GameState, ThreeParametersAreAFourPlusTwelveByteRecord) {
    Params().Alloc(3);
    EXPECT_EQ(Params().Get(2), 0);
    Params().Set(2, -1);
    // Count 3, two zeros and -1, each as four little-endian bytes.
    EXPECT_EQ(Saved(Params()), (Bytes{3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST_F(GameState, LoadsTakeWhatBothCountsHoldAndClearTheRest) {
    // With 20 stored and 10 allocated, flags 8 and 9 are taken from the second byte, giving 0x03.
    // With 4 stored, the upper half of the 0xFF byte lies beyond the stored count, so only 0x0F
    // arrives.
    const struct {
        const char* name;
        std::uint32_t allocated;
        Bytes record;
        Bytes saved;
    } flagCases[] = {
        {"stored more", 10, {20, 0, 0, 0, 0xFF, 0xFF, 0x0F}, {10, 0, 0, 0, 0xFF, 0x03}},
        {"stored fewer", 16, {4, 0, 0, 0, 0xFF}, {16, 0, 0, 0, 0x0F, 0x00}},
        {"stored none", 8, {0, 0, 0, 0}, {8, 0, 0, 0, 0x00}},
    };
    for (const auto& c : flagCases) {
        qztest::ReleaseStateSingletons();
        Flags().Alloc(c.allocated);
        // Every flag starts set, so one that the load fails to clear shows up in the saved bytes.
        // The 99s do the same for the parameters below.
        for (std::uint32_t i = 0; i < c.allocated; ++i) {
            Flags().Set(i, true);
        }
        LoadBytes(Flags(), c.record);
        EXPECT_EQ(Saved(Flags()), c.saved) << c.name;
    }
    const struct {
        const char* name;
        std::uint32_t allocated;
        Bytes record;
        std::vector<std::int32_t> values;
    } paramCases[] = {
        {"stored more", 2, {3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}, {1, 2}},
        {"stored fewer", 3, {1, 0, 0, 0, 7, 0, 0, 0}, {7, 0, 0}},
    };
    for (const auto& c : paramCases) {
        qztest::ReleaseStateSingletons();
        Params().Alloc(c.allocated);
        for (std::uint32_t i = 0; i < c.allocated; ++i) {
            Params().Set(i, 99);
        }
        LoadBytes(Params(), c.record);
        std::vector<std::int32_t> values;
        for (std::uint32_t i = 0; i < Params().GetCount(); ++i) {
            values.push_back(Params().Get(i));
        }
        EXPECT_EQ(values, c.values) << c.name;
    }
}

TEST_F(GameState, ARecordShorterThanItsCountIsMalformed) {
    Flags().Alloc(10);
    Flags().Set(1, true);
    // 17 flags need three bytes and only two follow the count. The next record ends inside the
    // count itself.
    EXPECT_THROW(LoadBytes(Flags(), {17, 0, 0, 0, 0, 0}), SaveDataLoader3::read_error);
    EXPECT_THROW(LoadBytes(Flags(), {1, 0}), SaveDataLoader3::read_error);
    // The shortage is found before anything is changed, so a failed load leaves the old flags, and
    // below the old parameters, intact.
    EXPECT_TRUE(Flags().Get(1));
    Params().Alloc(2);
    Params().Set(0, 5);
    EXPECT_THROW(LoadBytes(Params(), {2, 0, 0, 0, 1, 0, 0, 0}), SaveDataLoader3::read_error);
    // A count this large would need almost 16 GB of values; with no data behind it, it must fail
    // as malformed.
    EXPECT_THROW(LoadBytes(Params(), {0xFF, 0xFF, 0xFF, 0xFF}), SaveDataLoader3::read_error);
    EXPECT_EQ(Params().Get(0), 5);
}

TEST_F(GameState, HugeAllocationsAreRefusedAndKeepTheArrays) {
    Flags().Alloc(10);
    Flags().Set(3, true);
    Params().Alloc(4);
    Params().Set(3, 8);
    // In 32 bits, rounding this count up to whole bytes would wrap: 0xFFFFFFFF + 7 is 6. The
    // request is refused, with the old size and contents kept and one message for each manager.
    Flags().Alloc(0xFFFFFFFFu);
    Params().Alloc(0xFFFFFFFFu);
    EXPECT_EQ(Flags().GetFlagCount(), 10u);
    EXPECT_TRUE(Flags().Get(3));
    EXPECT_EQ(Params().GetCount(), 4u);
    EXPECT_EQ(Params().Get(3), 8);
    EXPECT_EQ(m_folder.Count("refused"), 2);
}

TEST_F(GameState, ParameterIndicesOutsideReadZeroWriteNothingAndLogOnce) {
    Params().Alloc(2);
    // Nine calls outside the range leave just two messages, and the array does not grow to fit
    // them.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Params().Get(2), 0);
        Params().Set(2, 4);
        Params().Set(0xFFFFFFFFu, 4);
    }
    EXPECT_EQ(Params().GetCount(), 2u);
    EXPECT_EQ(m_folder.Count("CGameParameterManager::"), 2);
}

TEST_F(GameState, ValueReferrerReachesEachKind) {
    Config().InitConfigValue(USER_CFG_INDEX, 3);
    Params().Alloc(4);
    Params().Set(2, 11);
    Flags().Alloc(8);
    // Kind 0 is a literal: the index is itself the value, and writing to it has no effect.
    EXPECT_EQ(ValueReferrer::GetValue(0, 42), 42);
    ValueReferrer::SetValue(0, 42, 1);
    EXPECT_EQ(ValueReferrer::GetValue(1, USER_CFG_INDEX), 3);
    ValueReferrer::SetValue(1, USER_CFG_INDEX, 9);
    EXPECT_EQ(Config().GetConfigValue(USER_CFG_INDEX), 9);
    // Writing through the referrer keeps the manager's rule that an absent index is not created.
    ValueReferrer::SetValue(1, 50, 9);
    EXPECT_FALSE(Config().HasConfigValue(50));
    EXPECT_EQ(ValueReferrer::GetValue(2, 2), 11);
    ValueReferrer::SetValue(2, 3, -6);
    EXPECT_EQ(Params().Get(3), -6);
    EXPECT_EQ(ValueReferrer::GetValue(2, -1), 0);
    // Kind 3 reduces any nonzero value to a set flag, so 5 is written and 1 is read back.
    ValueReferrer::SetValue(3, 5, 5);
    EXPECT_TRUE(Flags().Get(5));
    EXPECT_EQ(ValueReferrer::GetValue(3, 5), 1);
    ValueReferrer::SetValue(3, 5, 0);
    EXPECT_EQ(ValueReferrer::GetValue(3, 5), 0);
    ValueReferrer::SetValue(3, -1, 1);
    EXPECT_EQ(ValueReferrer::GetValue(3, -1), 0);
    CAppCommonInfo& common = *CQZSingleton<CAppCommonInfo>::GetInstance();
    // Kind 4 is the screen mode. Only 1 means full screen, so writing 2 goes back to windowed.
    ValueReferrer::SetValue(4, 0, 1);
    EXPECT_EQ(common.IsFullScreen(), 1);
    EXPECT_EQ(ValueReferrer::GetValue(4, 0), 1);
    ValueReferrer::SetValue(4, 0, 2);
    EXPECT_EQ(common.IsFullScreen(), 0);
    // Unknown kinds read 0 and drop the write. Index 2 is a valid parameter, so the check for 11
    // below shows that 77 did not land there.
    for (std::uint32_t kind : {5u, 99u}) {
        ValueReferrer::SetValue(kind, 2, 77);
        EXPECT_EQ(ValueReferrer::GetValue(kind, 2), 0);
    }
    EXPECT_EQ(Params().Get(2), 11);
    // The held form reads through the same table.
    ValueReferrer held;
    // Kind 2, index 3: the parameter set to -6 above.
    held.Set(2, 3);
    EXPECT_EQ(held.GetValue(), -6);
    held.SetValue(1);
    EXPECT_EQ(Params().Get(3), 1);
}

TEST_F(GameState, TypedOperandsReachTheParametersAndTheConfigValues) {
    Params().Alloc(8);
    Params().Set(3, 21);
    Config().InitConfigValue(CFG_VOLUME_VOICE, 60);
    // Must be initialised first, since the script's pop changes only a value that is present.
    Config().InitConfigValue(USER_CFG_INDEX, 1);
    CBaseAppVCPU cpu;
    // Connects the typed operands to the managers, so it has to come before Run.
    InstallGamePorts(cpu);
    // Traced: 21 goes from parameter 3 to config value 7, which is USER_CFG_INDEX. Config value 2,
    // the voice volume of 60, goes to parameter 6. Config value 99 is absent, so 0 is pushed, one
    // message is logged and nothing is created. The yield ends Run with 4.
    cpu.SetCode(qztest::Code(qztest::Assemble(R"(
        push param:3
        pop cfg:7
        push cfg:2
        pop param:6
        push cfg:99
        pop param:5
        yield 4
    )")));
    cpu.Jump(0);
    EXPECT_EQ(cpu.Run(), 4);
    EXPECT_EQ(Config().GetConfigValue(USER_CFG_INDEX), 21);
    EXPECT_EQ(Params().Get(6), 60);
    EXPECT_EQ(Params().Get(5), 0);
    EXPECT_FALSE(Config().HasConfigValue(99));
    EXPECT_EQ(m_folder.Count("GetConfigValue"), 1);
}

} // namespace
