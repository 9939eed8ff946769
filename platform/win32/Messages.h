#pragma once
// The message queue. Posted messages travel as SDL user events, so posting is thread-safe and
// wakes a waiting loop; SDL's own events are translated into window messages as they are taken.

#include "platform/win32/WinTypes.h"

#include <functional>

BOOL PeekMessageA(MSG* msg, HWND hwnd, UINT filterMin, UINT filterMax, UINT removeMsg);
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessageA(const MSG* msg);
BOOL PostMessageA(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
BOOL WaitMessage();

namespace qzplatform {

// WaitMessage with a time-out in milliseconds; true when something arrived.
bool WaitMessageTimeout(DWORD milliseconds);
// Test seam: sees every message PeekMessageA hands out. Returns the previous hook.
using PeekHook = std::function<void(const MSG&)>;
PeekHook SetPeekHook(PeekHook hook);

} // namespace qzplatform
