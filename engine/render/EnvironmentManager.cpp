/*
 * Owns the camera and light arrays and turns a chosen camera into the device's view transform and
 * the global billboard matrix. Recreating or destroying the cameras invalidates pointers obtained
 * from GetCamera.
 */
#include "engine/render/EnvironmentManager.h"

#include "engine/graphics/DirectXGraphics.h"
#include "engine/render/RenderMatrices.h"

namespace RenderSystem {

CEnvironmentManager g_EnvironmentManager;

void CEnvironmentManager::DestroyAll() {
    DestroyCameras();
    DestroyLights();
}

void CEnvironmentManager::CreateLights(std::uint32_t count) {
    // Releasing first also sets the count to 0, so if the allocation throws, the manager is left
    // consistently empty.
    DestroyLights();
    m_lights = std::make_unique<CQZLight[]>(count);
    m_lightCount = count;
}

void CEnvironmentManager::DestroyLights() {
    m_lights.reset();
    m_lightCount = 0;
}

void CEnvironmentManager::CreateCameras(std::uint32_t count) {
    DestroyCameras();
    m_cameras = std::make_unique<CQZCamera[]>(count);
    m_cameraCount = count;
}

void CEnvironmentManager::DestroyCameras() {
    m_cameras.reset();
    m_cameraCount = 0;
}

CQZCamera* CEnvironmentManager::GetCamera(std::uint32_t index) {
    return index < m_cameraCount ? &m_cameras[index] : nullptr;
}

void CEnvironmentManager::ApplyCamera(std::uint32_t index) {
    CQZCamera* camera = GetCamera(index);
    if (camera == nullptr) {
        return;
    }
    if (g_pD3DDevice != nullptr) {
        g_pD3DDevice->SetTransform(D3DTS_VIEW, &camera->view);
    }
    // From the view itself, not the camera's stored inverse, which its user may not have kept
    // up to date.
    D3DXMATRIX billboard;
    if (D3DXMatrixInverse(&billboard, nullptr, &camera->view) == nullptr) {
        D3DXMatrixIdentity(&billboard);
    }
    // The fourth row of an inverse view is the camera's world position. A camera at (0, 5, -10)
    // would otherwise shift every billboard by that amount instead of only turning it.
    billboard.m[3][0] = 0.0f;
    billboard.m[3][1] = 0.0f;
    billboard.m[3][2] = 0.0f;
    billboard.m[3][3] = 1.0f;
    g_BillboardMatrix = billboard;
}

} // namespace RenderSystem
