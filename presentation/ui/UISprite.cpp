/*
 * Builds a render object with its shader parameter block once, then reuses the pair for one sprite
 * or a batch. Create sets what stays fixed; each Draw looks both up by handle, writes the texture
 * and transform and submits the object to a render table. A single sprite writes its registers in
 * Draw, while a batch collects them beforehand through Begin and Add.
 */
#include "presentation/ui/UISprite.h"

#include "engine/core/QZSingleton.h"
#include "engine/render/ASMShader.h"
#include "engine/render/RenderModel.h"
#include "engine/render/RenderingManager.h"
#include "engine/render/ResourceManager.h"

#include <algorithm>

namespace {

constexpr int kMatrixRegister = 0;
constexpr int kFirstSpriteRegister = 5;

// The count covers registers from c0 up and never shrinks here, so a smaller batch after a larger
// one keeps the larger count.
void Raise(CVSParamInfo& params, int count) {
    params.count = std::max(params.count, count);
}

D3DXVECTOR4 Rectangle(const CPartsInfo3& part) {
    return D3DXVECTOR4(part.p0, part.p1, part.p2, part.p3);
}

D3DXVECTOR4 TextureRectangle(const CPartsInfo3& part) {
    return D3DXVECTOR4(part.u0, part.v0, part.u1, part.v1);
}

} // namespace

void CUISpriteObject::Release() {
    RenderSystem::g_RenderObjectManager.Remove(&m_object);
    g_VSParamManager.Remove(&m_params);
}

bool CUISpriteObject::Create(int mesh, int vertexShader) {
    // A second Setup replaces the old pair instead of leaving it in the managers.
    Release();
    RenderSystem::CBaseRenderObject* object = RenderSystem::CreateRenderObject(&m_object);
    CVSParamInfo* params = CreateVSParamInfo(&m_params);
    // One of the two may have been made while the other failed; Release drops whichever exists.
    if (object == nullptr || params == nullptr) {
        Release();
        return false;
    }
    object->SetTransformMode(RenderSystem::kTransformNormal);
    object->SetCullMode(D3DCULL_NONE);
    object->ClearPresets();
    object->PushPreset(0);
    object->SetBlendPreset(0);
    object->InitStages();
    RenderSystem::CSpriteTextureInfoNode* stage = object->GetStage(0);
    stage->SetEnabled(1);
    stage->ClearStagePresets();
    stage->PushStagePreset(0);
    stage->ClearSamplerPresets();
    stage->PushSamplerPreset(0);
    // Each object gets a model of its own, so the range a batch sets in Draw belongs to that
    // batch.
    object->SetModel(
        new RenderSystem::CRenderMesh(*RenderSystem::g_ResourceManager.m_meshes.Get(mesh)));
    auto* shader = new RenderSystem::CASMShader();
    shader->SetVertexShader(*RenderSystem::g_ResourceManager.m_vertexShaders.Get(vertexShader));
    shader->SetVSParams(m_params);
    object->SetShader(shader);
    params->worldViewProjectionRegister = kMatrixRegister;
    params->registers[4] = D3DXVECTOR4(1.0f, 0.0f, 0.0f, 0.0f);
    // A count, not an index: c0 to c4 are five registers.
    Raise(*params, 5);
    return true;
}

void CUISpriteObject::Submit(RenderSystem::RenderObjectHandle handle, std::int32_t table) {
    RenderSystem::CRenderingManager* manager =
        CQZSingleton<RenderSystem::CRenderingManager>::PeekInstance();
    // PeekInstance can give null, in which case the frame's draw is dropped. The sign test must
    // precede the cast, which would turn -1 into a huge table number.
    if (manager != nullptr && table >= 0) {
        manager->AddObject(static_cast<std::uint32_t>(table), handle);
    }
}

void CUISprite::Draw(const D3DXVECTOR3& base, const CUIRenderInfo& info,
                     const ResourceList& resources, std::int32_t table) {
    if (info.visible == 0) {
        return;
    }
    const ResourceInfo* resource = FindResource(resources, info.resourceIndex);
    // Looked up before anything is written, so a bad resource or pattern leaves the object and its
    // registers untouched.
    const CPartsInfo3* part = resource != nullptr ? FindPart(*resource, info.pattern) : nullptr;
    RenderSystem::CBaseRenderObject* object = nullptr;
    CVSParamInfo* params = nullptr;
    if (part == nullptr || !Find(&object, &params)) {
        return;
    }
    params->registers[5] = Rectangle(*part);
    params->registers[6] = TextureRectangle(*part);
    params->registers[7] = info.colour;
    Raise(*params, 8);
    object->GetStage(0)->SetTexture(resource->texture);
    const D3DXVECTOR3 at = base + info.offset;
    // Direct3D 9 puts pixel centres on whole coordinates, so the half pixel lines texels up with
    // pixels: x 100 becomes 99.5.
    object->SetPosition(at.x - 0.5f, at.y - 0.5f, at.z);
    object->SetScale(info.scale.x, info.scale.y, info.scale.z);
    object->SetRotation(info.rotation);
    Submit(m_object, table);
}

bool CUISpriteBatch::Add(const CPartsInfo3& part, const D3DXVECTOR4& colour,
                         const D3DXVECTOR3& offset) {
    CVSParamInfo* params = g_VSParamManager.Get(m_params);
    // Both tests come before the first write, so a refused sprite changes neither registers nor
    // count.
    if (m_count >= kMaxSprites || params == nullptr) {
        return false;
    }
    // Sprite 2 starts at 5 + 8 = 13, fills c13 to c16 and raises the count to 17.
    const int first = kFirstSpriteRegister + 4 * static_cast<int>(m_count);
    params->registers[first] = Rectangle(part);
    params->registers[first + 1] = TextureRectangle(part);
    params->registers[first + 2] = colour;
    params->registers[first + 3] = D3DXVECTOR4(offset.x, offset.y, offset.z, 0.0f);
    Raise(*params, first + 4);
    ++m_count;
    return true;
}

// Leaves m_count as it is, so without a Begin the next frame's sprites are added after these.
void CUISpriteBatch::Draw(const D3DXVECTOR3& base, Handle<_tagQZTexture> texture,
                          std::int32_t table) {
    RenderSystem::CBaseRenderObject* object = nullptr;
    CVSParamInfo* params = nullptr;
    if (m_count == 0 || !Find(&object, &params)) {
        return;
    }
    if (RenderSystem::IRenderModel* model = object->GetModel()) {
        // Four vertices and two triangles a sprite: three sprites give 12 and 6. This keeps
        // registers left from a larger batch out of the draw.
        model->SetRange(0, 0, 4 * m_count, 0, 2 * m_count);
    }
    object->GetStage(0)->SetTexture(texture);
    object->SetPosition(base.x - 0.5f, base.y - 0.5f, base.z);
    object->SetScale(1.0f, 1.0f, 1.0f);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    object->SetRotation(identity);
    Submit(m_object, table);
}
