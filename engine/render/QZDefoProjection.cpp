/*
 * Builds orthographic projections, either centred or from explicit edges, in left- and
 * right-handed forms. Each setter computes the matrix, then its inverse, then records the
 * handedness and the bounding planes, so these always describe the same projection. Nothing
 * reaches the device until Apply is called, so a changed projection must be applied again.
 */
#include "engine/render/QZDefoProjection.h"

#include "engine/graphics/DirectXGraphics.h"

ProjectionManager& g_ProjectionManager = *new ProjectionManager();

CQZDefoProjection::CQZDefoProjection() {
    D3DXMatrixIdentity(&m_matrix);
    D3DXMatrixIdentity(&m_inverse);
}

void CQZDefoProjection::Apply() {
    if (g_pD3DDevice != nullptr) {
        g_pD3DDevice->SetTransform(D3DTS_PROJECTION, &m_matrix);
    }
}

void CQZDefoProjection::UpdateInverse() {
    // D3DXMatrixInverse returns null for a matrix that has no inverse, for which the identity is
    // stored.
    if (D3DXMatrixInverse(&m_inverse, nullptr, &m_matrix) == nullptr) {
        D3DXMatrixIdentity(&m_inverse);
    }
}

void CQZOrthoProjection::SetOrthoLH(float width, float height, float zNear, float zFar) {
    D3DXMatrixOrthoLH(&m_matrix, width, height, zNear, zFar);
    // The inverse is computed from m_matrix, so this has to follow the call that fills it.
    UpdateInverse();
    m_leftHanded = 1;
    SetCentredPlanes(width, height, zNear, zFar);
}

void CQZOrthoProjection::SetOrthoRH(float width, float height, float zNear, float zFar) {
    D3DXMatrixOrthoRH(&m_matrix, width, height, zNear, zFar);
    UpdateInverse();
    m_leftHanded = 0;
    SetCentredPlanes(width, height, zNear, zFar);
}

void CQZOrthoProjection::SetOrthoOffCenterLH(float left, float right, float bottom, float top,
                                             float zNear, float zFar) {
    D3DXMatrixOrthoOffCenterLH(&m_matrix, left, right, bottom, top, zNear, zFar);
    UpdateInverse();
    m_leftHanded = 1;
    SetOffCentrePlanes(left, right, bottom, top, zNear, zFar);
}

void CQZOrthoProjection::SetOrthoOffCenterRH(float left, float right, float bottom, float top,
                                             float zNear, float zFar) {
    D3DXMatrixOrthoOffCenterRH(&m_matrix, left, right, bottom, top, zNear, zFar);
    UpdateInverse();
    m_leftHanded = 0;
    SetOffCentrePlanes(left, right, bottom, top, zNear, zFar);
}

void CQZOrthoProjection::SetDepthPlanes(float zNear, float zFar) {
    m_planes[kPlaneNear] = D3DXPLANE(0.0f, 0.0f, 1.0f, zNear);
    m_planes[kPlaneFar] = D3DXPLANE(0.0f, 0.0f, -1.0f, zFar);
}

void CQZOrthoProjection::SetCentredPlanes(float width, float height, float zNear, float zFar) {
    SetDepthPlanes(zNear, zFar);
    // A point is inside when ax + by + cz + d is not negative. For a width of 800 this plane is x
    // + 400: x = -400 gives 0, on the edge, and x = -401 gives -1, outside.
    m_planes[kPlaneLeft] = D3DXPLANE(1.0f, 0.0f, 0.0f, width * 0.5f);
    m_planes[kPlaneRight] = D3DXPLANE(-1.0f, 0.0f, 0.0f, width * 0.5f);
    m_planes[kPlaneBottom] = D3DXPLANE(0.0f, -1.0f, 0.0f, height * 0.5f);
    m_planes[kPlaneTop] = D3DXPLANE(0.0f, 1.0f, 0.0f, height * 0.5f);
}

namespace {

// The plane through the point whose normal points toward `inside`, normalised; each side
// plane is built from the edge it stands on and the opposite edge.
D3DXPLANE FacingPlane(const D3DXVECTOR3& point, const D3DXVECTOR3& inside) {
    D3DXVECTOR3 normal = inside - point;
    D3DXPLANE plane;
    D3DXPlaneFromPointNormal(&plane, &point, &normal);
    // Unit length makes the plane equation yield a distance. With point x = -2 and inside x = 6,
    // the normal (8, 0, 0) and d = 16 become (1, 0, 0) and 2.
    D3DXPlaneNormalize(&plane, &plane);
    return plane;
}

} // namespace

void CQZOrthoProjection::SetOffCentrePlanes(float left, float right, float bottom, float top,
                                            float zNear, float zFar) {
    SetDepthPlanes(zNear, zFar);
    m_planes[kPlaneLeft] = FacingPlane(D3DXVECTOR3(left, 0, 0), D3DXVECTOR3(right, 0, 0));
    m_planes[kPlaneRight] = FacingPlane(D3DXVECTOR3(right, 0, 0), D3DXVECTOR3(left, 0, 0));
    // Taking the direction from the opposite edge works whichever value is larger. With bottom 600
    // and top 0 the plane is -y + 600, which is 0 at the bottom edge and 600 at the top.
    m_planes[kPlaneBottom] = FacingPlane(D3DXVECTOR3(0, bottom, 0), D3DXVECTOR3(0, top, 0));
    m_planes[kPlaneTop] = FacingPlane(D3DXVECTOR3(0, top, 0), D3DXVECTOR3(0, bottom, 0));
}
