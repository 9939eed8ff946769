/*
 * Turns the settings stored in a render object into device state and a draw call. An object is
 * created into the global handle manager with its texture stages switched off, then configured by
 * its user, and Render replays the settings in a fixed order. The world matrix passes through the
 * global g_CurrentWorld, and presets are looked up by number in the global state manager, so those
 * presets must be registered before anything is rendered.
 */
#include "engine/render/BaseRenderObject.h"

#include "engine/graphics/DirectXGraphics.h"
#include "engine/render/RenderMatrices.h"
#include "engine/render/RenderModel.h"
#include "engine/render/RenderStateManager.h"
#include "engine/render/Shader.h"

#include <memory>

namespace RenderSystem {

RenderObjectManager& g_RenderObjectManager = *new RenderObjectManager();

void CSpriteTextureInfoNode::PushStagePreset(std::uint32_t index) {
    if (unsigned long* slot = m_stagePresets.PushBack()) {
        *slot = index;
    }
}

void CSpriteTextureInfoNode::PushSamplerPreset(std::uint32_t index) {
    if (unsigned long* slot = m_samplerPresets.PushBack()) {
        *slot = index;
    }
}

void CSpriteTextureInfoNode::Apply() {
    CRenderElementManager* elements = CRenderElementManager::GetInstancePtr();
    // A disabled stage returns before the presets, so its stage and sampler states stay as the
    // last user left them.
    if (m_enabled == 0) {
        if (elements != nullptr) {
            elements->ClearTexture(m_stage);
        }
        return;
    }
    if (elements != nullptr) {
        elements->SetTexture(m_stage, m_texture);
    }
    for (unsigned long index : m_stagePresets) {
        g_RenderStateManager.ApplyTextureStagePreset(static_cast<std::uint32_t>(index), m_stage);
    }
    for (unsigned long index : m_samplerPresets) {
        g_RenderStateManager.ApplySamplerPreset(static_cast<std::uint32_t>(index), m_stage);
    }
}

CBaseRenderObject::CBaseRenderObject() {
    // The member has no initialiser in the class, so this makes an object unrotated until
    // SetRotation is called.
    D3DXMatrixIdentity(&m_rotation);
}

CBaseRenderObject::~CBaseRenderObject() {
    // A virtual call from a destructor runs this class's version, so an override in a derived
    // class is not reached from here.
    ReleaseModelAndShader();
}

void CBaseRenderObject::ReleaseModelAndShader() {
    delete m_model;
    m_model = nullptr;
    delete m_shader;
    m_shader = nullptr;
}

// A stage node starts out enabled with number 0, so without this all four would act on device
// stage 0.
void CBaseRenderObject::InitStages() {
    for (std::uint32_t i = 0; i < kRenderStages; ++i) {
        m_stages[i].SetStage(i);
        m_stages[i].SetEnabled(0);
    }
}

void CBaseRenderObject::PushPreset(std::uint32_t index) {
    if (unsigned long* slot = m_depthPresets.PushBack()) {
        *slot = index;
    }
}

void CBaseRenderObject::BuildWorldMatrix() {
    D3DXMATRIX scaling;
    D3DXMATRIX translation;
    D3DXMatrixScaling(&scaling, m_scale.x, m_scale.y, m_scale.z);
    D3DXMatrixTranslation(&translation, m_position.x, m_position.y, m_position.z);
    // D3DX multiplies row vectors, so the leftmost matrix acts first and the scale runs along the
    // world axes. With a 90 degree turn about z and scale (2, 1, 1), the point (1, 0, 0) ends at
    // (0, 1, 0); the billboard order, which scales first, takes it to (0, 2, 0) before the
    // billboard turn.
    g_CurrentWorld = m_rotation * scaling * translation;
}

void CBaseRenderObject::BuildBillboardWorldMatrix() {
    D3DXMATRIX scaling;
    D3DXMATRIX translation;
    D3DXMatrixScaling(&scaling, m_scale.x, m_scale.y, m_scale.z);
    D3DXMatrixTranslation(&translation, m_position.x, m_position.y, m_position.z);
    g_CurrentWorld = scaling * m_rotation * g_BillboardMatrix * translation;
}

HRESULT CBaseRenderObject::Render() {
    if (m_transformMode == kTransformNormal) {
        BuildWorldMatrix();
    } else if (m_transformMode == kTransformBillboard) {
        BuildBillboardWorldMatrix();
    }
    // The depth presets of CBaseAppRenderProcess all set the same three states, so when several
    // are pushed the last one decides.
    for (unsigned long index : m_depthPresets) {
        g_RenderStateManager.ApplyDepthPreset(static_cast<std::uint32_t>(index));
    }
    g_RenderStateManager.ApplyBlendPreset(m_blendPreset);
    IDirect3DDevice9* device = g_pD3DDevice;
    if (device != nullptr) {
        device->SetRenderState(D3DRS_CULLMODE, m_cullMode);
    }
    bool drawable = true;
    if (m_shader != nullptr) {
        drawable = m_shader->Apply() != 0;
    } else if (device != nullptr) {
        // Shaders left bound by an earlier object would otherwise process this one. The world
        // transform is set only on this fixed-function path.
        device->SetVertexShader(nullptr);
        device->SetPixelShader(nullptr);
        device->SetTransform(D3DTS_WORLD, &g_CurrentWorld);
    }
    for (CSpriteTextureInfoNode& stage : m_stages) {
        stage.Apply();
    }
    // An object without a model succeeds even if its shader failed, and by this point its states
    // and textures are already on the device.
    if (m_model == nullptr) {
        return S_OK;
    }
    if (!drawable) {
        return E_FAIL;
    }
    return m_model->Draw();
}

float CBaseRenderObject::GetDepthKey() const {
    D3DXVECTOR4 out;
    // The undivided z grows evenly with distance. For a left-handed perspective with planes at 1
    // and 101, view depths 11 and 51 give 10.1 and 50.5.
    D3DXVec3Transform(&out, &m_position, &g_ViewProjection);
    return out.z;
}

void CBaseRenderObject::SetModel(IRenderModel* model) {
    // Setting the model already held must do nothing, or it would be deleted and then kept as a
    // dangling pointer.
    if (model != m_model) {
        delete m_model;
        m_model = model;
    }
}

void CBaseRenderObject::SetShader(IShader* shader) {
    if (shader != m_shader) {
        delete m_shader;
        m_shader = shader;
    }
}

CSpriteTextureInfoNode* CBaseRenderObject::GetStage(std::uint32_t stage) {
    return stage < kRenderStages ? &m_stages[stage] : nullptr;
}

const CSpriteTextureInfoNode* CBaseRenderObject::GetStage(std::uint32_t stage) const {
    return stage < kRenderStages ? &m_stages[stage] : nullptr;
}

CBaseRenderObject* CreateRenderObject(RenderObjectHandle* handle) {
    auto object = std::make_unique<CBaseRenderObject>();
    // The raw pointer is taken before the move empties the unique_ptr.
    CBaseRenderObject* made = object.get();
    made->InitStages();
    return AddOwned(g_RenderObjectManager, std::move(object), handle) != 0 ? made : nullptr;
}

} // namespace RenderSystem
