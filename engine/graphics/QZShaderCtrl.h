#pragma once
// Compiled vertex and pixel shaders, owned by their handle managers. Shaders are not lost
// with the device; the game puts their release functions on the device's release list.

#include "engine/core/QZHandleManager.h"
#include "platform/d3d9/D3D9.h"

struct _tagQZVertexShader {};
struct _tagQZPixelShader {};

class CQZVertexShaderCtrl {
public:
    explicit CQZVertexShaderCtrl(IDirect3DVertexShader9* shader) : m_pShader(shader) {}
    CQZVertexShaderCtrl(const CQZVertexShaderCtrl&) = delete;
    CQZVertexShaderCtrl& operator=(const CQZVertexShaderCtrl&) = delete;
    virtual ~CQZVertexShaderCtrl();
    IDirect3DVertexShader9* GetShader() const { return m_pShader; }

private:
    IDirect3DVertexShader9* m_pShader;
};

class CQZPixelShaderCtrl {
public:
    explicit CQZPixelShaderCtrl(IDirect3DPixelShader9* shader) : m_pShader(shader) {}
    CQZPixelShaderCtrl(const CQZPixelShaderCtrl&) = delete;
    CQZPixelShaderCtrl& operator=(const CQZPixelShaderCtrl&) = delete;
    virtual ~CQZPixelShaderCtrl();
    IDirect3DPixelShader9* GetShader() const { return m_pShader; }

private:
    IDirect3DPixelShader9* m_pShader;
};

using CQZVertexShaderManager = CQZHandleManager<CQZVertexShaderCtrl, Handle<_tagQZVertexShader>>;
using CQZPixelShaderManager = CQZHandleManager<CQZPixelShaderCtrl, Handle<_tagQZPixelShader>>;
extern CQZVertexShaderManager g_VertexShaderManager;
extern CQZPixelShaderManager g_PixelShaderManager;

// A compiled shader file (".vso", ".pso": a token stream without a header of its own). 0 when
// the file cannot be read (the file layer logs it) or the device refuses the shader (one line
// naming the file; the graphics layer's line gives the reason). The handle is written only on
// success.
int LoadVertexShader(Handle<_tagQZVertexShader>* out, const char* name);
int LoadPixelShader(Handle<_tagQZPixelShader>* out, const char* name);
// The stream's length in bytes goes with it, so a cut file is refused, not read past its end.
int CreateVertexShaderFromMemory(Handle<_tagQZVertexShader>* out, const void* tokens,
                                 UINT byteLength);
int CreatePixelShaderFromMemory(Handle<_tagQZPixelShader>* out, const void* tokens,
                                UINT byteLength);

void ReleaseAllVertexShaders();
void ReleaseAllPixelShaders();
