#pragma once

#include "platform/win32/WinTypes.h"

// What the idle step needs of the graphics device: the display-mode change and whether the
// device is windowed. An application without one is windowed and cannot change mode.
class IDirectXGraphicsPort {
public:
    virtual ~IDirectXGraphicsPort() = default;
    virtual HRESULT ChangeDisplayMode(int width, int height, BOOL windowed) = 0;
    virtual BOOL IsWindowed() = 0;
};
