#include "engine/render/QZResolutionAdjuster.h"

#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/graphics/DirectXGraphics.h"
#include "engine/graphics/QZAppDeviceInfo.h"
#include "engine/graphics/QZDefoTexture.h"
#include "engine/graphics/StateList.h"
#include "engine/render/RenderElementManager.h"

#include <algorithm>
#include <cstdint>

namespace {

constexpr QZStateListEntry kBlitRenderStates[] = {
    {D3DRS_LIGHTING, FALSE},
    {D3DRS_SPECULARENABLE, FALSE},
    {D3DRS_COLORVERTEX, TRUE},
    {D3DRS_NORMALIZENORMALS, TRUE},
    {D3DRS_DITHERENABLE, TRUE},
    {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
    {D3DRS_ALPHABLENDENABLE, TRUE},
    {D3DRS_ALPHATESTENABLE, TRUE},
    {D3DRS_ALPHAREF, 0},
    {D3DRS_ALPHAFUNC, D3DCMP_GREATER},
    {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
    {D3DRS_ZWRITEENABLE, FALSE},
    {D3DRS_ZENABLE, FALSE},
    {D3DRS_CULLMODE, D3DCULL_NONE},
    {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
    {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
    {kStateListEnd, 0},
};

constexpr QZStateListEntry kBlitStageStates[] = {
    {D3DTSS_COLORARG1, D3DTA_TEXTURE}, {D3DTSS_COLORARG2, D3DTA_CURRENT},
    {D3DTSS_ALPHAARG1, D3DTA_TEXTURE}, {D3DTSS_ALPHAARG2, D3DTA_CURRENT},
    {D3DTSS_COLOROP, D3DTOP_SELECTARG1}, {D3DTSS_ALPHAOP, D3DTOP_SELECTARG1},
    {kStateListEnd, 0},
};

constexpr QZStateListEntry kBlitSamplerStates[] = {
    {D3DSAMP_MINFILTER, D3DTEXF_LINEAR},
    {D3DSAMP_MAGFILTER, D3DTEXF_LINEAR},
    {D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP},
    {D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP},
    {kStateListEnd, 0},
};

struct QuadVertex {
    float x, y, z;
    float u, v;
};

constexpr std::uint16_t kQuadIndices[6] = {0, 1, 2, 2, 1, 3};

} // namespace

QZResolutionAdjuster::QZResolutionAdjuster() {
    D3DXMatrixIdentity(&m_projection);
    D3DXMatrixIdentity(&m_world);
    D3DXMatrixIdentity(&m_view);
}

QZResolutionAdjuster::~QZResolutionAdjuster() {
    QZResolutionAdjuster::Release();
}

void QZResolutionAdjuster::Release() {
    m_stack.Clear();
    m_redirected = false;
    g_TextureManager.Remove(&m_texture);
    g_MeshManager.Remove(&m_mesh);
}

void QZResolutionAdjuster::DrawUnscaled(const char* reason) {
    g_TextureManager.Remove(&m_texture);
    m_scale = 1.0f;
    m_offsetX = 0.0f;
    m_offsetY = 0.0f;
    m_needsScaling = false;
    CQZSingleton<CQZLogManager>::GetInstance()->Write(
        "Screen adjuster: %s; full screen is drawn unscaled\n", reason);
}

void QZResolutionAdjuster::Initialize(UINT fullWidth, UINT fullHeight) {
    m_stack.Clear();
    m_redirected = false;
    D3DXVECTOR3 eye(0.0f, 0.0f, -10.0f);
    D3DXVECTOR3 at(0.0f, 0.0f, 0.0f);
    D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXMatrixLookAtLH(&m_view, &eye, &at, &up);
    D3DXMATRIX scaling;
    D3DXMATRIX translation;
    D3DXMatrixScaling(&scaling, 1.0f, 1.0f, 1.0f);
    D3DXMatrixTranslation(&translation, 0.0f, 0.0f, 0.0f);
    D3DXMatrixMultiply(&m_world, &scaling, &translation);

    g_TextureManager.Remove(&m_texture);
    CQZAppDeviceInfo* formats = CQZSingleton<CQZAppDeviceInfo>::GetInstance();
    const D3DFORMAT format =
        formats != nullptr ? formats->m_alphaRenderTarget.m_format : D3DFMT_UNKNOWN;
    CQZDefoTexture* texture = nullptr;
    if (CreateTexture(&m_texture, format, kVirtualWidth, kVirtualHeight, 1) != 0) {
        texture = g_TextureManager.Get(m_texture);
    }
    if (texture == nullptr) {
        DrawUnscaled("no virtual-screen texture");
        return;
    }
    UINT width = 0;
    UINT height = 0;
    texture->GetSize(&width, &height);
    const float tw = static_cast<float>(width);
    const float th = static_cast<float>(height);
    const float fw = static_cast<float>(fullWidth);
    const float fh = static_cast<float>(fullHeight);
    const float rx = fw / tw;
    const float ry = fh / th;
    // Below the virtual size in either direction the larger ratio is taken, so the picture
    // overhangs the back buffer in the other.
    m_scale = rx >= 1.0f && ry >= 1.0f ? std::min(rx, ry) : std::max(rx, ry);
    const float sw = tw * m_scale;
    const float sh = th * m_scale;
    m_offsetX = (fw - sw) * 0.5f;
    m_offsetY = (fh - sh) * 0.5f;
    m_needsScaling = fw != sw || fh != sh || m_scale != 1.0f;
    // The device may have made a larger texture than asked for.
    const D3DSURFACE_DESC& desc = texture->GetDesc();
    const float umax = desc.Width != 0 ? tw / static_cast<float>(desc.Width) : 1.0f;
    const float vmax = desc.Height != 0 ? th / static_cast<float>(desc.Height) : 1.0f;
    if (!FillQuad(sw, sh, umax, vmax)) {
        DrawUnscaled("no quad for the virtual screen");
    }
}

bool QZResolutionAdjuster::FillQuad(float width, float height, float umax, float vmax) {
    CQZMesh* quad = g_MeshManager.Get(m_mesh);
    ID3DXMesh* mesh = quad != nullptr ? quad->GetMesh() : nullptr;
    if (mesh == nullptr || mesh->GetNumVertices() != 4 || mesh->GetNumFaces() != 2 ||
        mesh->GetFVF() != (D3DFVF_XYZ | D3DFVF_TEX1) ||
        (mesh->GetOptions() & D3DXMESH_32BIT) != 0) {
        return false;
    }
    // Centred on the origin; the half-pixel shift puts texel centres on pixel centres. It is
    // half a pixel left and up on the screen, and this projection's y points up, so up is +0.5:
    // with -0.5 every row landed one pixel low, the top row black and the bottom one cut off.
    const float l = -width * 0.5f - 0.5f;
    const float r = width * 0.5f - 0.5f;
    const float t = height * 0.5f + 0.5f;
    const float b = -height * 0.5f + 0.5f;
    const QuadVertex vertices[4] = {{l, t, 0.0f, 0.0f, 0.0f},
                                    {r, t, 0.0f, umax, 0.0f},
                                    {l, b, 0.0f, 0.0f, vmax},
                                    {r, b, 0.0f, umax, vmax}};
    void* data = nullptr;
    if (FAILED(mesh->LockVertexBuffer(0, &data)) || data == nullptr) {
        return false;
    }
    std::copy(vertices, vertices + 4, static_cast<QuadVertex*>(data));
    mesh->UnlockVertexBuffer();
    data = nullptr;
    if (FAILED(mesh->LockIndexBuffer(0, &data)) || data == nullptr) {
        return false;
    }
    std::copy(kQuadIndices, kQuadIndices + 6, static_cast<std::uint16_t*>(data));
    mesh->UnlockIndexBuffer();
    return true;
}

void QZResolutionAdjuster::BeginFrame(int windowed) {
    if (m_redirected) {
        // The last frame never ended: its back buffer goes back first.
        m_stack.Pop();
        m_redirected = false;
    }
    if (windowed == 0 && m_needsScaling) {
        m_stack.Push();
        CQZDefoTexture* texture = g_TextureManager.Get(m_texture);
        if (texture != nullptr && SUCCEEDED(texture->SetAsRenderTarget(0))) {
            m_redirected = true;
        } else {
            // Not back from a lost device: this frame is drawn unscaled.
            m_stack.Pop();
        }
    }
    if (g_pD3DDevice != nullptr) {
        g_pD3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    }
}

void QZResolutionAdjuster::EndFrame() {
    if (!m_redirected) {
        return;
    }
    m_redirected = false;
    m_stack.Pop();
    if (g_pD3DDevice == nullptr) {
        return;
    }
    ApplyRenderStateList(kBlitRenderStates);
    ApplyTextureStageStateList(0, kBlitStageStates);
    ApplySamplerStateList(0, kBlitSamplerStates);
    const D3DPRESENT_PARAMETERS* params = CurrentPresentParameters();
    D3DXMatrixOrthoLH(&m_projection, static_cast<float>(params->BackBufferWidth),
                      static_cast<float>(params->BackBufferHeight), 1.0f, 601.0f);
    g_pD3DDevice->SetTransform(D3DTS_PROJECTION, &m_projection);
    g_pD3DDevice->SetTransform(D3DTS_VIEW, &m_view);
    g_pD3DDevice->SetTransform(D3DTS_WORLD, &m_world);
    g_pD3DDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    // Opaque: the virtual screen's alpha is what its translucent layers left, not coverage.
    g_pD3DDevice->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    g_pD3DDevice->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    g_pD3DDevice->SetVertexShader(nullptr);
    g_pD3DDevice->SetPixelShader(nullptr);
    RenderSystem::CRenderElementManager* elements =
        RenderSystem::CRenderElementManager::GetInstancePtr();
    if (elements != nullptr) {
        elements->SetTexture(0, m_texture);
        // A texture the frame left on a later stage would tint the picture.
        for (std::uint32_t stage = 1; stage < 4; ++stage) {
            elements->ClearTexture(stage);
        }
    } else if (CQZDefoTexture* texture = g_TextureManager.Get(m_texture)) {
        g_pD3DDevice->SetTexture(0, texture->GetTexture());
    }
    if (CQZMesh* quad = g_MeshManager.Get(m_mesh)) {
        quad->Bind();
        quad->DrawAll();
    }
    // A bound texture is held by the device: left bound, the virtual screen, a default-pool
    // texture, would outlive a lost device's release and make its Reset fail.
    if (elements != nullptr) {
        elements->ClearTexture(0);
    } else {
        g_pD3DDevice->SetTexture(0, nullptr);
    }
}
