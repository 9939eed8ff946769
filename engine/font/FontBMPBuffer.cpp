#include "engine/font/FontBMPBuffer.h"

#include <new>

void CFontBMPBuffer::Free() {
    delete[] m_bits;
    m_bits = nullptr;
    m_capacity = 0;
}

BYTE* CFontBMPBuffer::Reserve(std::uint32_t count) {
    if (m_capacity >= count) {
        return m_bits;
    }
    if (count > kMaxBytes) {
        return nullptr;
    }
    // The new array first: a failed allocation leaves the old one usable.
    BYTE* bits = new (std::nothrow) BYTE[count];
    if (bits == nullptr) {
        return nullptr;
    }
    delete[] m_bits;
    m_bits = bits;
    m_capacity = count;
    return m_bits;
}
