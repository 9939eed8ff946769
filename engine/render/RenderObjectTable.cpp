/*
 * Stores handle values in submission order in a fixed array and reads them back through a separate
 * cursor, which adding and clearing leave where it is.
 */
#include "engine/render/RenderObjectTable.h"

namespace RenderSystem {

void CRenderObjectTable::Free() {
    m_handles.reset();
    m_capacity = 0;
    m_count = 0;
    m_cursor = 0;
}

void CRenderObjectTable::Init(std::uint32_t capacity) {
    Free();
    if (capacity != 0) {
        m_handles = std::make_unique<std::uint32_t[]>(capacity);
    }
    m_capacity = capacity;
}

int CRenderObjectTable::Add(std::uint32_t handle) {
    if (m_count >= m_capacity) {
        return 0;
    }
    m_handles[m_count++] = handle;
    return 1;
}

int CRenderObjectTable::Next(std::uint32_t* handle) {
    if (m_cursor >= m_count) {
        return 0;
    }
    std::uint32_t value = m_handles[m_cursor++];
    // A null handle still consumes the entry: the cursor has already moved.
    if (handle != nullptr) {
        *handle = value;
    }
    return 1;
}

} // namespace RenderSystem
