#pragma once
// The one byte buffer every glyph rasteriser renders into: a glyph's bitmap stays valid until
// any rasteriser renders the next one. It only grows.

#include "platform/win32/WinTypes.h"

#include <cstdint>

class CFontBMPBuffer {
public:
    // No glyph comes near this; a count beyond it is a fault upstream, not a glyph.
    static constexpr std::uint32_t kMaxBytes = 64u << 20;

    CFontBMPBuffer() = default;
    CFontBMPBuffer(const CFontBMPBuffer&) = delete;
    CFontBMPBuffer& operator=(const CFontBMPBuffer&) = delete;
    virtual ~CFontBMPBuffer() { Free(); }

    virtual void Free();
    // At least count bytes, the contents not kept; null when they cannot be had, the old array
    // staying as it was.
    virtual BYTE* Reserve(std::uint32_t count);

    std::uint32_t GetCapacity() const { return m_capacity; }

private:
    BYTE* m_bits = nullptr;
    std::uint32_t m_capacity = 0;
};
