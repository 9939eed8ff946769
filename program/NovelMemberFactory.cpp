#include "program/NovelMemberFactory.h"

#include "game/app/GamePorts.h"
#include "game/sound/NovelSoundPorts.h"

std::unique_ptr<IVoiceBufferPort> CDefoNovelMemberFactory::MakeVoiceBuffer(CVoiceBuffer& buffer) {
    return std::make_unique<CDefoVoiceBufferPort>(buffer);
}

void CDefoNovelMemberFactory::InstallPorts(CNovelSystem& system) {
    system.SetInputPort(&m_input);
    CVCPUNovel& cpu = system.GetVCPU();
    InstallGamePorts(cpu);
    cpu.SetBGMManagerPort(&GetGameBGMManagerPort());
    cpu.SetLoopSEManagerPort(&GetGameLoopSEManagerPort());
    cpu.SetSnapImagePort(&m_snapImage);
}
