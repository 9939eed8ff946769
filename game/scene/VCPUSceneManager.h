#pragma once
// The scene-flow machine: the core machine that runs "bin\Scene.bin", plus the two
// instructions that tell it which scene comes next and where a return to the title starts.
// Saved with every game as ("SceneManager", 0).

#include "engine/core/QZSingleton.h"
#include "game/state/SavedObject.h"
#include "game/vm/BaseAppVCPU.h"

#include <cstdint>
#include <string>

class CVCPUSceneManager : public CBaseAppVCPU,
                          public ISavedObject<_tagSaveData>,
                          public QZLib::singleton<CVCPUSceneManager> {
public:
    CVCPUSceneManager();

    // The pointer stands at the scene record, its two words read next; the return offset is
    // on the call stack until ReturnFromSceneRecord.
    virtual void CallSceneRecord() { Call(m_sceneRecord); }
    virtual void ReturnFromSceneRecord() { Return(); }
    // Also clears the wait counter; the call stack, nested levels and value stack stay.
    virtual void Restart() { Jump(m_restart); }

    // The core record, then the restart address. The scene-record address is not saved.
    void Write(QZLib::binary_ostream<256>& out) override;
    // All or nothing, as the core record.
    void Read(QZLib::binary_istream& in, int version) override;
    void Save(SaveDataLoader3::save_ostream& out) override { Write(out); }
    void Load(SaveDataLoader3::save_istream& in, int32_t version) override { Read(in, version); }

    uint32_t GetSceneRecordAddress() const { return m_sceneRecord; }
    uint32_t GetRestartAddress() const { return m_restart; }

    // The NUL-terminated string at address in the innermost level's code, bounded by the
    // code: an address outside it, or a string without its NUL before the end, gives the
    // empty string.
    std::string TerminatedStringAt(uint32_t address) const;

private:
    void OpSceneRecord();
    void OpRestartAddress();

    uint32_t m_sceneRecord = 0;
    uint32_t m_restart = 0;
};
