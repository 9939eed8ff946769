#pragma once
// What a render object draws: a mesh resource by handle, or vertex and index arrays its owner
// keeps in memory.

#include "engine/core/QZPool.h"
#include "engine/graphics/QZMesh.h"
#include "platform/d3d9/D3D9.h"

#include <cstdint>

namespace RenderSystem {

class IRenderModel {
public:
    virtual ~IRenderModel() = default;
    virtual HRESULT Draw() = 0;
    virtual void SetRange(INT baseVertexIndex, UINT minIndex, UINT numVertices, UINT startIndex,
                          UINT primitiveCount) = 0;
    virtual void ClearRange() = 0;
    virtual int HasRange() = 0;
};

class CRenderMesh : public IRenderModel, public QZLib::QZPool<CRenderMesh> {
public:
    CRenderMesh() = default;
    explicit CRenderMesh(QZMeshHandle mesh) : m_mesh(mesh) {}

    // Nothing for a handle that names no mesh; the range when one is set, else the whole mesh.
    HRESULT Draw() override;
    void SetRange(INT baseVertexIndex, UINT minIndex, UINT numVertices, UINT startIndex,
                  UINT primitiveCount) override;
    void ClearRange() override { m_hasRange = 0; }
    int HasRange() override { return m_hasRange; }

    void SetMesh(QZMeshHandle mesh) { m_mesh = mesh; }
    QZMeshHandle GetMesh() const { return m_mesh; }

private:
    QZMeshHandle m_mesh;
    int m_hasRange = 0;
    INT m_baseVertexIndex = 0;
    UINT m_minIndex = 0;
    UINT m_numVertices = 0;
    UINT m_startIndex = 0;
    UINT m_primitiveCount = 0;
};

class CRenderMemoryMesh : public IRenderModel, public QZLib::QZPool<CRenderMemoryMesh> {
public:
    CRenderMemoryMesh() = default;

    // The arrays stay the owner's and must outlive the model's draws.
    void SetData(const void* vertices, DWORD fvf, UINT vertexCount, const std::uint16_t* indices,
                 UINT primitiveCount, D3DPRIMITIVETYPE type);

    HRESULT Draw() override;
    // Only the minimum index is kept.
    void SetRange(INT baseVertexIndex, UINT minIndex, UINT numVertices, UINT startIndex,
                  UINT primitiveCount) override;
    void ClearRange() override;
    int HasRange() override { return m_hasRange; }

private:
    const void* m_vertices = nullptr;
    DWORD m_fvf = 0;
    UINT m_vertexCount = 0;
    const std::uint16_t* m_indices = nullptr;
    UINT m_primitiveCount = 0;
    D3DPRIMITIVETYPE m_type = D3DPT_TRIANGLELIST;
    int m_hasRange = 0;
    UINT m_minIndex = 0;
};

} // namespace RenderSystem
