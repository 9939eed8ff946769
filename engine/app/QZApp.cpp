/*
 * Runs one application from the named mutex to the quit message. Run pumps messages and calls Idle
 * only when the queue is empty; Idle draws a frame while the window is active. Closing goes from
 * WM_CLOSE through DestroyWindow to WM_DESTROY, whose quit message ends the loop.
 */
#include "engine/app/QZApp.h"

#include "engine/app/QZWindow.h"
#include "engine/core/QZCallbackManager.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Mutex.h"
#include "platform/win32/Time.h"
#include "platform/win32/Window.h"

CQZApp* g_pQZApp = nullptr;

CQZApp::CQZApp() {
    g_pQZApp = this;
}

CQZApp::~CQZApp() {
    // A later application may have taken the pointer over; leave that one in place.
    if (g_pQZApp == this) {
        g_pQZApp = nullptr;
    }
    delete m_pWindow;
    m_pWindow = nullptr;
    if (m_hMutex != nullptr) {
        CloseHandle(m_hMutex);
        m_hMutex = nullptr;
    }
}

void CQZApp::SetStartupInfo(HINSTANCE instance, const std::string& title,
                            const std::string& mutexName) {
    m_hInstance = instance;
    m_title = title;
    m_mutexName = mutexName;
}

int CQZApp::OnMessage(HWND hwnd, UINT message, WPARAM, LPARAM) {
    switch (message) {
    case WM_DESTROY:
        RunShutdownCallbacks();
        PostQuitMessage(0);
        return 0;
    case WM_CLOSE:
        if (CanClose() != 0) {
            // Cleared first, because DestroyWindow delivers WM_DESTROY before it returns, and no
            // frame may run after that.
            m_running = 0;
            DestroyWindow(hwnd);
        }
        return 1;
    default:
        return 0;
    }
}

void CQZApp::AttachWindow(CQZWindow* window) {
    if (m_pWindow != nullptr && m_pWindow != window) {
        delete m_pWindow;
    }
    m_pWindow = window;
    if (m_pWindow != nullptr) {
        m_pWindow->AddReceiver(this);
    }
}

void CQZApp::RequestClose() {
    HWND hwnd = m_pWindow != nullptr ? m_pWindow->GetHWND() : nullptr;
    if (hwnd != nullptr) {
        // Posted rather than acted on here, so CanClose is still asked.
        PostMessageA(hwnd, WM_CLOSE, 0, 0);
        return;
    }
    // No window to close: end the loop directly, or it would wait for a close that never comes.
    m_running = 0;
    PostQuitMessage(0);
}

int CQZApp::Init() {
    // A 1 ms timer resolution makes short sleeps accurate; Exit must end it with the same value.
    timeBeginPeriod(1);
    m_running = 1;
    return 1;
}

void CQZApp::Exit() {
    timeEndPeriod(1);
    ReleaseInstanceMutex();
}

void CQZApp::ReleaseInstanceMutex() {
    if (m_hMutex != nullptr) {
        ReleaseMutex(m_hMutex);
        m_hMutex = nullptr;
    }
}

void CQZApp::RunShutdownCallbacks() {
    g_CallbackManager.CallShutdownList();
}

void CQZApp::Run() {
    m_hMutex = CreateMutexA(nullptr, TRUE, m_mutexName.c_str());
    // Read straight after CreateMutexA, before another call can change the last error.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        // The handle holds nothing; drop it so the second copy leaves no trace.
        CloseHandle(m_hMutex);
        m_hMutex = nullptr;
        return;
    }
    Init();
    m_msg = MSG{};
    for (;;) {
        if (PeekMessageA(&m_msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m_msg);
            DispatchMessageA(&m_msg);
            if (m_msg.message == WM_QUIT) {
                break;
            }
        } else if (m_running == 1) {
            Idle();
        } else {
            // Closing: nothing to run until the quit arrives.
            WaitMessage();
        }
    }
    Exit();
}

void CQZApp::Idle() {
    if (m_pWindow != nullptr && m_pWindow->IsActive()) {
        Frame();
    } else {
        // Sleeps until a message arrives, so an inactive window uses no processor time.
        WaitMessage();
    }
}

void CQZApp::RequestDisplayModeChange(int, int, int) {}

int CQZApp::CanClose() {
    return 1;
}
