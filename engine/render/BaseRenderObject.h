#pragma once
// A render object: its transform, depth and blend presets, four texture stages, a model that
// draws and a shader that sets the shaders. Objects live in their handle manager and are
// submitted by handle, every frame anew, into the rendering manager's tables.

#include "engine/core/QZFixedVector.h"
#include "engine/core/QZHandleManager.h"
#include "engine/core/QZPool.h"
#include "engine/render/RenderElementManager.h"
#include "platform/d3d9/D3DX.h"

#include <cstdint>

struct _tagRenderObject;

namespace RenderSystem {

class IRenderModel;
class IShader;

using RenderObjectHandle = Handle<_tagRenderObject>;

constexpr int kTransformNormal = 0;
constexpr int kTransformBillboard = 1;
constexpr std::uint32_t kRenderStages = 4;

class CSpriteTextureInfoNode : public QZLib::QZPool<CSpriteTextureInfoNode> {
public:
    using TextureHandle = CRenderElementManager::TextureHandle;

    CSpriteTextureInfoNode() = default;
    virtual ~CSpriteTextureInfoNode() = default;

    virtual void SetStage(std::uint32_t stage) { m_stage = stage; }
    virtual void SetEnabled(int enabled) { m_enabled = enabled; }
    virtual void SetTexture(TextureHandle texture) { m_texture = texture; }
    virtual void ClearStagePresets() { m_stagePresets.Clear(); }
    // Ignored when 32 are held.
    virtual void PushStagePreset(std::uint32_t index);
    virtual void ClearSamplerPresets() { m_samplerPresets.Clear(); }
    // Ignored when 16 are held.
    virtual void PushSamplerPreset(std::uint32_t index);
    // Disabled: unbinds the stage. Enabled: binds the texture, then the stage and sampler
    // presets in order.
    virtual void Apply();

    int IsEnabled() const { return m_enabled; }
    std::uint32_t GetStage() const { return m_stage; }
    TextureHandle GetTexture() const { return m_texture; }
    const QZLib::fixed_vector<unsigned long, 32>& GetStagePresets() const { return m_stagePresets; }
    const QZLib::fixed_vector<unsigned long, 16>& GetSamplerPresets() const {
        return m_samplerPresets;
    }

private:
    int m_enabled = 1;
    std::uint32_t m_stage = 0;
    TextureHandle m_texture;
    QZLib::fixed_vector<unsigned long, 32> m_stagePresets;
    QZLib::fixed_vector<unsigned long, 16> m_samplerPresets;
};

class CBaseRenderObject {
public:
    CBaseRenderObject();
    CBaseRenderObject(const CBaseRenderObject&) = delete;
    CBaseRenderObject& operator=(const CBaseRenderObject&) = delete;
    // Deletes the model and the shader.
    virtual ~CBaseRenderObject();

    virtual void ReleaseModelAndShader();
    // Stage i gets number i and is disabled.
    virtual void InitStages();
    virtual void ClearPresets() { m_depthPresets.Clear(); }
    // Ignored when 32 are held.
    virtual void PushPreset(std::uint32_t index);
    // rotation x S x T into the current world matrix.
    virtual void BuildWorldMatrix();
    // S x rotation x billboard x T into the current world matrix.
    virtual void BuildBillboardWorldMatrix();
    // The world matrix by the transform mode (another mode keeps the previous object's),
    // the depth presets, the blend preset, the cull mode, the shader (or none with the world
    // transform), the four stages, then the model's draw. A shader that reports a missing
    // shader stops the draw.
    virtual HRESULT Render();
    // z of the position through the view-projection, without the divide by w.
    virtual float GetDepthKey() const;
    // Takes ownership; the old one is deleted.
    virtual void SetModel(IRenderModel* model);
    virtual void SetShader(IShader* shader);

    void SetPosition(float x, float y, float z) { m_position = D3DXVECTOR3(x, y, z); }
    void SetScale(float x, float y, float z) { m_scale = D3DXVECTOR3(x, y, z); }
    void SetRotation(const D3DXMATRIX& rotation) { m_rotation = rotation; }
    void SetTransformMode(int mode) { m_transformMode = mode; }
    void SetCullMode(DWORD cullMode) { m_cullMode = cullMode; }
    void SetBlendPreset(std::uint32_t index) { m_blendPreset = index; }

    const D3DXVECTOR3& GetPosition() const { return m_position; }
    const D3DXVECTOR3& GetScale() const { return m_scale; }
    const D3DXMATRIX& GetRotation() const { return m_rotation; }
    int GetTransformMode() const { return m_transformMode; }
    DWORD GetCullMode() const { return m_cullMode; }
    std::uint32_t GetBlendPreset() const { return m_blendPreset; }
    const QZLib::fixed_vector<unsigned long, 32>& GetDepthPresets() const {
        return m_depthPresets;
    }
    // Null past stage 3.
    CSpriteTextureInfoNode* GetStage(std::uint32_t stage);
    const CSpriteTextureInfoNode* GetStage(std::uint32_t stage) const;
    IRenderModel* GetModel() const { return m_model; }
    IShader* GetShader() const { return m_shader; }

private:
    D3DXVECTOR3 m_position;
    D3DXVECTOR3 m_scale{1.0f, 1.0f, 1.0f};
    D3DXMATRIX m_rotation;
    int m_transformMode = kTransformNormal;
    DWORD m_cullMode = 1;
    QZLib::fixed_vector<unsigned long, 32> m_depthPresets;
    std::uint32_t m_blendPreset = 0;
    // In the object itself, so drawing it reads one block of memory.
    CSpriteTextureInfoNode m_stages[kRenderStages];
    IRenderModel* m_model = nullptr;
    IShader* m_shader = nullptr;
};

using RenderObjectManager = CQZHandleManager<CBaseRenderObject, RenderObjectHandle>;
// Never destroyed, so the rendering manager's own teardown can always release it; what it
// still holds then stays reachable.
extern RenderObjectManager& g_RenderObjectManager;

// A registered object with its stages initialised, its handle written; null, with the handle
// untouched, when the manager is full.
CBaseRenderObject* CreateRenderObject(RenderObjectHandle* handle);

} // namespace RenderSystem
