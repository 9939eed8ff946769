#pragma once
// The novel system's members as the program has them: the text buffers, the renderers, the
// render sources, the UI windows, the voice line over the system's own voice buffer, the input
// questions over the virtual input device, and on its machine every port of the game library's
// components, the snap image's among them. The other presentation members are not built yet, so
// none is made.

#include "game/novel/NovelSystem.h"
#include "game/state/StatePorts.h"
#include "program/InputPort.h"

class CDefoNovelMemberFactory : public INovelMemberFactory {
public:
    // The string renderer's buffers, which the message log's rows share.
    std::unique_ptr<ITextBufferManagerPort> MakeTextBuffers() override;
    std::unique_ptr<IRendererManagerPort> MakeRendererManager() override;
    std::unique_ptr<IRenderSourcePort> MakeRenderSources() override;
    std::unique_ptr<IUIWindowManagerPort> MakeWindowManager() override;
    std::unique_ptr<IVoiceBufferPort> MakeVoiceBuffer(CVoiceBuffer& buffer) override;
    void InstallPorts(CNovelSystem& system) override;

private:
    CVirtualInputPort m_input;
    CDefoSnapImagePort m_snapImage;
};
