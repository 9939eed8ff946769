#pragma once
// Helpers for the game-state tests: a game folder with its log, fresh state singletons for
// each test, the settings file as plain bytes, and the largest allocation of a scope.

#include "engine/file/SaveData.h"
#include "tests/game/vm/VmTestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>

namespace qztest {

// The container written out and read back, as a save file gives it: its nodes then hold read
// payloads.
std::unique_ptr<SaveDataLoader3::SaveData> ReadBack(const SaveDataLoader3::SaveData& data);

// Deletes the config data, the flags, the parameters and the common state.
void ReleaseStateSingletons();

class StateTest : public testing::Test {
protected:
    void SetUp() override { ReleaseStateSingletons(); }
    void TearDown() override { ReleaseStateSingletons(); }

    // "cfg.cfg" in the game folder: the plain container, scrambled on the way.
    void PutConfigFile(const Bytes& plain) const;
    // Its plain bytes; empty when there is none.
    Bytes ConfigFileBytes() const;
    std::string ConfigFileRaw() const;
    std::string ConfigFilePath() const;

    ScopedGameFolder m_folder;
};

// The largest single allocation through operator new while it lives.
class ScopedAllocationProbe {
public:
    ScopedAllocationProbe();
    ~ScopedAllocationProbe();
    ScopedAllocationProbe(const ScopedAllocationProbe&) = delete;
    ScopedAllocationProbe& operator=(const ScopedAllocationProbe&) = delete;

    std::size_t Largest() const;
};

} // namespace qztest
