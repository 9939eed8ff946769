#pragma once
// The device module over the recording fake, with the log in a temporary folder and a window
// to put the device on.

#include "engine/core/QZCallbackManager.h"
#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/file/AppFolder.h"
#include "engine/graphics/AdapterInfo.h"
#include "engine/graphics/DeviceCallbacks.h"
#include "engine/graphics/DirectXGraphics.h"
#include "engine/graphics/QZDefoTexture.h"
#include "platform/d3d9/Backend.h"
#include "platform/d3d9/fake/FakeD3D9.h"
#include "tests/support/D3D9Support.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace qztest {

// Level 0 of a managed A8R8G8B8 texture, its words row by row, and its width; none when the
// handle names no texture or the level does not lock.
inline std::vector<std::uint32_t> TextureWords(Handle<_tagQZTexture> handle, UINT* width) {
    std::vector<std::uint32_t> out;
    CQZDefoTexture* texture = g_TextureManager.Get(handle);
    if (texture == nullptr) {
        return out;
    }
    const D3DSURFACE_DESC& desc = texture->GetDesc();
    *width = desc.Width;
    D3DLOCKED_RECT locked{};
    if (FAILED(texture->GetTexture()->LockRect(0, &locked, nullptr, 0))) {
        return out;
    }
    for (UINT y = 0; y < desc.Height; ++y) {
        for (UINT x = 0; x < desc.Width; ++x) {
            std::uint32_t v = 0;
            std::memcpy(&v, static_cast<BYTE*>(locked.pBits) + y * locked.Pitch + x * 4, 4);
            out.push_back(v);
        }
    }
    texture->GetTexture()->UnlockRect(0);
    return out;
}

class GraphicsTest : public testing::Test {
protected:
    void SetUp() override {
        SetApplicationFolder(m_dir.Path());
        CQZSingleton<CQZLogManager>::GetInstance()->Open("log.txt");
        script = &qzd3d9::fake::Install();
        g_CallbackManager.ClearAll();
    }
    void TearDown() override {
        ReleaseDirectXGraphics();
        ClearDeviceCallbacks();
        g_AdapterInfo.Clear();
        g_CallbackManager.ClearAll();
        g_DXPPManager = CQZDXPPManager();
        g_Windowed = 1;
        g_DeviceState = kDeviceReady;
        qzd3d9::fake::Uninstall();
        qzd3d9::ResetSwitches();
        CQZSingleton<CQZLogManager>::Release();
        SetApplicationFolder("");
    }
    std::string LogText() const { return ReadFile(m_dir / "log.txt"); }
    void ClearLog() { CQZSingleton<CQZLogManager>::GetInstance()->Open("log.txt"); }
    // Direct3D, the enumeration and the device at 800x600, windowed and full screen alike.
    void StartDevice(UINT fullWidth = 1024, UINT fullHeight = 768) {
        ASSERT_EQ(InitDirectXGraphics(), S_OK);
        ASSERT_EQ(CreateDirectXGraphicsDevice(window.Hwnd(), 800, 600, fullWidth, fullHeight,
                                              D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8),
                  S_OK);
        qzd3d9::fake::TakeCalls();
        ClearLog();
    }

    TempDir m_dir;
    TestWindow window{800, 600};
    qzd3d9::fake::Script* script = nullptr;
};

} // namespace qztest
