#include "game/sound/LoopSEManager.h"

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
