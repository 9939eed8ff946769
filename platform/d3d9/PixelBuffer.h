#pragma once
// Pixels in memory in Direct3D's layout (row 0 at the top, pitch = width x bytes per pixel),
// with the lock rules: one lock at a time, rectangles inside the surface.

#include "platform/d3d9/D3D9Types.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace qzd3d9 {

class PixelBuffer {
public:
    PixelBuffer() = default;
    PixelBuffer(UINT width, UINT height, D3DFORMAT format);

    UINT Width() const { return m_width; }
    UINT Height() const { return m_height; }
    D3DFORMAT Format() const { return m_format; }
    INT Pitch() const { return static_cast<INT>(m_pitch); }
    std::uint8_t* Data() { return m_bytes.get(); }
    const std::uint8_t* Data() const { return m_bytes.get(); }
    size_t Size() const { return m_size; }

    // D3DERR_INVALIDCALL when already locked, or for a rectangle that is empty or leaves the
    // surface.
    HRESULT Lock(D3DLOCKED_RECT* locked, const RECT* rect);
    HRESULT Unlock();
    bool IsLocked() const { return m_locked; }
    // The rectangle of the last lock (whole surface for none).
    const RECT& LockedRect() const { return m_lockedRect; }

private:
    UINT m_width = 0;
    UINT m_height = 0;
    D3DFORMAT m_format = D3DFMT_UNKNOWN;
    UINT m_pitch = 0;
    // Zeroed at allocation; large buffers are mapped pages, which the kernel zeroes only
    // when first touched, so padding nothing writes costs nothing.
    struct Free {
        size_t mapped; // the mapped length, 0 for calloc'd bytes
        void operator()(std::uint8_t* bytes) const;
    };
    std::unique_ptr<std::uint8_t[], Free> m_bytes;
    size_t m_size = 0;
    bool m_locked = false;
    RECT m_lockedRect{};
};

} // namespace qzd3d9
