#pragma once
// The novel scene's render process and settings script as the program has them.

#include "game/scene/ScenePorts.h"

class ISnapCapturePort;

// The rendering manager's process: a new CRenderProcessSceneNovel at each novel scene entry.
class CDefoNovelRenderProcessPort : public INovelRenderProcessPort {
public:
    // The thumbnail's capture; null takes none.
    explicit CDefoNovelRenderProcessPort(ISnapCapturePort* snap = nullptr) : m_pSnap(snap) {}

    void Install() override;
    void Remove() override;
    // Nothing while no novel process is live.
    void SetMovieObject(RenderObjectHandle object) override;

private:
    ISnapCapturePort* m_pSnap;
};

// A CASNovelSetting runs the script and is released at once: what the script makes lives on
// in the novel system's members and the message log.
class CDefoNovelSettingPort : public INovelSettingPort {
public:
    void Run(std::string_view script) override;
};
