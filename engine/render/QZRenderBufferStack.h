#pragma once
// Saved render targets: a push remembers the render target and depth surface now bound, a pop
// binds them again. The screen adjuster redirects a whole frame with it; render processes keep
// their own for their off-screen passes.

#include "engine/core/QZPool.h"
#include "platform/d3d9/D3D9.h"

#include <cstddef>
#include <vector>

class CRenderBufferInfo : public QZLib::QZPool<CRenderBufferInfo> {
public:
    CRenderBufferInfo() = default;
    CRenderBufferInfo(const CRenderBufferInfo&) = delete;
    CRenderBufferInfo& operator=(const CRenderBufferInfo&) = delete;
    // Releases what it still holds, restored or not: a reference kept to the back buffer
    // would make the device's Reset fail.
    virtual ~CRenderBufferInfo();

    // Render target 0 and the depth surface, each holding a reference; what was saved before
    // is let go.
    virtual void Save();
    // Binds both again (no depth surface when none was bound), then lets them go.
    virtual void Restore();

    IDirect3DSurface9* GetTarget() const { return m_target; }
    IDirect3DSurface9* GetDepth() const { return m_depth; }

private:
    void Forget();

    IDirect3DSurface9* m_target = nullptr;
    IDirect3DSurface9* m_depth = nullptr;
};

class CQZRenderBufferStack {
public:
    CQZRenderBufferStack() = default;
    CQZRenderBufferStack(const CQZRenderBufferStack&) = delete;
    CQZRenderBufferStack& operator=(const CQZRenderBufferStack&) = delete;
    // Drops every entry without restoring it.
    virtual ~CQZRenderBufferStack();

    // Drops every entry without restoring it.
    virtual void Clear();
    // Saves the pair now bound on top.
    virtual void Push();
    // Restores the top pair and drops it; nothing when the stack is empty.
    virtual void Pop();
    // Pops every entry, so the oldest pair is the one left bound.
    virtual void PopAll();

    std::size_t GetSize() const { return m_entries.size(); }

private:
    std::vector<CRenderBufferInfo*> m_entries;
};
