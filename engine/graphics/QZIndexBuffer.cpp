/*
 * Makes index buffers on the Direct3D device and ties them to its lost, reset and release events.
 * Create keeps length, usage and format in members, and Make passes them to the device with
 * whatever pool it is given.
 */
#include "engine/graphics/QZIndexBuffer.h"

#include "engine/graphics/DeviceCallbacks.h"

HRESULT CQZIndexBuffer::Create(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool) {
    // Stored before CreateBuffer runs, because Make takes these values from the members.
    m_length = length;
    m_usage = usage;
    m_format = format;
    return CreateBuffer(length, pool);
}

HRESULT CQZIndexBuffer::Make(D3DPOOL pool, IDirect3DIndexBuffer9** out) {
    return g_pD3DDevice->CreateIndexBuffer(m_length, m_usage, m_format, pool, out, nullptr);
}

void OnLostDeviceIndexBuffers() {
    CallEach(g_IndexBufferManager, &CQZIndexBuffer::OnLostDevice);
}

void OnResetDeviceIndexBuffers() {
    CallEach(g_IndexBufferManager, &CQZIndexBuffer::OnResetDevice);
}

void ReleaseAllIndexBuffers() {
    g_IndexBufferManager.ReleaseAll();
}

void RegisterIndexBufferCallbacks() {
    AddDeviceResetCallback(&OnResetDeviceIndexBuffers);
    AddDeviceReleaseCallback(&ReleaseAllIndexBuffers);
    AddDeviceLostCallback(&OnLostDeviceIndexBuffers);
}
