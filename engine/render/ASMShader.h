#pragma once
// The shader binding of a render object: a vertex shader with its parameter block, which gets
// the object's world-view-projection matrix, and a pixel shader with its block. A flag clear
// means the fixed-function stage.

#include "engine/core/QZHandleManager.h"
#include "engine/core/QZPool.h"
#include "engine/render/Shader.h"
#include "engine/render/ShaderParamInfo.h"

struct _tagQZVertexShader;
struct _tagQZPixelShader;

namespace RenderSystem {

class CASMShader : public IShader, public QZLib::QZPool<CASMShader> {
public:
    using VertexShaderHandle = Handle<_tagQZVertexShader>;
    using PixelShaderHandle = Handle<_tagQZPixelShader>;

    CASMShader() = default;

    // 0, with one log line per handle, when a shader it names is missing: the shaders bound
    // before would read this object's registers as something else.
    int Apply() override;
    virtual void SetVertexShader(VertexShaderHandle shader);
    // The vertex shader and its parameters.
    virtual void ClearVertexShader();
    virtual void SetVSParams(VSParamHandle params);
    virtual void ClearVSParams() { m_useVSParams = 0; }
    virtual void SetPixelShader(PixelShaderHandle shader);
    // The pixel shader and its parameters.
    virtual void ClearPixelShader();
    virtual void SetPSParams(PSParamHandle params);
    virtual void ClearPSParams() { m_usePSParams = 0; }

    // Null handles when unused.
    VertexShaderHandle GetVertexShader() const {
        return m_useVertexShader != 0 ? m_vertexShader : VertexShaderHandle();
    }
    PixelShaderHandle GetPixelShader() const {
        return m_usePixelShader != 0 ? m_pixelShader : PixelShaderHandle();
    }
    VSParamHandle GetVSParams() const { return m_vsParams; }
    PSParamHandle GetPSParams() const { return m_psParams; }

private:
    int m_useVertexShader = 0;
    VertexShaderHandle m_vertexShader;
    int m_useVSParams = 0;
    VSParamHandle m_vsParams;
    int m_usePixelShader = 0;
    PixelShaderHandle m_pixelShader;
    int m_usePSParams = 0;
    PSParamHandle m_psParams;
};

} // namespace RenderSystem
