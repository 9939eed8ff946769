/*
 * Makes depth-stencil surfaces, drops them when the device is lost and makes them again after a
 * reset. Both new and reset buffers go through CreateDepthSurface, which alone records a size. The
 * loss handler keeps that size, and the reset handler passes it back in.
 */
#include "engine/graphics/QZZBuffer.h"

#include "engine/graphics/DeviceCallbacks.h"
#include "engine/graphics/DirectXGraphics.h"

#include <memory>

CQZZBuffer::~CQZZBuffer() {
    CQZZBuffer::Release();
}

void CQZZBuffer::Release() {
    if (m_pSurface != nullptr) {
        m_pSurface->Release();
        m_pSurface = nullptr;
    }
    m_width = 0;
    m_height = 0;
}

HRESULT CQZZBuffer::OnResetDevice() {
    return CreateDepthSurface(m_width, m_height, this);
}

void CQZZBuffer::OnLostDevice() {
    // The surface sits in Direct3D's default pool, and a device reset fails while such a resource
    // is still held.
    if (m_pSurface != nullptr) {
        m_pSurface->Release();
        m_pSurface = nullptr;
    }
}

HRESULT CreateDepthSurface(UINT width, UINT height, CQZZBuffer* buffer) {
    if (buffer == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    // Dropped before the device check, so a call without a device also leaves the buffer with no
    // surface, though its size remains.
    buffer->OnLostDevice();
    if (g_pD3DDevice == nullptr) {
        return D3DERR_INVALIDCALL;
    }
    const D3DPRESENT_PARAMETERS* set = CurrentPresentParameters();
    // Quality level 0, and TRUE lets the driver discard the depth contents once another depth
    // surface is set, so they must not be relied on after a switch.
    HRESULT hr = g_pD3DDevice->CreateDepthStencilSurface(
        width, height, set->AutoDepthStencilFormat, set->MultiSampleType, 0, TRUE,
        &buffer->m_pSurface, nullptr);
    if (FAILED(hr)) {
        buffer->m_pSurface = nullptr;
        return hr;
    }
    buffer->m_width = width;
    buffer->m_height = height;
    return hr;
}

int CreateZBuffer(UINT width, UINT height, Handle<_tagQZZBuffer>* out) {
    auto buffer = std::make_unique<CQZZBuffer>();
    // On failure the unique_ptr deletes the new buffer, and the manager never sees it.
    if (FAILED(CreateDepthSurface(width, height, buffer.get()))) {
        return 0;
    }
    return AddOwned(g_ZBufferManager, std::move(buffer), out);
}

void OnLostDeviceZBuffers() {
    CallEach(g_ZBufferManager, &CQZZBuffer::OnLostDevice);
}

void OnResetDeviceZBuffers() {
    CallEach(g_ZBufferManager, &CQZZBuffer::OnResetDevice);
}

void KeepZBuffersAtRelease() {}

void RegisterZBufferCallbacks() {
    AddDeviceReleaseCallback(&KeepZBuffersAtRelease);
    AddDeviceResetCallback(&OnResetDeviceZBuffers);
    AddDeviceLostCallback(&OnLostDeviceZBuffers);
}
