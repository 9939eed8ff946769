/*
 * Connects the novel scene to the rendering manager and to the settings script. Each call looks
 * its target up afresh, and one that is not there turns the call into a no-op.
 */
#include "program/NovelScenePorts.h"

#include "engine/core/QZSingleton.h"
#include "engine/render/RenderingManager.h"
#include "presentation/renderer/RenderProcess.h"
#include "presentation/script/NovelSetting.h"

#include <string>

void CDefoNovelRenderProcessPort::Install() {
    auto* rendering = CQZSingleton<RenderSystem::CRenderingManager>::GetInstance();
    if (rendering == nullptr) {
        return;
    }
    // The previous process is deleted before the next is constructed, so the two do not overlap.
    rendering->DeleteRenderProcess();
    auto* process = new CRenderProcessSceneNovel(m_pSnap);
    process->Initialize();
    rendering->SetRenderProcess(process);
}

void CDefoNovelRenderProcessPort::Remove() {
    if (auto* rendering = CQZSingleton<RenderSystem::CRenderingManager>::PeekInstance()) {
        rendering->DeleteRenderProcess();
    }
}

void CDefoNovelRenderProcessPort::SetMovieObject(RenderObjectHandle object) {
    if (CRenderProcessSceneNovel* process = CRenderProcessSceneNovel::GetInstancePtr()) {
        process->SetMovieObject(object);
    }
}

void CDefoNovelSettingPort::Run(std::string_view script) {
    CASNovelSetting setting;
    // A string_view need not end in a null character; the temporary copy supplies one and lives
    // until Run returns.
    setting.Run(std::string(script).c_str());
    setting.Release();
}
