/*
 * Turns compiled shader bytes into Direct3D shader objects and registers them under handles.
 * Vertex and pixel shaders share two templates: Load reads a file and passes its bytes to the
 * matching create function, which goes through Create to the device and then the manager. Each
 * wrapper owns one reference to its shader and gives it back when destroyed.
 */
#include "engine/graphics/QZShaderCtrl.h"

#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/file/QZFile.h"
#include "engine/graphics/DirectXGraphics.h"

#include <cstring>
#include <memory>
#include <vector>

CQZVertexShaderCtrl::~CQZVertexShaderCtrl() {
    if (m_pShader != nullptr) {
        m_pShader->Release();
    }
}

CQZPixelShaderCtrl::~CQZPixelShaderCtrl() {
    if (m_pShader != nullptr) {
        m_pShader->Release();
    }
}

namespace {

// The tokens as whole words, wherever the bytes lie.
std::vector<DWORD> Tokens(const void* bytes, UINT byteLength) {
    // Rounds up to whole words and pads with zero bytes: 10 bytes become 3 words, the last two
    // bytes being 0. The copy also gives the device aligned DWORDs.
    std::vector<DWORD> tokens((byteLength + 3) / 4, 0);
    if (byteLength != 0) {
        std::memcpy(tokens.data(), bytes, byteLength);
    }
    return tokens;
}

// The manager and the device member function passed in decide which kind of shader is made. The
// device gets the unpadded byte length, not the rounded one.
template <class Ctrl, class Shader, class Tag>
int Create(CQZHandleManager<Ctrl, Handle<Tag>>& manager, Handle<Tag>* out, const void* tokens,
           UINT byteLength,
           HRESULT (IDirect3DDevice9::*create)(const DWORD*, UINT, Shader**)) {
    if (g_pD3DDevice == nullptr || tokens == nullptr) {
        return 0;
    }
    std::vector<DWORD> words = Tokens(tokens, byteLength);
    Shader* shader = nullptr;
    if (FAILED((g_pD3DDevice->*create)(words.data(), byteLength, &shader))) {
        return 0;
    }
    // The wrapper takes over the reference the device call returned, so nothing is released here.
    return AddOwned(manager, std::make_unique<Ctrl>(shader), out);
}

template <class Tag>
int Load(Handle<Tag>* out, const char* name,
         int (*create)(Handle<Tag>*, const void*, UINT)) {
    CQZFile file;
    const unsigned char* bytes = file.LoadTemp(name);
    if (bytes == nullptr) {
        return 0;
    }
    // The bytes sit in the shared scratch buffer, so the shader is created at once. Only a refused
    // shader is logged here.
    if (create(out, bytes, file.GetSize()) == 0) {
        CQZSingleton<CQZLogManager>::GetInstance()->Write("Shader [%s] refused\n",
                                                          name != nullptr ? name : "");
        return 0;
    }
    return 1;
}

} // namespace

int CreateVertexShaderFromMemory(Handle<_tagQZVertexShader>* out, const void* tokens,
                                 UINT byteLength) {
    return Create(g_VertexShaderManager, out, tokens, byteLength,
                  &IDirect3DDevice9::CreateVertexShader);
}

int CreatePixelShaderFromMemory(Handle<_tagQZPixelShader>* out, const void* tokens,
                                UINT byteLength) {
    return Create(g_PixelShaderManager, out, tokens, byteLength,
                  &IDirect3DDevice9::CreatePixelShader);
}

int LoadVertexShader(Handle<_tagQZVertexShader>* out, const char* name) {
    return Load(out, name, &CreateVertexShaderFromMemory);
}

int LoadPixelShader(Handle<_tagQZPixelShader>* out, const char* name) {
    return Load(out, name, &CreatePixelShaderFromMemory);
}

void ReleaseAllVertexShaders() {
    g_VertexShaderManager.ReleaseAll();
}

void ReleaseAllPixelShaders() {
    g_PixelShaderManager.ReleaseAll();
}
