#pragma once
// One render-object table of the rendering manager: the handles submitted this frame, up to a
// capacity fixed when the table is made.

#include <cstdint>
#include <memory>

namespace RenderSystem {

class CRenderObjectTable {
public:
    CRenderObjectTable() = default;
    CRenderObjectTable(const CRenderObjectTable&) = delete;
    CRenderObjectTable& operator=(const CRenderObjectTable&) = delete;
    virtual ~CRenderObjectTable() = default;

    virtual void Free();
    // Free, then room for capacity handles.
    virtual void Init(std::uint32_t capacity);
    virtual void Clear() { m_count = 0; }
    // 0, storing nothing, when the table is full.
    virtual int Add(std::uint32_t handle);
    virtual void ResetCursor() { m_cursor = 0; }
    // 1 with the handle at the cursor, advancing; 0 at the end.
    virtual int Next(std::uint32_t* handle);

    std::uint32_t GetCapacity() const { return m_capacity; }
    std::uint32_t GetCount() const { return m_count; }
    // The handle added i-th this frame; i below the count.
    std::uint32_t At(std::uint32_t i) const { return m_handles[i]; }

private:
    std::unique_ptr<std::uint32_t[]> m_handles;
    std::uint32_t m_capacity = 0;
    std::uint32_t m_count = 0;
    std::uint32_t m_cursor = 0;
};

} // namespace RenderSystem
