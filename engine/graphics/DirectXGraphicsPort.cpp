/*
 * Passes display-mode changes to the global function, reducing the flag to 1 or 0, and reports
 * g_Windowed.
 */
#include "engine/graphics/DirectXGraphicsPort.h"

#include "engine/graphics/DirectXGraphics.h"

HRESULT CDirectXGraphicsPort::ChangeDisplayMode(int width, int height, BOOL windowed) {
    return ::ChangeDisplayMode(width, height, windowed != 0 ? 1 : 0);
}

BOOL CDirectXGraphicsPort::IsWindowed() {
    return g_Windowed != 0 ? TRUE : FALSE;
}
