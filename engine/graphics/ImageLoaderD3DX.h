#pragma once
// Turns a named image file into a texture, again whenever the texture asks (after a device
// reset): the loader keeps the file name and the creation settings, never the bytes.

#include "engine/graphics/QZImageBuffer.h"
#include "platform/d3d9/D3D9.h"

#include <string>

class CDefoImageLoader {
public:
    CDefoImageLoader() = default;
    CDefoImageLoader(const CDefoImageLoader&) = delete;
    CDefoImageLoader& operator=(const CDefoImageLoader&) = delete;
    virtual ~CDefoImageLoader() = default;

    virtual void SetFileName(const char* name) { m_fileName = name != nullptr ? name : ""; }
    virtual void SetFormat(D3DFORMAT format) { m_format = format; }
    virtual void SetPool(D3DPOOL pool) { m_pool = pool; }
    virtual void SetFilter(DWORD filter) { m_filter = filter; }
    virtual void SetMipFilter(DWORD filter) { m_mipFilter = filter; }
    virtual void SetMipLevels(UINT levels) { m_mipLevels = levels; }
    // 0 takes the file's.
    virtual void SetSize(UINT width, UINT height) {
        m_width = width;
        m_height = height;
    }
    virtual HRESULT CreateTexture(IDirect3DTexture9** texture) = 0;
    virtual HRESULT CreateAlternate(void* target) = 0;
    virtual const char* GetFileName() const { return m_fileName.c_str(); }
    virtual D3DFORMAT GetFormat() const { return m_format; }
    // The source image's information from the last read of the file.
    virtual const D3DXIMAGE_INFO* GetSourceInfo() = 0;

protected:
    std::string m_fileName;
    D3DPOOL m_pool = D3DPOOL_MANAGED;
    D3DFORMAT m_format = D3DFMT_UNKNOWN;
    DWORD m_filter = D3DX_FILTER_NONE;
    DWORD m_mipFilter = D3DX_FILTER_NONE;
    UINT m_mipLevels = 1;
    UINT m_width = 0;
    UINT m_height = 0;
};

class CImageLoaderD3DX : public CDefoImageLoader {
public:
    // Reads the file and makes the texture on the device; every attempt reads the file anew,
    // and the bytes are let go whatever the result.
    HRESULT CreateTexture(IDirect3DTexture9** texture) override;
    // Nothing calls it.
    HRESULT CreateAlternate(void*) override { return E_FAIL; }
    const D3DXIMAGE_INFO* GetSourceInfo() override { return &m_buffer.GetInfo(); }

    // Reads the file unless it is read already: S_OK, or E_FAIL.
    HRESULT Prepare();
    // Forgets the bytes; the image information stays.
    void ReleaseData();

private:
    CQZImageBuffer m_buffer;
    int m_loaded = 0;
};
