#pragma once
// The shell with a graphics device: display-mode changes are deferred to the idle step, and a
// full-screen game stops running frames while it is in the background.

#include "engine/app/QZApp.h"

class IDirectXGraphicsPort;

class CQZDirectXApp : public CQZApp {
public:
    // Pause between two tries of a failing display-mode change.
    static constexpr DWORD kModeRetryMs = 100;
    // Failed tries in a row after which a switch to full screen is given up.
    static constexpr int kModeFullScreenTries = 3;

    int Init() override;
    void Idle() override;
    // Only records the wish; the last request before the next idle step wins.
    void RequestDisplayModeChange(int fullScreen, int width, int height) override;
    virtual int InitDirectX() = 0;

    void SetGraphicsPort(IDirectXGraphicsPort* port) { m_pGraphicsPort = port; }
    IDirectXGraphicsPort* GetGraphicsPort() const { return m_pGraphicsPort; }
    bool IsModeChangePending() const { return m_modeChangePending != 0; }

protected:
    // Runs after a switch to full screen was given up; the request has been replaced or dropped.
    virtual void OnDisplayModeFallback() {}

    int m_modeChangePending = 0;
    int m_requestedFullScreen = 0;
    int m_requestedWidth = -1;
    int m_requestedHeight = -1;

private:
    bool IsWindowed() const;
    void TryDisplayModeChange();

    IDirectXGraphicsPort* m_pGraphicsPort = nullptr;
    bool m_modeChangeFailed = false;
    DWORD m_lastModeTry = 0;
    int m_failedTries = 0;
};
