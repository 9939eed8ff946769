/*
 * Draws geometry through one interface from two sources: a mesh looked up by handle at each draw,
 * or plain arrays passed straight to the device. A range set on either model stays in force for
 * later draws until ClearRange.
 */
#include "engine/render/RenderModel.h"

#include "engine/graphics/DirectXGraphics.h"
#include "platform/d3d9/D3DX.h"

namespace RenderSystem {

HRESULT CRenderMesh::Draw() {
    CQZMesh* mesh = g_MeshManager.Get(m_mesh);
    // Reported as success, so a caller that checks the result sees no failure when the mesh is
    // gone.
    if (mesh == nullptr) {
        return S_OK;
    }
    mesh->Bind();
    if (m_hasRange != 0) {
        return mesh->DrawIndexed(m_baseVertexIndex, m_minIndex, m_numVertices, m_startIndex,
                                 m_primitiveCount);
    }
    return mesh->DrawAll();
}

void CRenderMesh::SetRange(INT baseVertexIndex, UINT minIndex, UINT numVertices,
                           UINT startIndex, UINT primitiveCount) {
    m_baseVertexIndex = baseVertexIndex;
    m_minIndex = minIndex;
    m_numVertices = numVertices;
    m_startIndex = startIndex;
    m_primitiveCount = primitiveCount;
    m_hasRange = 1;
}

void CRenderMemoryMesh::SetData(const void* vertices, DWORD fvf, UINT vertexCount,
                                const std::uint16_t* indices, UINT primitiveCount,
                                D3DPRIMITIVETYPE type) {
    m_vertices = vertices;
    m_fvf = fvf;
    m_vertexCount = vertexCount;
    m_indices = indices;
    m_primitiveCount = primitiveCount;
    m_type = type;
}

HRESULT CRenderMemoryMesh::Draw() {
    if (g_pD3DDevice == nullptr) {
        return E_FAIL;
    }
    // The format also gives the stride below, so the vertices must be packed exactly as it says:
    // position plus one 2D texture coordinate is 12 + 8 = 20 bytes.
    g_pD3DDevice->SetFVF(m_fvf);
    // This call leaves stream 0 and the index buffer unset on the device, so a mesh drawn
    // afterwards has to bind its buffers again.
    return g_pD3DDevice->DrawIndexedPrimitiveUP(m_type, m_hasRange != 0 ? m_minIndex : 0,
                                                m_vertexCount, m_primitiveCount, m_indices,
                                                D3DFMT_INDEX16, m_vertices,
                                                D3DXGetFVFVertexSize(m_fvf));
}

void CRenderMemoryMesh::SetRange(INT, UINT minIndex, UINT, UINT, UINT) {
    m_minIndex = minIndex;
    m_hasRange = 1;
}

void CRenderMemoryMesh::ClearRange() {
    m_hasRange = 0;
    m_minIndex = 0;
}

} // namespace RenderSystem
