#pragma once
// The shared resources many render objects draw with, reached by index: small tables of
// handles, one per kind. A table owns what it names: releasing it removes its handles from
// the kind's handle manager, which deletes the resources still there.

#include "engine/core/QZHandleManager.h"
#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/graphics/QZDefoTexture.h"
#include "engine/graphics/QZMesh.h"
#include "engine/graphics/QZShaderCtrl.h"

#include <cstddef>
#include <vector>

namespace RenderSystem {

template <class T, class HandleType>
class tResourceHandleManager {
public:
    using Manager = CQZHandleManager<T, HandleType>;

    explicit tResourceHandleManager(Manager& manager) : m_manager(&manager) {}
    tResourceHandleManager(const tResourceHandleManager&) = delete;
    tResourceHandleManager& operator=(const tResourceHandleManager&) = delete;
    virtual ~tResourceHandleManager() { Release(); }

    virtual void Release() {
        for (HandleType& handle : m_handles) {
            m_manager->Remove(&handle);
        }
        m_handles.clear();
        m_handles.shrink_to_fit();
    }
    // Releases, then size null handles.
    virtual void Init(int size) {
        Release();
        m_loggedOutside = false;
        m_handles.assign(size > 0 ? static_cast<std::size_t>(size) : 0, HandleType());
    }
    // The slot at the index. Past the size (a caller's error) a null slot that names nothing
    // and keeps nothing, logged the first time after each sizing.
    virtual HandleType* Get(int index) {
        if (index >= 0 && static_cast<std::size_t>(index) < m_handles.size()) {
            return &m_handles[static_cast<std::size_t>(index)];
        }
        if (!m_loggedOutside) {
            m_loggedOutside = true;
            CQZSingleton<CQZLogManager>::GetInstance()->Write(
                "Resource table index %d is outside its %u entries\n", index,
                static_cast<unsigned>(m_handles.size()));
        }
        m_outside = HandleType();
        return &m_outside;
    }
    int GetSize() const { return static_cast<int>(m_handles.size()); }

private:
    Manager* m_manager;
    std::vector<HandleType> m_handles;
    HandleType m_outside;
    bool m_loggedOutside = false;
};

// The game's tables: textures (never filled), the built-in meshes, vertex shaders and pixel
// shaders.
class CResourceManager {
public:
    CResourceManager();
    CResourceManager(const CResourceManager&) = delete;
    CResourceManager& operator=(const CResourceManager&) = delete;
    // The tables in reverse order.
    virtual ~CResourceManager();
    // The tables in order.
    virtual void ReleaseAll();

    tResourceHandleManager<CQZDefoTexture, Handle<_tagQZTexture>> m_textures;
    tResourceHandleManager<CQZMesh, Handle<_tagQZMesh>> m_meshes;
    tResourceHandleManager<CQZVertexShaderCtrl, Handle<_tagQZVertexShader>> m_vertexShaders;
    tResourceHandleManager<CQZPixelShaderCtrl, Handle<_tagQZPixelShader>> m_pixelShaders;
};

extern CResourceManager g_ResourceManager;

} // namespace RenderSystem
