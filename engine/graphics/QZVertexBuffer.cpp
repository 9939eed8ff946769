/*
 * Stores a vertex buffer's element size, count, usage and format, and makes the Direct3D buffer
 * from them. Create checks and records the values and leaves the rest to the base class; Make is
 * the step that asks the device, working only from the stored fields. The free functions run the
 * device events over the buffers in the manager.
 */
#include "engine/graphics/QZVertexBuffer.h"

#include "engine/graphics/DeviceCallbacks.h"

#include <cstdint>

HRESULT CQZVertexBuffer::Create(UINT vertexSize, UINT vertexCount, DWORD usage, DWORD fvf,
                                D3DPOOL pool) {
    // Widened before multiplying: 65536 vertices of 65536 bytes would wrap to 0 in 32 bits and
    // pass the test.
    std::uint64_t length = std::uint64_t{vertexSize} * vertexCount;
    if (length > 0xFFFFFFFFu) {
        return D3DERR_INVALIDCALL;
    }
    // Set before CreateBuffer, because Make takes its size, usage and format from these fields and
    // not from arguments.
    m_vertexSize = vertexSize;
    m_vertexCount = vertexCount;
    m_usage = usage;
    m_fvf = fvf;
    return CreateBuffer(static_cast<UINT>(length), pool);
}

HRESULT CQZVertexBuffer::Make(D3DPOOL pool, IDirect3DVertexBuffer9** out) {
    // This 32-bit product cannot wrap, since Create stores only sizes whose product passed its
    // check.
    return g_pD3DDevice->CreateVertexBuffer(m_vertexSize * m_vertexCount, m_usage, m_fvf, pool,
                                            out, nullptr);
}

void OnLostDeviceVertexBuffers() {
    CallEach(g_VertexBufferManager, &CQZVertexBuffer::OnLostDevice);
}

void OnResetDeviceVertexBuffers() {
    CallEach(g_VertexBufferManager, &CQZVertexBuffer::OnResetDevice);
}

void ReleaseAllVertexBuffers() {
    g_VertexBufferManager.ReleaseAll();
}

void RegisterVertexBufferCallbacks() {
    AddDeviceResetCallback(&OnResetDeviceVertexBuffers);
    AddDeviceReleaseCallback(&ReleaseAllVertexBuffers);
    AddDeviceLostCallback(&OnLostDeviceVertexBuffers);
}
