#include "engine/graphics/ImageLoaderD3DX.h"

#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/graphics/DirectXGraphics.h"

HRESULT CImageLoaderD3DX::Prepare() {
    if (m_loaded != 0) {
        return S_OK;
    }
    if (m_buffer.Load(m_fileName.c_str()) == 0) {
        return E_FAIL;
    }
    m_loaded = 1;
    return S_OK;
}

void CImageLoaderD3DX::ReleaseData() {
    m_buffer.Clear();
    m_loaded = 0;
}

HRESULT CImageLoaderD3DX::CreateTexture(IDirect3DTexture9** texture) {
    HRESULT hr = Prepare();
    if (FAILED(hr)) {
        return hr;
    }
    hr = D3DXCreateTextureFromFileInMemoryEx(
        g_pD3DDevice, m_buffer.GetData(), m_buffer.GetSize(), m_width, m_height, m_mipLevels, 0,
        m_format, m_pool, m_filter, m_mipFilter, 0, m_buffer.GetInfoPtr(), nullptr, texture);
    // The bytes are in the shared scratch buffer, which later reads replace: a retry must
    // read the file again, after a failure as after a success.
    ReleaseData();
    if (FAILED(hr)) {
        CQZSingleton<CQZLogManager>::GetInstance()->Write("Image [%s] refused\n",
                                                          m_fileName.c_str());
    }
    return hr;
}
