#pragma once
// Projections, addressed by handle: each keeps its matrix, the inverse and its six clip planes,
// and applies the matrix as the device's projection. Its user applies it by handle each frame.

#include "engine/core/QZHandleManager.h"
#include "platform/d3d9/D3DX.h"

struct _tagQZProjection;

// The planes in their stored order.
enum QZProjectionPlane {
    kPlaneNear,
    kPlaneFar,
    kPlaneLeft,
    kPlaneRight,
    kPlaneBottom,
    kPlaneTop,
    kProjectionPlanes
};

class CQZDefoProjection {
public:
    CQZDefoProjection();
    CQZDefoProjection(const CQZDefoProjection&) = delete;
    CQZDefoProjection& operator=(const CQZDefoProjection&) = delete;
    virtual ~CQZDefoProjection() = default;

    virtual const D3DXMATRIX& GetMatrix() const { return m_matrix; }
    virtual const D3DXMATRIX& GetInverse() const { return m_inverse; }
    // kProjectionPlanes planes, near first.
    virtual const D3DXPLANE* GetPlanes() const { return m_planes; }
    virtual void Apply();
    virtual int IsLeftHanded() const { return m_leftHanded; }
    // The identity for a matrix without an inverse.
    virtual void UpdateInverse();

protected:
    D3DXMATRIX m_matrix;
    D3DXMATRIX m_inverse;
    D3DXPLANE m_planes[kProjectionPlanes];
    int m_leftHanded = 1;
};

class CQZOrthoProjection : public CQZDefoProjection {
public:
    virtual void SetOrthoLH(float width, float height, float zNear, float zFar);
    virtual void SetOrthoRH(float width, float height, float zNear, float zFar);
    virtual void SetOrthoOffCenterLH(float left, float right, float bottom, float top,
                                     float zNear, float zFar);
    virtual void SetOrthoOffCenterRH(float left, float right, float bottom, float top,
                                     float zNear, float zFar);

private:
    void SetDepthPlanes(float zNear, float zFar);
    void SetCentredPlanes(float width, float height, float zNear, float zFar);
    void SetOffCentrePlanes(float left, float right, float bottom, float top, float zNear,
                            float zFar);
};

using ProjectionHandle = Handle<_tagQZProjection>;
using ProjectionManager = CQZHandleManager<CQZDefoProjection, ProjectionHandle>;
// Never destroyed, so a render process torn down late can still remove its projection.
extern ProjectionManager& g_ProjectionManager;
