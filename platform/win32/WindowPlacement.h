#pragma once
// Placing and sizing a window, over SDL. No frame or menu is drawn around a client area here,
// so a window's outer rectangle is its client rectangle and AdjustWindowRect adds nothing.

#include "platform/win32/WinTypes.h"

#include <string>
#include <vector>

constexpr UINT SWP_NOSIZE = 0x0001;
constexpr UINT SWP_NOMOVE = 0x0002;
constexpr UINT SWP_SHOWWINDOW = 0x0040;
#define HWND_NOTOPMOST (reinterpret_cast<HWND>(static_cast<std::intptr_t>(-2)))

BOOL GetWindowRect(HWND hwnd, RECT* rect);
HMENU GetMenu(HWND hwnd);
BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu);
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);

namespace qzplatform {

// Test switch: the calls above, and style changes through SetWindowLongA, are recorded as
// lines ("SetWindowPos(10,20,800,600,0x40)") while they still take effect. Null stops it.
void RecordWindowCalls(std::vector<std::string>* lines);
void RecordWindowCall(const std::string& line);

} // namespace qzplatform
