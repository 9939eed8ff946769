/*
 * Runs a fixed set of loop-effect slots as one saved object. Update, StopAll and AfterLoad pass
 * each call on to the slots, where the playback and fades are worked out. Load only puts back the
 * slots' state and files; sound starts again when AfterLoad resumes them.
 */
#include "game/sound/LoopSEManager.h"

#include <vector>

CLoopSEManager::CLoopSEManager() {
    Register("LoopSE", 0);
}

void CLoopSEManager::Save(SaveDataLoader3::save_ostream& out) {
    QZLib::WriteLE(out, static_cast<std::uint32_t>(kSlots));
    for (CLoopSEInfo& slot : m_slots) {
        slot.Save(out);
    }
}

void CLoopSEManager::Load(SaveDataLoader3::save_istream& in, std::int32_t) {
    QZLib::ReadLE<std::uint32_t>(in);
    // Reading and applying are separate passes: if the tenth record throws, no slot has been
    // touched yet.
    std::vector<CDefoMusicInfo::Record> records;
    records.reserve(kSlots);
    for (int i = 0; i < kSlots; ++i) {
        records.push_back(CDefoMusicInfo::ReadRecord(in));
    }
    for (int i = 0; i < kSlots; ++i) {
        m_slots[i].Restore(records[i]);
    }
}

void CLoopSEManager::AfterLoad() {
    for (CLoopSEInfo& slot : m_slots) {
        slot.Resume();
    }
}

void CLoopSEManager::Update() {
    for (CLoopSEInfo& slot : m_slots) {
        slot.Update();
    }
}

bool CLoopSEManager::LoadFile(int slot, const std::string& name) {
    CLoopSEInfo* info = GetSlot(slot);
    return info != nullptr && info->LoadFile(name);
}

CLoopSEInfo* CLoopSEManager::GetSlot(int index) {
    if (index < 0 || index >= kSlots) {
        return nullptr;
    }
    return &m_slots[index];
}

void CLoopSEManager::StopAll() {
    for (CLoopSEInfo& slot : m_slots) {
        slot.Stop();
    }
}
