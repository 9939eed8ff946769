#pragma once
// COM start-up per thread. Nothing here is COM: the layers that would start it on Windows
// (input, sound, movies) keep the calls and their pairing.

#include "platform/win32/WinTypes.h"

// S_OK for the thread's first start-up, S_FALSE when it was started already.
HRESULT CoInitialize(void* reserved);
// Undoes one successful CoInitialize of the thread; extra calls do nothing.
void CoUninitialize();

namespace qzplatform {

// CoInitialize calls of this thread not yet undone.
int ComDepth();

} // namespace qzplatform
