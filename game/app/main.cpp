// The program's entry point for now: an empty 800x600 window at 60 frames a second.

#include "engine/app/FPSTimer.h"
#include "engine/app/QZDirectXApp.h"
#include "engine/app/QZWindow.h"
#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/file/AppFolder.h"
#include "platform/win32/Time.h"

namespace {

constexpr char kTitle[] = "QZ Novel";
constexpr char kMutexName[] = "Trial_Zelvo000";

class CMinimalApp : public CQZDirectXApp {
public:
    bool Failed() const { return m_failed; }

    int Init() override {
        CQZLogManager* log = CQZSingleton<CQZLogManager>::GetInstance();
        log->Open("log.txt");
        auto* window = new CQZWindow();
        AttachWindow(window);
        if (!window->Create(m_hInstance, m_title.c_str(), 800, 600)) {
            log->Write("Failed to create the main window\n");
            m_failed = true;
            RequestClose();
            return 0;
        }
        timeBeginPeriod(1);
        m_running = 1;
        m_modeChangePending = 0;
        return 1;
    }

    void Exit() override {
        if (!m_failed) {
            timeEndPeriod(1);
        }
        ReleaseInstanceMutex();
    }

    void Frame() override { m_timer.WaitNextFrame(); }
    int InitDirectX() override { return 1; }

private:
    CFPSTimer m_timer;
    bool m_failed = false;
};

} // namespace

int main() {
    SetCurrentDirectoryToExeDir();
    CMinimalApp app;
    app.SetStartupInfo(nullptr, kTitle, kMutexName);
    app.SetRunning(0);
    app.Run();
    return app.Failed() ? 1 : 0;
}
