#include "platform/d3d9/PixelBuffer.h"

#include "platform/d3d9/Formats.h"

#include <cstdint>
#include <new>

#include <sys/mman.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QZ_PIXELS_UNDER_ASAN
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define QZ_PIXELS_UNDER_ASAN
#endif

namespace qzd3d9 {

namespace {
#if defined(QZ_PIXELS_UNDER_ASAN)
// The sanitizer guards the edges of heap blocks only.
constexpr size_t kMapFrom = SIZE_MAX;
#else
constexpr size_t kMapFrom = size_t{1} << 20;
#endif
} // namespace

void PixelBuffer::Free::operator()(std::uint8_t* bytes) const {
    if (mapped != 0) {
        munmap(bytes, mapped);
    } else {
        std::free(bytes);
    }
}

PixelBuffer::PixelBuffer(UINT width, UINT height, D3DFORMAT format)
    : m_width(width), m_height(height), m_format(format), m_pitch(width * BytesPerPixel(format)),
      m_size(static_cast<size_t>(m_pitch) * height) {
    if (m_size >= kMapFrom) {
        // glibc raises its mmap threshold after each large free, after which a large calloc
        // comes from the heap and clears every byte.
        void* mapped = mmap(nullptr, m_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                            -1, 0);
        if (mapped == MAP_FAILED) {
            throw std::bad_alloc();
        }
        // Fewer, larger faults for the part that is written.
        madvise(mapped, m_size, MADV_HUGEPAGE);
        m_bytes = std::unique_ptr<std::uint8_t[], Free>(static_cast<std::uint8_t*>(mapped),
                                                        Free{m_size});
    } else if (m_size != 0) {
        m_bytes.reset(static_cast<std::uint8_t*>(std::calloc(m_size, 1)));
        if (!m_bytes) {
            throw std::bad_alloc();
        }
    }
    // The unused bits of an opaque format read as ones from the start.
    if (HasUnusedAlphaBits(format)) {
        FillUnusedAlpha(format, m_bytes.get(), width * height);
    }
}

HRESULT PixelBuffer::Lock(D3DLOCKED_RECT* locked, const RECT* rect) {
    if (locked == nullptr || m_locked || m_size == 0) {
        return D3DERR_INVALIDCALL;
    }
    RECT r{0, 0, static_cast<LONG>(m_width), static_cast<LONG>(m_height)};
    if (rect != nullptr) {
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right ||
            rect->top >= rect->bottom || rect->right > static_cast<LONG>(m_width) ||
            rect->bottom > static_cast<LONG>(m_height)) {
            return D3DERR_INVALIDCALL;
        }
        r = *rect;
    }
    m_locked = true;
    m_lockedRect = r;
    locked->Pitch = static_cast<INT>(m_pitch);
    locked->pBits = m_bytes.get() + static_cast<size_t>(r.top) * m_pitch +
                    static_cast<size_t>(r.left) * BytesPerPixel(m_format);
    return D3D_OK;
}

HRESULT PixelBuffer::Unlock() {
    if (!m_locked) {
        return D3DERR_INVALIDCALL;
    }
    m_locked = false;
    return D3D_OK;
}

} // namespace qzd3d9
