#include "engine/app/QZDirectXApp.h"

#include "engine/app/DirectXGraphicsPort.h"
#include "engine/app/QZWindow.h"
#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "platform/win32/Messages.h"
#include "platform/win32/Time.h"

int CQZDirectXApp::Init() {
    int result = CQZApp::Init();
    m_modeChangePending = 0;
    return result;
}

void CQZDirectXApp::RequestDisplayModeChange(int fullScreen, int width, int height) {
    m_requestedFullScreen = fullScreen;
    m_requestedWidth = width;
    m_requestedHeight = height;
    m_modeChangePending = 1;
    // A new wish starts its tries afresh.
    m_modeChangeFailed = false;
    m_failedTries = 0;
}

bool CQZDirectXApp::IsWindowed() const {
    return m_pGraphicsPort == nullptr || m_pGraphicsPort->IsWindowed() != 0;
}

void CQZDirectXApp::Idle() {
    if (m_modeChangePending != 0) {
        if (m_modeChangeFailed) {
            // A failing change is retried, but not in a tight loop: wait for messages (so the
            // window still closes) until the pause is over.
            DWORD waited = timeGetTime() - m_lastModeTry;
            if (waited < kModeRetryMs) {
                qzplatform::WaitMessageTimeout(kModeRetryMs - waited);
                return;
            }
        }
        TryDisplayModeChange();
        return;
    }
    bool active = m_pWindow != nullptr && m_pWindow->IsActive();
    if (active || IsWindowed()) {
        Frame();
    } else {
        WaitMessage();
    }
}

void CQZDirectXApp::TryDisplayModeChange() {
    BOOL windowed = m_requestedFullScreen == 0 ? TRUE : FALSE;
    HRESULT hr =
        m_pGraphicsPort != nullptr
            ? m_pGraphicsPort->ChangeDisplayMode(m_requestedWidth, m_requestedHeight, windowed)
            : E_FAIL;
    if (SUCCEEDED(hr)) {
        m_modeChangePending = 0;
        m_modeChangeFailed = false;
        m_failedTries = 0;
        return;
    }
    m_modeChangeFailed = true;
    m_lastModeTry = timeGetTime();
    if (windowed) {
        // Back to windowed is the way out of every failure, so it is never given up.
        return;
    }
    if (++m_failedTries < kModeFullScreenTries) {
        return;
    }
    if (CQZLogManager* log = CQZSingleton<CQZLogManager>::GetInstance()) {
        log->Write("The switch to full screen failed %d times; staying in a window\n",
                   m_failedTries);
    }
    if (IsWindowed()) {
        m_modeChangePending = 0;
        m_modeChangeFailed = false;
    } else {
        m_requestedFullScreen = 0;
        m_requestedWidth = -1;
        m_requestedHeight = -1;
    }
    m_failedTries = 0;
    OnDisplayModeFallback();
}
