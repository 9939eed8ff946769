#pragma once
// The process-level life of the program: the single-instance check, the main window, the
// message loop whose idle step drives the frames, and the close path.

#include "engine/app/WindowsMessageReceiver.h"

#include <string>

class CQZWindow;

class CQZApp : public CWindowsMessageReceiver {
public:
    CQZApp();
    CQZApp(const CQZApp&) = delete;
    CQZApp& operator=(const CQZApp&) = delete;
    ~CQZApp() override;

    int OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) override;
    // Deletes a window already attached; the application becomes the new window's first
    // receiver.
    virtual void AttachWindow(CQZWindow* window);
    virtual void RequestClose();
    virtual int Init();
    virtual void Exit();
    virtual void RunShutdownCallbacks();
    virtual void Run();
    virtual void Idle();
    virtual void Frame() = 0;
    virtual void RequestDisplayModeChange(int fullScreen, int width, int height);
    virtual int CanClose();

    void SetStartupInfo(HINSTANCE instance, const std::string& title, const std::string& mutexName);
    HINSTANCE GetInstanceHandle() const { return m_hInstance; }
    const std::string& GetTitle() const { return m_title; }
    const std::string& GetMutexName() const { return m_mutexName; }
    CQZWindow* GetWindow() const { return m_pWindow; }
    int GetRunning() const { return m_running; }
    void SetRunning(int running) { m_running = running; }
    bool HoldsMutex() const { return m_hMutex != nullptr; }

protected:
    void ReleaseInstanceMutex();

    HINSTANCE m_hInstance = nullptr;
    std::string m_title;
    std::string m_mutexName;
    HANDLE m_hMutex = nullptr;
    int m_running = 0;
    CQZWindow* m_pWindow = nullptr;
    MSG m_msg{};
};

// The one application; null when none lives.
extern CQZApp* g_pQZApp;
