#pragma once
// Loop effects: sixteen slots of in-memory sounds that repeat until stopped.
//
// Not here yet: the saved object "LoopSE" (id 0): Register, Save and Load of the record, whose
// AfterLoad is AfterLoad below.

#include "game/sound/MusicInfo.h"

class CLoopSEManager {
public:
    static constexpr int kSlots = 16;

    CLoopSEManager() = default;
    CLoopSEManager(const CLoopSEManager&) = delete;
    CLoopSEManager& operator=(const CLoopSEManager&) = delete;
    virtual ~CLoopSEManager() = default;

    // After a game is loaded: every slot resumes.
    virtual void AfterLoad();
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
