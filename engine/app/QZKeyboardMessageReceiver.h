#pragma once

#include "engine/app/WindowsMessageReceiver.h"

// Hands WM_KEYDOWN to OnKeyDown with the virtual key; every other message passes.
class CQZKeyboardMessageReceiver : public CWindowsMessageReceiver {
public:
    int OnMessage(HWND, UINT message, WPARAM wParam, LPARAM) override {
        if (message == WM_KEYDOWN) {
            return OnKeyDown(static_cast<int>(wParam));
        }
        return 0;
    }
    virtual int OnKeyDown(int virtualKey) = 0;
};
