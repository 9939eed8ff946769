/*
 * Keeps three matrices as globals that start as identity. UpdateViewProjection takes a snapshot,
 * so it must run again after the device's view or projection changes.
 */
#include "engine/render/RenderMatrices.h"

#include "engine/graphics/DirectXGraphics.h"

namespace RenderSystem {

namespace {

// D3DXMATRIX's default constructor leaves its elements unset, hence the explicit identity.
D3DXMATRIX Identity() {
    D3DXMATRIX m;
    D3DXMatrixIdentity(&m);
    return m;
}

} // namespace

D3DXMATRIX g_ViewProjection = Identity();
D3DXMATRIX g_CurrentWorld = Identity();
D3DXMATRIX g_BillboardMatrix = Identity();

void UpdateViewProjection() {
    if (g_pD3DDevice == nullptr) {
        return;
    }
    D3DXMATRIX view;
    D3DXMATRIX projection;
    g_pD3DDevice->GetTransform(D3DTS_VIEW, &view);
    g_pD3DDevice->GetTransform(D3DTS_PROJECTION, &projection);
    // Row-vector order: a point goes through the view first, then the projection.
    D3DXMatrixMultiply(&g_ViewProjection, &view, &projection);
}

void ResetSharedMatrices() {
    g_ViewProjection = Identity();
    g_CurrentWorld = Identity();
    g_BillboardMatrix = Identity();
}

} // namespace RenderSystem
