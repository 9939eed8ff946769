#pragma once

#include "platform/win32/WinTypes.h"

// One link of a window's receiver chain.
class CWindowsMessageReceiver {
public:
    virtual ~CWindowsMessageReceiver() = default;
    // Nonzero consumes the message: later receivers do not see it.
    virtual int OnMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) = 0;
};
