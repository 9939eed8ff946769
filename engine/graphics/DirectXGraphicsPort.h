#pragma once
// The application shell's view of the device: its display-mode change and windowed flag.

#include "engine/app/DirectXGraphicsPort.h"

class CDirectXGraphicsPort : public IDirectXGraphicsPort {
public:
    HRESULT ChangeDisplayMode(int width, int height, BOOL windowed) override;
    BOOL IsWindowed() override;
};
