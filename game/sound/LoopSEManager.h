#pragma once
// Loop effects: sixteen slots of in-memory sounds that repeat until stopped. Saved as
// ("LoopSE", 0): u32 16, then the sixteen slots.

#include "game/sound/MusicInfo.h"
#include "game/state/SavedObject.h"

class CLoopSEManager : public ISavedObject<_tagSaveData> {
public:
    static constexpr int kSlots = 16;

    // Registers as ("LoopSE", 0).
    CLoopSEManager();

    void Save(SaveDataLoader3::save_ostream& out) override;
    // The count word is read and passed over: sixteen slots follow whatever it says. A
    // malformed slot raises SaveDataLoader3::read_error before anything changes.
    void Load(SaveDataLoader3::save_istream& in, std::int32_t version) override;
    // After a game is loaded: every slot resumes.
    void AfterLoad() override;

    // The frame's first hook; nothing to do.
    virtual void OnFrameStart() {}
    virtual void Update();
    // False for a slot outside 0 to 15 or a file that does not load.
    virtual bool LoadFile(int slot, const std::string& name);
    // Null outside 0 to 15.
    virtual CLoopSEInfo* GetSlot(int index);
    virtual void StopAll();

private:
    CLoopSEInfo m_slots[kSlots];
};
