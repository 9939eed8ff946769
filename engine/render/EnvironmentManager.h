#pragma once
// The cameras and lights of the render process now running, and the one place that applies a
// camera: the view transform and, from it, the billboard matrix billboarded objects use.

#include "platform/d3d9/D3DX.h"

#include <cstdint>
#include <memory>

class CQZCamera {
public:
    CQZCamera() = default;
    virtual ~CQZCamera() = default;

    // Its user fills eye, direction and up (both normalised) and computes view :=
    // LookAtLH(eye, eye + direction, up) and its inverse.
    D3DXVECTOR3 eye;
    D3DXVECTOR3 direction;
    D3DXVECTOR3 up;
    D3DXMATRIX view;
    D3DXMATRIX inverseView;
    // 0 when made and whenever the user recomputes the matrices.
    std::uint8_t outOfDate = 0;
};

class CQZLight {
public:
    CQZLight() = default;
    virtual ~CQZLight() = default;

    D3DLIGHT9 light{};
};

namespace RenderSystem {

class CEnvironmentManager {
public:
    CEnvironmentManager() = default;
    CEnvironmentManager(const CEnvironmentManager&) = delete;
    CEnvironmentManager& operator=(const CEnvironmentManager&) = delete;
    virtual ~CEnvironmentManager() = default;

    virtual void DestroyAll();
    // The old array goes first; every one is freshly made.
    virtual void CreateLights(std::uint32_t count);
    virtual void DestroyLights();
    virtual void CreateCameras(std::uint32_t count);
    virtual void DestroyCameras();
    // Null for an index at or past the count.
    virtual CQZCamera* GetCamera(std::uint32_t index);
    // The camera's view onto the device, and the billboard matrix from that view: its
    // inverse rotation without translation (the identity for a view that has no inverse).
    // Nothing for an index at or past the count.
    virtual void ApplyCamera(std::uint32_t index);

    std::uint32_t GetCameraCount() const { return m_cameraCount; }
    std::uint32_t GetLightCount() const { return m_lightCount; }

private:
    std::unique_ptr<CQZCamera[]> m_cameras;
    std::uint32_t m_cameraCount = 0;
    std::unique_ptr<CQZLight[]> m_lights;
    std::uint32_t m_lightCount = 0;
};

extern CEnvironmentManager g_EnvironmentManager;

} // namespace RenderSystem
