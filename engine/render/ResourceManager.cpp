#include "engine/render/ResourceManager.h"

#include "engine/graphics/QZIndexBuffer.h"
#include "engine/graphics/QZSurface.h"
#include "engine/graphics/QZVertexBuffer.h"
#include "engine/graphics/QZZBuffer.h"

// The device resources' registries are built here, before the resource tables, so that the
// tables, whose destruction removes handles from them, are destroyed first.
CQZTextureManager g_TextureManager;
CQZIndexBufferManager g_IndexBufferManager;
QZMeshManager g_MeshManager;
CQZPixelShaderManager g_PixelShaderManager;
CQZSurfaceManager g_SurfaceManager;
CQZVertexBufferManager g_VertexBufferManager;
CQZVertexShaderManager g_VertexShaderManager;
CQZZBufferManager g_ZBufferManager;

namespace RenderSystem {

CResourceManager::CResourceManager()
    : m_textures(g_TextureManager), m_meshes(g_MeshManager), m_vertexShaders(g_VertexShaderManager),
      m_pixelShaders(g_PixelShaderManager) {}

CResourceManager::~CResourceManager() {
    m_pixelShaders.Release();
    m_vertexShaders.Release();
    m_meshes.Release();
    m_textures.Release();
}

void CResourceManager::ReleaseAll() {
    m_textures.Release();
    m_meshes.Release();
    m_vertexShaders.Release();
    m_pixelShaders.Release();
}

CResourceManager g_ResourceManager;

} // namespace RenderSystem
