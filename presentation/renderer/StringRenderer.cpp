/*
 * Draws a text buffer's glyphs by writing their rectangles into shader registers, 125 glyphs to a
 * batch. Batch 0 uses the handles of the base class and later ones live in m_extra; MakeBatch
 * builds both sorts, and BatchAt adds the later ones as Draw reaches them. Draw pulls glyphs
 * through the buffer's own cursor, fills a batch, submits it and goes on until the buffer has no
 * more. Extra batches are kept for later frames until ReleaseResources.
 */
#include "presentation/renderer/StringRenderer.h"

#include "engine/core/QZSingleton.h"
#include "engine/render/ASMShader.h"
#include "engine/render/RenderModel.h"
#include "engine/render/RenderingManager.h"
#include "engine/render/ResourceManager.h"
#include "presentation/text/StringRendererManager.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kStringMesh = 3;
constexpr int kStringVertexShader = 3;
constexpr uint32_t kDepthPreset = 1;

} // namespace

CStringRenderer::~CStringRenderer() {
    // The qualified name states which version runs: in a destructor, a virtual call does not reach
    // a derived class.
    CStringRenderer::ReleaseResources();
}

void CStringRenderer::ReleaseResources() {
    // The extra batches hold only handles, so clearing the vector alone would leave their objects
    // and blocks in the two managers.
    for (Batch& batch : m_extra) {
        RenderSystem::g_RenderObjectManager.Remove(&batch.object);
        g_VSParamManager.Remove(&batch.params);
    }
    m_extra.clear();
    BaseNovelRenderObject::ReleaseResources();
}

CStringRenderTexture* CStringRenderer::Buffer() const {
    CStringRendererManager* buffers = CStringRendererManager::GetInstancePtr();
    return buffers != nullptr ? buffers->GetTextBuffer(m_source) : nullptr;
}

void CStringRenderer::CreateRenderObject() {
    CreateShader();
}

bool CStringRenderer::MakeBatch(RenderSystem::RenderObjectHandle& objectHandle,
                                VSParamHandle& paramsHandle) const {
    using namespace RenderSystem;
    CBaseRenderObject* object = RenderSystem::CreateRenderObject(&objectHandle);
    CVSParamInfo* params = object != nullptr ? CreateVSParamInfo(&paramsHandle) : nullptr;
    // Either failure ends here: with no object, params is null as well, and with no parameter
    // block the object just made is taken back.
    if (params == nullptr) {
        g_RenderObjectManager.Remove(&objectHandle);
        return false;
    }
    object->SetScale(1.0f, 1.0f, 1.0f);
    object->SetTransformMode(kTransformNormal);
    object->SetCullMode(D3DCULL_NONE);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    object->SetRotation(identity);
    object->ClearPresets();
    object->PushPreset(kDepthPreset);
    // All stages are switched off first, so that only stage 0, enabled below, takes part.
    for (uint32_t i = 0; i < kRenderStages; ++i) {
        object->GetStage(i)->SetEnabled(0);
    }
    CSpriteTextureInfoNode* stage = object->GetStage(0);
    stage->SetEnabled(1);
    stage->PushStagePreset(0);
    stage->PushSamplerPreset(0);
    // Each batch gets a mesh object of its own, because Draw sets the range on it to that batch's
    // glyph count.
    object->SetModel(new CRenderMesh(*g_ResourceManager.m_meshes.Get(kStringMesh)));

    params->worldViewProjectionRegister = 0;
    params->registers[4] = D3DXVECTOR4(1.0f, 0.0f, 0.0f, 0.0f);
    params->registers[5] = m_colour;
    // Registers 0 to 5 are in use before any glyph is written; Draw raises the count as glyphs
    // fill those from 6 up.
    params->count = kFirstGlyphRegister;
    auto* shader = new CASMShader();
    shader->SetVertexShader(*g_ResourceManager.m_vertexShaders.Get(kStringVertexShader));
    shader->SetVSParams(paramsHandle);
    object->SetShader(shader);
    return true;
}

void CStringRenderer::CreateShader() {
    // Releasing first lets this run again without leaving the earlier object or extra batches
    // behind.
    ReleaseResources();
    MakeBatch(m_object, m_params);
}

RenderSystem::CBaseRenderObject* CStringRenderer::GetBatchObject(size_t batch) const {
    if (batch == 0) {
        return GetRenderObject();
    }
    // Batch b sits at m_extra[b - 1], so b equal to the size is still valid.
    return batch <= m_extra.size()
               ? RenderSystem::g_RenderObjectManager.Get(m_extra[batch - 1].object)
               : nullptr;
}

CVSParamInfo* CStringRenderer::GetBatchParams(size_t batch) const {
    if (batch == 0) {
        return Params();
    }
    return batch <= m_extra.size() ? g_VSParamManager.Get(m_extra[batch - 1].params) : nullptr;
}

bool CStringRenderer::BatchAt(size_t batch, RenderSystem::CBaseRenderObject*& object,
                              CVSParamInfo*& params) {
    // Only the batch right after the last can be added, which suits Draw as it asks for 0, 1, 2 in
    // turn. It is stored only once complete, so a failure leaves m_extra unchanged.
    if (batch == m_extra.size() + 1) {
        Batch made;
        if (!MakeBatch(made.object, made.params)) {
            return false;
        }
        m_extra.push_back(made);
    }
    object = GetBatchObject(batch);
    params = GetBatchParams(batch);
    return object != nullptr && params != nullptr;
}

void CStringRenderer::SetSource(uint32_t index) {
    if (static_cast<int32_t>(index) == m_source) {
        return;
    }
    CStringRendererManager* buffers = CStringRendererManager::GetInstancePtr();
    CStringRenderTexture* buffer =
        buffers != nullptr ? buffers->GetTextBuffer(static_cast<int32_t>(index)) : nullptr;
    if (buffer == nullptr) {
        return;
    }
    // Only batch 0 gets the texture here; Draw sets it on every batch it submits.
    if (RenderSystem::CBaseRenderObject* object = GetRenderObject()) {
        object->GetStage(0)->SetTexture(buffer->GetTexture());
    }
    m_source = static_cast<int32_t>(index);
}

void CStringRenderer::SetColor(float r, float g, float b, float a) {
    m_colour = D3DXVECTOR4(r, g, b, a);
    // The bound is inclusive because batch 0 is not counted in m_extra.
    for (size_t batch = 0; batch <= m_extra.size(); ++batch) {
        if (CVSParamInfo* params = GetBatchParams(batch)) {
            params->registers[5] = m_colour;
        }
    }
}

void CStringRenderer::Draw() {
    CStringRenderTexture* buffer = Buffer();
    auto* rendering = CQZSingleton<RenderSystem::CRenderingManager>::PeekInstance();
    if (m_rendering == 0 || buffer == nullptr || rendering == nullptr) {
        return;
    }
    // Direct3D 9 puts pixel centres at whole coordinates, so the half-pixel shift lines texels up
    // with pixels. The floor drops fractions first: x 100.7 becomes 99.5.
    const D3DXVECTOR3 position(std::floor(m_position.x) - 0.5f, std::floor(m_position.y) - 0.5f,
                               m_position.z);
    TextRect place;
    TextRect texels;
    buffer->ResetDrawCursor();
    // One glyph is always fetched ahead. Exactly 125 glyphs therefore end without an empty second
    // batch, and with 126 the last one waits in place and texels while the next batch is set up.
    bool more = buffer->NextGlyph(place, texels);
    for (size_t batch = 0; more; ++batch) {
        RenderSystem::CBaseRenderObject* object = nullptr;
        CVSParamInfo* params = nullptr;
        if (!BatchAt(batch, object, params)) {
            // Batches submitted before this one stay in the layer; the rest of the text is left
            // out of this frame.
            return;
        }
        uint32_t n = 0;
        for (; more && n < kGlyphsPerDraw; ++n, more = buffer->NextGlyph(place, texels)) {
            // Glyph 0 takes registers 6 and 7, glyph 124 takes 254 and 255.
            const int reg = kFirstGlyphRegister + 2 * static_cast<int>(n);
            params->registers[reg] = D3DXVECTOR4(place.left, place.top, place.right, place.bottom);
            params->registers[reg + 1] =
                D3DXVECTOR4(texels.left, texels.top, texels.right, texels.bottom);
        }
        params->registers[5] = m_colour;
        // The count never falls: after one full batch it stays 256, even when a later text is
        // shorter. The range set below is what limits the glyphs drawn.
        params->count = std::max(params->count, kFirstGlyphRegister + 2 * static_cast<int>(n));
        // Buffers are made anew at every scene entry, so an index may name a new texture.
        object->GetStage(0)->SetTexture(buffer->GetTexture());
        object->SetBlendPreset(m_blend);
        object->SetPosition(position.x, position.y, position.z);
        // Four vertices and two triangles per glyph: a batch of 50 draws 200 vertices and 100
        // triangles, leaving older rectangles in higher registers unused.
        object->GetModel()->SetRange(0, 0, 4 * n, 0, 2 * n);
        rendering->AddObject(m_registTable, batch == 0 ? m_object : m_extra[batch - 1].object);
    }
}

void CStringRenderer::Reapply() {
    ReapplyBase();
    const int32_t saved = m_source;
    // Resetting the index gets past SetSource's test for an unchanged one, so the texture is bound
    // again. If the buffer does not exist, the index remains -1.
    m_source = -1;
    SetSource(static_cast<uint32_t>(saved));
}
