/*
 * Adds two instructions to the core machine, 44 and 45, each of which stores one word for a later
 * call or jump, and appends the restart address to the saved core record.
 */
#include "game/scene/VCPUSceneManager.h"

#include <cstring>

CVCPUSceneManager::CVCPUSceneManager() : CBaseAppVCPU(VmMachine::Scene) {
    RegisterOp(44, &CVCPUSceneManager::OpSceneRecord);
    RegisterOp(45, &CVCPUSceneManager::OpRestartAddress);
    CheckOpTable();
    Register("SceneManager", 0);
}

void CVCPUSceneManager::Write(QZLib::binary_ostream<256>& out) {
    CBaseAppVCPU::Write(out);
    QZLib::WriteLE(out, m_restart);
}

void CVCPUSceneManager::Read(QZLib::binary_istream& in, int version) {
    // Both parts are read before either is adopted, so a read that throws leaves the machine
    // unchanged.
    CoreRecord core = ReadCore(in, version);
    uint32_t restart = QZLib::ReadLE<uint32_t>(in);
    AdoptCore(std::move(core));
    m_restart = restart;
}

std::string CVCPUSceneManager::TerminatedStringAt(uint32_t address) const {
    const CVCPointer& pointer = GetPointer();
    const VirtualCodePtr& code = pointer.GetCode();
    if (!code) {
        return {};
    }
    std::string_view text = pointer.StringAt(address);
    // With 8 bytes of code, text from 5 whose NUL is at 7 ends before the limit and is returned.
    const char* end = reinterpret_cast<const char*>(code->GetBytes()) + code->GetSize();
    // StringAt runs to the end of the code when no NUL comes first.
    if (text.data() == nullptr || text.data() + text.size() >= end) {
        return {};
    }
    return std::string(text);
}

void CVCPUSceneManager::OpSceneRecord() {
    m_sceneRecord = Word();
}

void CVCPUSceneManager::OpRestartAddress() {
    m_restart = Word();
}
