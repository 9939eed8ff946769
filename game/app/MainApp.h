#pragma once
// The game on top of the shell: the order of start-up, of one frame and of the exit.

#include "engine/app/FPSTimer.h"
#include "engine/app/QZDirectXApp.h"
#include "engine/graphics/DirectXGraphicsPort.h"
#include "game/app/AppKeyEvent.h"
#include "game/app/GameMain.h"
#include "game/scene/SceneManager.h"

// The window-class name and the first caption; the scenario may set another caption.
constexpr char kGameTitle[] = "QZ Novel";
// A second copy started while one holds it ends at once.
constexpr char kInstanceMutexName[] = "Trial_Zelvo000";

class CMainApp : public CQZDirectXApp {
public:
    // The scene flow starts its scenes through the factory; without one it starts none.
    explicit CMainApp(ISceneFactoryPort* sceneFactory = nullptr);
    ~CMainApp() override = default;

    int Init() override;
    void Exit() override;
    void Frame() override;
    // 1 on success, 0 on failure.
    int InitDirectX() override;

    // The start-up fields the shell needs before Run.
    void SetupAppStartupInfo(HINSTANCE instance);
    // True when start-up stopped: no window, or the DirectX start-up failed. The program then
    // ends with a failure status.
    bool StartupFailed() const { return m_startupFailed; }

    CSceneManager& GetSceneManager() { return m_sceneManager; }
    // Run in every frame after the rendering manager's frame start; null for none.
    void SetFrameHook(IFrameHookPort* hook) { m_pFrameHook = hook; }

protected:
    // The game is back in its window; the full-screen flag follows without a new request.
    void OnDisplayModeFallback() override;

private:
    CDirectXGraphicsPort m_graphicsPort;
    IFrameHookPort* m_pFrameHook = nullptr;
    bool m_startupFailed = false;
    // Exit restores the timer resolution only when Init raised it.
    bool m_timerPeriodRaised = false;

protected:
    // Members go in reverse order: the scene manager, declared last, is destroyed first, and
    // every scene left on its stack exits then.
    CAppKeyEvent m_keyEvent;
    CFPSTimer m_fpsTimer;
    CSceneManager m_sceneManager;
};

// A frame is drawn unless the frame timer ran late and nothing forces this frame's drawing.
constexpr bool ShouldDrawFrame(int forceDraw, bool skipFrame) {
    return forceDraw != 0 || !skipFrame;
}
