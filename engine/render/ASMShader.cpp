/*
 * Binds the vertex and pixel stages for one render object. The setters only record handles and
 * flags; nothing reaches the device until Apply, which looks the handles up in their managers each
 * time and so notices a shader that has gone. Each stage gets either its shader, with an optional
 * parameter block, or the fixed-function path.
 */
#include "engine/render/ASMShader.h"

#include "engine/graphics/DirectXGraphics.h"
#include "engine/graphics/QZShaderCtrl.h"
#include "engine/render/RenderLog.h"
#include "engine/render/RenderMatrices.h"

#include <cstring>

namespace RenderSystem {

namespace {

// Registers 0 to 252 leave room for the four rows.
constexpr int kLastMatrixRegister = kVSParamRegisters - 4;

// Puts the current object's combined matrix into the block's registers. A register of -1 means the
// block takes no matrix.
void WriteWorldViewProjection(CVSParamInfo& block) {
    int first = block.worldViewProjectionRegister;
    if (first == -1) {
        return;
    }
    // The matrix fills four registers: starting at 252 it uses 252 to 255, while 253 would run
    // past the end.
    if (first < 0 || first > kLastMatrixRegister) {
        LogOncePerValue("World-view-projection register out of range", first);
        return;
    }
    // Direct3D's row-vector order: world first, then view and projection. The transpose puts each
    // column of the product in one register, so a shader can get each output component with one
    // dot product.
    D3DXMATRIX product = g_CurrentWorld * g_ViewProjection;
    D3DXMATRIX transposed;
    D3DXMatrixTranspose(&transposed, &product);
    // Copies 16 floats, 64 bytes, which relies on the registers lying next to each other as four
    // floats each.
    std::memcpy(&block.registers[first].x, &transposed.m[0][0], sizeof transposed.m);
}

} // namespace

int CASMShader::Apply() {
    IDirect3DDevice9* device = g_pD3DDevice;
    if (device == nullptr) {
        return 0;
    }
    if (m_useVertexShader != 0) {
        CQZVertexShaderCtrl* shader = g_VertexShaderManager.Get(m_vertexShader);
        if (shader == nullptr) {
            LogOncePerValue("Render object not drawn: no vertex shader for handle",
                            m_vertexShader.GetValue());
            return 0;
        }
        device->SetVertexShader(shader->GetShader());
        if (m_useVSParams != 0) {
            // Unlike a missing shader, a missing block does not fail the call.
            if (CVSParamInfo* block = g_VSParamManager.Get(m_vsParams)) {
                // Written before the block is applied, and again at every Apply, so objects
                // sharing a block each get their own matrix.
                WriteWorldViewProjection(*block);
                block->Apply();
            }
        }
    } else {
        // Fixed-function vertices need the world matrix as a device transform; view and projection
        // are not set here.
        device->SetVertexShader(nullptr);
        device->SetTransform(D3DTS_WORLD, &g_CurrentWorld);
    }
    if (m_usePixelShader != 0) {
        CQZPixelShaderCtrl* shader = g_PixelShaderManager.Get(m_pixelShader);
        if (shader == nullptr) {
            LogOncePerValue("Render object not drawn: no pixel shader for handle",
                            m_pixelShader.GetValue());
            // The vertex stage has already been changed by now, so the caller must take 0 as a
            // reason not to draw.
            return 0;
        }
        device->SetPixelShader(shader->GetShader());
        if (m_usePSParams != 0) {
            if (CPSParamInfo* block = g_PSParamManager.Get(m_psParams)) {
                block->Apply();
            }
        }
    } else {
        device->SetPixelShader(nullptr);
    }
    return 1;
}

void CASMShader::SetVertexShader(VertexShaderHandle shader) {
    m_vertexShader = shader;
    m_useVertexShader = 1;
}

void CASMShader::ClearVertexShader() {
    m_useVertexShader = 0;
    // Cleared as well, so a later SetVertexShader does not pick up the old block; SetVSParams has
    // to be called again.
    m_useVSParams = 0;
}

void CASMShader::SetVSParams(VSParamHandle params) {
    // Takes effect only together with a vertex shader, as Apply looks at the block only in that
    // branch.
    m_vsParams = params;
    m_useVSParams = 1;
}

void CASMShader::SetPixelShader(PixelShaderHandle shader) {
    m_pixelShader = shader;
    m_usePixelShader = 1;
}

void CASMShader::ClearPixelShader() {
    m_usePixelShader = 0;
    // As with the vertex stage, the next pixel shader starts without a block.
    m_usePSParams = 0;
}

void CASMShader::SetPSParams(PSParamHandle params) {
    m_psParams = params;
    m_usePSParams = 1;
}

} // namespace RenderSystem
