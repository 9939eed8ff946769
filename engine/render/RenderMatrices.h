#pragma once
// The matrices the render objects share: the view-projection product of the current sort, the
// world matrix of the object being drawn and the camera's billboard matrix.

#include "platform/d3d9/D3DX.h"

namespace RenderSystem {

// view x projection, from the device's transforms at the start of each table sort.
extern D3DXMATRIX g_ViewProjection;
// Written by the object being drawn; read by its draw and its shader.
extern D3DXMATRIX g_CurrentWorld;
// Identity until a camera is applied: CEnvironmentManager::ApplyCamera is its only writer.
extern D3DXMATRIX g_BillboardMatrix;

void UpdateViewProjection();
// All three back to identity.
void ResetSharedMatrices();

} // namespace RenderSystem
