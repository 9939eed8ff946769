#pragma once
// Message boxes. All go through one replaceable sink: a real SDL box in a player's session, a
// line on stderr (and in the log) when no one can answer it.

#include "platform/win32/WinTypes.h"

#include <functional>

constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_ICONWARNING = 0x00000030;
constexpr int IDOK = 1;

// Text and caption are code page 932.
int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);

namespace qzplatform {

using MessageBoxSink =
    std::function<int(HWND owner, const char* text, const char* caption, UINT type)>;
// An empty sink restores the default one. Returns the previous sink.
MessageBoxSink SetMessageBoxSink(MessageBoxSink sink);
// The default sink: a real box when someone can answer it, else a line.
int DefaultMessageBox(HWND owner, const char* text, const char* caption, UINT type);
// True when no one can answer a box: CI, QZ_MESSAGEBOX=log, or a headless video driver.
bool MessageBoxIsHeadless();

// Where a written-out message box also goes, in code page 932 (the engine's log, once open).
using MessageLineHook = void (*)(const char* cp932Line);
void SetMessageLineHook(MessageLineHook hook);

} // namespace qzplatform
