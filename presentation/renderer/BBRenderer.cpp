/*
 * Draws many textured quads with one render object. Create builds the object, its mesh copy and
 * the vertex registers; Draw then packs each visible billboard's matrix, colour and part data into
 * those registers and queues the object once. The object and parameters are held by handle and
 * looked up again when needed, so Draw does nothing after a failed Create or a Release.
 */
#include "presentation/renderer/BBRenderer.h"

#include "engine/graphics/QZDefoTexture.h"
#include "engine/render/ASMShader.h"
#include "engine/render/RenderModel.h"
#include "engine/render/RenderingManager.h"
#include "engine/render/ResourceManager.h"
#include "presentation/source/RenderSourceManager.h"

BBRenderer::~BBRenderer() {
    BBRenderer::Release();
}

void BBRenderer::Release() {
    RenderSystem::g_RenderObjectManager.Remove(&m_object);
    g_VSParamManager.Remove(&m_params);
}

RenderSystem::CBaseRenderObject* BBRenderer::GetRenderObject() const {
    return RenderSystem::g_RenderObjectManager.Get(m_object);
}

void BBRenderer::Create() {
    using namespace RenderSystem;
    // Frees what an earlier Create made, so calling it again does not leave the old object behind.
    Release();
    for (Billboard& billboard : billboards) {
        billboard.rendering = 0;
    }
    CBaseRenderObject* object = CreateRenderObject(&m_object);
    // Parameters are made only if the object was, so one null test covers both failures and
    // Release clears whichever half exists.
    CVSParamInfo* params = object != nullptr ? CreateVSParamInfo(&m_params) : nullptr;
    if (params == nullptr) {
        Release();
        return;
    }
    object->SetTransformMode(kTransformNormal);
    object->SetCullMode(D3DCULL_NONE);
    object->ClearPresets();
    object->PushPreset(0);
    object->SetPosition(0.0f, 0.0f, 0.0f);
    object->SetScale(1.0f, 1.0f, 1.0f);
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    object->SetRotation(identity);
    CSpriteTextureInfoNode* stage = object->GetStage(0);
    stage->SetEnabled(1);
    stage->PushStagePreset(0);
    stage->PushSamplerPreset(1);
    // A copy of the mesh, because Draw sets its range to suit this renderer's own billboards.
    object->SetModel(new CRenderMesh(*g_ResourceManager.m_meshes.Get(4)));
    params->worldViewProjectionRegister = 0;
    params->registers[4] = D3DXVECTOR4(1.0f, 0.0f, 0.0f, 0.0f);
    params->count = kFirstRegister;
    auto* shader = new CASMShader();
    shader->SetVertexShader(*g_ResourceManager.m_vertexShaders.Get(4));
    shader->SetVSParams(m_params);
    object->SetShader(shader);
}

void BBRenderer::Draw() {
    RenderSystem::CBaseRenderObject* object = GetRenderObject();
    CVSParamInfo* params = g_VSParamManager.Get(m_params);
    if (object == nullptr || params == nullptr || m_sources == nullptr) {
        return;
    }
    const RenderSource::CPartsTexture* source = m_sources->GetPartsPool().Get(m_source);
    if (source == nullptr || g_TextureManager.Get(source->GetTexture()) == nullptr) {
        return;
    }
    // Counts the billboards packed, not those looked at. Skipped ones leave no gap, which matters
    // because the mesh range covers the first quads only.
    int drawn = 0;
    for (const Billboard& billboard : billboards) {
        if (billboard.rendering == 0) {
            continue;
        }
        const CPartsInfo3* part = source->GetParts().Get(billboard.pattern);
        if (part == nullptr) {
            continue;
        }
        D3DXMATRIX scaling;
        D3DXMATRIX rotation;
        D3DXMATRIX translation;
        D3DXMatrixScaling(&scaling, billboard.scale.x, billboard.scale.y, billboard.scale.z);
        D3DXMatrixRotationYawPitchRoll(&rotation, billboard.rotation.x, billboard.rotation.y,
                                       billboard.rotation.z);
        D3DXMatrixTranslation(&translation, billboard.position.x, billboard.position.y,
                              billboard.position.z);
        // Row-vector order: scale first, then rotate, then move, so the position is not itself
        // scaled or turned.
        const D3DXMATRIX world = scaling * rotation * translation;
        D3DXVECTOR4* registers = &params->registers[kFirstRegister + kRegistersEach * drawn];
        // The rows of the transposed matrix are the world matrix's columns.
        for (int row = 0; row < 3; ++row) {
            // Each register holds one column, so a dot product with the position gives one
            // coordinate; the x translation, m[3][0], lands in the first register's w. The fourth
            // column is left out, being 0, 0, 0, 1 for such a matrix.
            registers[row] =
                D3DXVECTOR4(world.m[0][row], world.m[1][row], world.m[2][row], world.m[3][row]);
        }
        registers[3] = billboard.colour;
        registers[4] = D3DXVECTOR4(part->u0, part->v0, part->u1, part->v1);
        registers[5] = D3DXVECTOR4(part->p0, part->p1, part->p2, part->p3);
        ++drawn;
    }
    if (drawn == 0) {
        return;
    }
    // Covers the shared registers and the packed billboards, leaving out stale data from a fuller
    // frame.
    params->count = kFirstRegister + kRegistersEach * drawn;
    object->GetStage(0)->SetTexture(source->GetTexture());
    object->SetBlendPreset(m_blend);
    // Each quad takes four vertices and two triangles, so three billboards give 12 and 6.
    object->GetModel()->SetRange(0, 0, UINT(4 * drawn), 0, UINT(2 * drawn));
    if (auto* rendering = CQZSingleton<RenderSystem::CRenderingManager>::PeekInstance()) {
        rendering->AddObject(m_registTable, m_object);
    }
}
