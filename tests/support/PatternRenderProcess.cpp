/*
 * Draws a fixed picture of coloured rectangles whose pixels reveal whether depth testing, blending
 * and screen coordinates work. Initialize prepares a small black texture, and Render sets up the
 * states it depends on, draws back to front, and then deliberately leaves texture stages
 * modulating with that black texture bound on stage 1. Whatever draws next must set its own stages
 * or come out black. The device is the shared global one, and both methods rely on the global
 * texture manager or element manager.
 */
#include "tests/support/PatternRenderProcess.h"

#include "engine/graphics/DirectXGraphics.h"
#include "engine/graphics/QZDefoTexture.h"
#include "engine/graphics/StateList.h"
#include "engine/render/RenderElementManager.h"
#include "platform/d3d9/D3DX.h"
#include "tests/support/D3D9Support.h"

#include <algorithm>

namespace qztest {

namespace {

// The member order and the 16-byte size must match the D3DFVF_XYZ | D3DFVF_DIFFUSE format and the
// stride given to the draw call.
struct ColourVertex {
    float x, y, z;
    DWORD colour;
};

// Right and bottom exclusive.
void Rect(float left, float top, float right, float bottom, float z, DWORD colour) {
    // Edges on pixel centres cover what the top-left rule covers: left..right-1.
    const float l = left - 0.5f;
    // All four edges shift alike, so the size is kept: 100 to 200 becomes 99.5 to 199.5 and covers
    // 100 to 199.
    const float t = top - 0.5f;
    const float r = right - 0.5f;
    const float b = bottom - 0.5f;
    const ColourVertex vertices[4] = {
        {l, t, z, colour}, {r, t, z, colour}, {l, b, z, colour}, {r, b, z, colour}};
    static const std::uint16_t kIndices[6] = {0, 1, 2, 2, 1, 3};
    g_pD3DDevice->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    g_pD3DDevice->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 0, 4, 2, kIndices, D3DFMT_INDEX16,
                                         vertices, sizeof(ColourVertex));
}

constexpr QZStateListEntry kBase[] = {{D3DRS_LIGHTING, FALSE},
                                      {D3DRS_CULLMODE, D3DCULL_NONE},
                                      {D3DRS_ALPHATESTENABLE, FALSE},
                                      {D3DRS_ALPHABLENDENABLE, FALSE},
                                      {D3DRS_ZENABLE, TRUE},
                                      {D3DRS_ZWRITEENABLE, TRUE},
                                      {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
                                      {kStateListEnd, 0}};
// Colour and alpha both come from the vertex alone, so no texture affects the rectangles.
constexpr QZStateListEntry kVertexColour[] = {{D3DTSS_COLOROP, D3DTOP_SELECTARG1},
                                              {D3DTSS_COLORARG1, D3DTA_DIFFUSE},
                                              {D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
                                              {D3DTSS_ALPHAARG1, D3DTA_DIFFUSE},
                                              {kStateListEnd, 0}};
constexpr QZStateListEntry kStageOff[] = {{D3DTSS_COLOROP, D3DTOP_DISABLE},
                                          {D3DTSS_ALPHAOP, D3DTOP_DISABLE},
                                          {kStateListEnd, 0}};
// What a game's render process sets on every stage.
constexpr QZStateListEntry kModulate[] = {{D3DTSS_COLORARG1, D3DTA_TEXTURE},
                                          {D3DTSS_COLORARG2, D3DTA_CURRENT},
                                          {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
                                          {D3DTSS_ALPHAARG2, D3DTA_CURRENT},
                                          {D3DTSS_COLOROP, D3DTOP_MODULATE},
                                          {D3DTSS_ALPHAOP, D3DTOP_MODULATE},
                                          {kStateListEnd, 0}};

} // namespace

PatternRenderProcess::~PatternRenderProcess() {
    g_TextureManager.Remove(&m_leftOnStage1);
}

void PatternRenderProcess::Initialize() {
    // Removing the earlier entry first lets Initialize run again without keeping the previous
    // texture registered.
    g_TextureManager.Remove(&m_leftOnStage1);
    if (CreateTexture(&m_leftOnStage1, D3DFMT_X8R8G8B8, 8, 8, 0) == 0) {
        return;
    }
    IDirect3DTexture9* texture = g_TextureManager.Get(m_leftOnStage1)->GetTexture();
    D3DLOCKED_RECT locked{};
    if (SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0))) {
        for (int row = 0; row < 8; ++row) {
            // Pitch is in bytes and may exceed the 32 bytes of eight texels, so rows are stepped
            // through a char pointer.
            auto* texels = reinterpret_cast<std::uint32_t*>(static_cast<char*>(locked.pBits) +
                                                            row * locked.Pitch);
            std::fill(texels, texels + 8, 0xFF000000u);
        }
        texture->UnlockRect(0);
    }
}

void PatternRenderProcess::Render() {
    if (g_pD3DDevice == nullptr) {
        return;
    }
    SetScreenCamera(g_pD3DDevice);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    g_pD3DDevice->SetTransform(D3DTS_WORLD, &identity);
    g_pD3DDevice->SetVertexShader(nullptr);
    g_pD3DDevice->SetPixelShader(nullptr);
    // Every state is set afresh because the previous frame ended with depth writes off and all
    // four stages modulating.
    ApplyRenderStateList(kBase);
    ApplyTextureStageStateList(0, kVertexColour);
    ApplyTextureStageStateList(1, kStageOff);
    auto* elements = RenderSystem::CRenderElementManager::GetInstancePtr();
    if (elements != nullptr) {
        // The last frame left the black texture on stage 1, so the bindings are cleared before
        // drawing.
        elements->ClearTexture(0);
        elements->ClearTexture(1);
    }

    // The grey fills the screen at depth 300, and the red at 200 is nearer, so it passes the
    // less-or-equal test.
    Rect(0, 0, 800, 600, 300, 0xFF000000u | kPatternGrey);
    Rect(100, 100, 200, 200, 200, 0xFF000000u | kPatternRed);
    g_pD3DDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    g_pD3DDevice->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    g_pD3DDevice->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    g_pD3DDevice->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    // Alpha 0x80 is 128 / 255, so the square comes out about halfway between white and grey. With
    // depth writes off, the buffer keeps the grey's depth here.
    Rect(500, 100, 600, 200, 200, 0x80000000u | kPatternWhite);
    // Only blending is switched back; depth writes stay off for the corner square and after Render
    // returns.
    g_pD3DDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    // Passes only where the depth buffer reaches: nearer than the grey's 300.
    Rect(792, 592, 800, 600, 10, 0xFF000000u | kPatternWhite);

    for (DWORD stage = 0; stage < 4; ++stage) {
        ApplyTextureStageStateList(stage, kModulate);
    }
    // This goes through the element manager, the same route as the clearing above, rather than
    // straight to the device.
    if (elements != nullptr) {
        elements->SetTexture(1, m_leftOnStage1);
    }
    // Counted before the callback, so afterRender sees a total that includes this frame; a call
    // without a device is not counted.
    ++drawn;
    if (afterRender) {
        afterRender();
    }
}

} // namespace qztest
