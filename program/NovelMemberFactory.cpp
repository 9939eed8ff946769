/*
 * Creates the concrete objects a novel system is made of and connects that system to the game's
 * ports. The Make methods hand ownership over through unique_ptr, while InstallPorts passes plain
 * pointers, two of them to members of this factory, so the factory has to outlive the systems it
 * has wired.
 */
#include "program/NovelMemberFactory.h"

#include "game/app/GamePorts.h"
#include "game/sound/NovelSoundPorts.h"
#include "presentation/renderer/RendererManager.h"
#include "presentation/source/RenderSourceManager.h"
#include "presentation/text/StringRendererManager.h"
#include "presentation/ui/UIWindowManager.h"

std::unique_ptr<ITextBufferManagerPort> CDefoNovelMemberFactory::MakeTextBuffers() {
    return std::make_unique<CStringRendererManager>();
}

std::unique_ptr<IRendererManagerPort> CDefoNovelMemberFactory::MakeRendererManager() {
    return std::make_unique<CRendererManager>();
}

std::unique_ptr<IRenderSourcePort> CDefoNovelMemberFactory::MakeRenderSources() {
    return std::make_unique<RenderSource::CRenderSourceManager>();
}

std::unique_ptr<IUIWindowManagerPort> CDefoNovelMemberFactory::MakeWindowManager() {
    return std::make_unique<CUIWindowManager>();
}

std::unique_ptr<IVoiceBufferPort> CDefoNovelMemberFactory::MakeVoiceBuffer(CVoiceBuffer& buffer) {
    return std::make_unique<CDefoVoiceBufferPort>(buffer);
}

// The system needs its window manager before this call: with none, or one of another type, the
// cast gives null and the buttons stay unconnected, though the ports are still installed.
void CDefoNovelMemberFactory::InstallPorts(CNovelSystem& system) {
    system.SetInputPort(&m_input);
    // The message window's buttons send their commands to this system.
    if (auto* windows = dynamic_cast<CUIWindowManager*>(system.GetWindowManager())) {
        windows->SetNovelSystem(&system);
    }
    CVCPUNovel& cpu = system.GetVCPU();
    InstallGamePorts(cpu);
    cpu.SetBGMManagerPort(&GetGameBGMManagerPort());
    cpu.SetLoopSEManagerPort(&GetGameLoopSEManagerPort());
    cpu.SetSnapImagePort(&m_snapImage);
}
