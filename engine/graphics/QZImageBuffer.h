#pragma once
// An image file's bytes and the information its header gives. The bytes live in the file
// layer's shared scratch buffer and are valid only until the next scratch read: the buffer
// keeps them only as long as one creation needs them.

#include "platform/d3d9/D3DX.h"

#include <cstdint>

class CQZImageBuffer {
public:
    CQZImageBuffer() = default;
    CQZImageBuffer(const CQZImageBuffer&) = delete;
    CQZImageBuffer& operator=(const CQZImageBuffer&) = delete;
    virtual ~CQZImageBuffer() { Clear(); }
    // Forgets the bytes; the image information stays.
    virtual void Clear();

    // Reads the whole file and its header. 0 when it cannot be read (the file layer logs it)
    // or the header is no image the layer reads (one line naming the file).
    int Load(const char* name);

    const unsigned char* GetData() const { return m_pData; }
    std::uint32_t GetSize() const { return m_size; }
    const D3DXIMAGE_INFO& GetInfo() const { return m_info; }
    D3DXIMAGE_INFO* GetInfoPtr() { return &m_info; }

private:
    const unsigned char* m_pData = nullptr;
    std::uint32_t m_size = 0;
    D3DXIMAGE_INFO m_info{};
};
