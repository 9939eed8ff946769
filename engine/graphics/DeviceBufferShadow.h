#pragma once
// What index and vertex buffers share: the Direct3D buffer, its pool, and for the default pool
// a copy of its bytes in memory, taken when the device is lost and put back into the buffer
// made again at the reset.

#include "engine/graphics/DirectXGraphics.h"

#include <cstdint>
#include <cstring>
#include <vector>

template <class Buffer>
class TDeviceBufferShadow {
public:
    TDeviceBufferShadow() = default;
    TDeviceBufferShadow(const TDeviceBufferShadow&) = delete;
    TDeviceBufferShadow& operator=(const TDeviceBufferShadow&) = delete;
    virtual ~TDeviceBufferShadow() { ReleaseBuffer(); }

    virtual void OnLostDevice() {
        if (m_pool != D3DPOOL_DEFAULT || m_pBuffer == nullptr) {
            return;
        }
        void* data = nullptr;
        if (SUCCEEDED(m_pBuffer->Lock(0, 0, &data, 0))) {
            std::memcpy(m_shadow.data(), data, m_shadow.size());
            m_pBuffer->Unlock();
        }
        ReleaseBuffer();
    }

    virtual void OnResetDevice() {
        if (m_pool != D3DPOOL_DEFAULT || m_pBuffer != nullptr || g_pD3DDevice == nullptr) {
            return;
        }
        // A failed creation keeps the shadow for the next reset.
        if (FAILED(Make(D3DPOOL_DEFAULT, &m_pBuffer))) {
            m_pBuffer = nullptr;
            return;
        }
        void* data = nullptr;
        if (SUCCEEDED(m_pBuffer->Lock(0, 0, &data, 0))) {
            std::memcpy(data, m_shadow.data(), m_shadow.size());
            m_pBuffer->Unlock();
        }
    }

    Buffer* GetBuffer() const { return m_pBuffer; }
    D3DPOOL GetPool() const { return m_pool; }

protected:
    // Makes the Direct3D buffer from the kind's stored description.
    virtual HRESULT Make(D3DPOOL pool, Buffer** out) = 0;

    // A new buffer of length bytes in the pool; the old one goes first.
    HRESULT CreateBuffer(UINT length, D3DPOOL pool) {
        ReleaseBuffer();
        if (g_pD3DDevice == nullptr) {
            return D3DERR_INVALIDCALL;
        }
        HRESULT hr = Make(pool, &m_pBuffer);
        if (FAILED(hr)) {
            m_pBuffer = nullptr;
            return hr;
        }
        m_pool = pool;
        m_shadow.assign(length, 0);
        return hr;
    }

private:
    void ReleaseBuffer() {
        if (m_pBuffer != nullptr) {
            m_pBuffer->Release();
            m_pBuffer = nullptr;
        }
    }

    D3DPOOL m_pool = D3DPOOL_MANAGED;
    Buffer* m_pBuffer = nullptr;
    std::vector<std::uint8_t> m_shadow;
};
