/*
 * Holds the placement, colour, layer and source of one drawn picture or polygon and turns them
 * into a render object queued with the rendering manager. CreateObject builds the object, its
 * model, its shader binding and its parameter block, and Submit later places the object and queues
 * it. Write and ReadRecord must agree field by field. Restore only stores a record's values, so
 * ReapplyBase exists to send them through the virtual setters again.
 */
#include "presentation/renderer/BaseNovelRenderObject.h"

#include "engine/graphics/QZDefoTexture.h"
#include "engine/render/ASMShader.h"
#include "engine/render/RenderModel.h"
#include "engine/render/RenderingManager.h"
#include "engine/render/ResourceManager.h"
#include "presentation/source/RenderSourceManager.h"

#include <cmath>

namespace {

void WriteVector3(QZLib::binary_ostream<256>& out, const D3DXVECTOR3& v) {
    QZLib::WriteF32(out, v.x);
    QZLib::WriteF32(out, v.y);
    QZLib::WriteF32(out, v.z);
}

// Separate statements fix the reading order x, y, z; as arguments of one constructor call the
// three reads could run in any order.
D3DXVECTOR3 ReadVector3(QZLib::binary_istream& in) {
    D3DXVECTOR3 v;
    v.x = QZLib::ReadF32(in);
    v.y = QZLib::ReadF32(in);
    v.z = QZLib::ReadF32(in);
    return v;
}

} // namespace

BaseNovelRenderObject::~BaseNovelRenderObject() {
    // Derived parts are already destroyed at this point, so whatever a kind holds beyond these
    // three handles is its own to free.
    BaseNovelRenderObject::ReleaseResources();
}

void BaseNovelRenderObject::ReleaseResources() {
    RenderSystem::g_RenderObjectManager.Remove(&m_object);
    g_VSParamManager.Remove(&m_params);
    g_PSParamManager.Remove(&m_psParams);
}

RenderSystem::CBaseRenderObject* BaseNovelRenderObject::GetRenderObject() const {
    return RenderSystem::g_RenderObjectManager.Get(m_object);
}

CVSParamInfo* BaseNovelRenderObject::Params() const {
    return g_VSParamManager.Get(m_params);
}

// Each part is tried only when the one before it exists, so the single test below covers every
// failure, and ReleaseResources then drops whatever was already made. A missing pixel-shader block
// counts as a failure only when the look asks for one.
void BaseNovelRenderObject::CreateObject(const Look& look) {
    using namespace RenderSystem;
    CBaseRenderObject* object = RenderSystem::CreateRenderObject(&m_object);
    CVSParamInfo* params = object != nullptr ? CreateVSParamInfo(&m_params) : nullptr;
    CPSParamInfo* psParams =
        params != nullptr && look.pixelShader ? CreatePSParamInfo(&m_psParams) : nullptr;
    if (params == nullptr || (look.pixelShader && psParams == nullptr)) {
        ReleaseResources();
        return;
    }
    object->SetTransformMode(kTransformNormal);
    object->SetCullMode(D3DCULL_NONE);
    object->ClearPresets();
    object->PushPreset(look.depthPreset);
    for (uint32_t i = 0; i < kRenderStages; ++i) {
        CSpriteTextureInfoNode* stage = object->GetStage(i);
        stage->SetEnabled(i < look.stages ? 1 : 0);
        if (i < look.stages) {
            stage->PushStagePreset(0);
            stage->PushSamplerPreset(0);
        }
    }
    object->SetModel(new CRenderMesh(*g_ResourceManager.m_meshes.Get(look.mesh)));

    // The matrix takes c0 to c3, so a count of 8 covers c0 to c7 and a count of 5 ends with c4.
    params->worldViewProjectionRegister = 0;
    // The textured kinds read c4 to c7, the polygon only its colour in c4.
    params->count = look.stages > 0 ? 8 : 5;
    if (look.stages > 0) {
        params->registers[4] = D3DXVECTOR4(1.0f, 0.0f, 0.0f, 0.0f);
    }
    auto* shader = new CASMShader();
    shader->SetVertexShader(*g_ResourceManager.m_vertexShaders.Get(look.vertexShader));
    shader->SetVSParams(m_params);
    if (psParams != nullptr) {
        shader->SetPixelShader(*g_ResourceManager.m_pixelShaders.Get(0));
        shader->SetPSParams(m_psParams);
    }
    object->SetShader(shader);
}

RenderSource::CSingleTexture* BaseNovelRenderObject::SingleSource(uint32_t index) const {
    return m_sources != nullptr ? m_sources->GetSinglePool().Get(index) : nullptr;
}

RenderSource::CPartsTexture* BaseNovelRenderObject::PartsSource(uint32_t index) const {
    return m_sources != nullptr ? m_sources->GetPartsPool().Get(index) : nullptr;
}

RenderSource::CRenderBuffer* BaseNovelRenderObject::BufferSource(uint32_t index) const {
    return m_sources != nullptr ? m_sources->GetRenderBufferPool().Get(index) : nullptr;
}

// Going through the virtual setters gives a kind that overrides one the chance to act on the
// value, which Restore's plain assignments do not. The layer needs no such call, as Submit reads
// it each time.
void BaseNovelRenderObject::ReapplyBase() {
    SetId(m_id);
    SetPosition(m_position.x, m_position.y, m_position.z);
    SetScale(m_scale.x, m_scale.y, m_scale.z);
    SetRoll(m_roll.x, m_roll.y, m_roll.z);
    SetColor(m_colour.x, m_colour.y, m_colour.z, m_colour.w);
    SetBlendRenderState(m_blend);
}

void BaseNovelRenderObject::ChooseSampling(RenderSystem::CBaseRenderObject& object,
                                           uint32_t stages) const {
    // The comparison is exact and includes z: a scale of (1, 1, 1.01) or a yaw of 0.001 is enough
    // to choose preset 1.
    const bool exact = m_scale.x == 1.0f && m_scale.y == 1.0f && m_scale.z == 1.0f &&
                       m_roll.x == 0.0f && m_roll.y == 0.0f && m_roll.z == 0.0f;
    for (uint32_t i = 0; i < stages; ++i) {
        RenderSystem::CSpriteTextureInfoNode* stage = object.GetStage(i);
        stage->ClearSamplerPresets();
        stage->PushSamplerPreset(exact ? 0 : 1);
    }
}

void BaseNovelRenderObject::Submit(RenderSystem::CBaseRenderObject& object, bool textured) const {
    if (textured && g_TextureManager.Get(object.GetStage(0)->GetTexture()) == nullptr) {
        return;
    }
    object.SetBlendPreset(m_blend);
    // An x of 10.7 becomes 9.5, and -0.25 becomes -1.5 because floor rounds down, not towards
    // zero. Direct3D 9 has its pixel centres on whole coordinates, so the half pixel lines texels
    // up with pixels; z is passed on unrounded.
    object.SetPosition(std::floor(m_position.x) - 0.5f, std::floor(m_position.y) - 0.5f,
                       m_position.z);
    // An untextured object gets only its position from here; the stored scale and roll do not
    // reach it.
    if (textured) {
        object.SetScale(m_scale.x, m_scale.y, m_scale.z);
        D3DXMATRIX rotation;
        D3DXMatrixRotationYawPitchRoll(&rotation, m_roll.x, m_roll.y, m_roll.z);
        object.SetRotation(rotation);
    }
    if (auto* rendering = CQZSingleton<RenderSystem::CRenderingManager>::PeekInstance()) {
        rendering->AddObject(m_registTable, m_object);
    }
}

// Seventeen 32-bit values come first, then the kind's own. A change of order, width or count must
// be made in ReadRecord too, and data written before the change would no longer read correctly.
void BaseNovelRenderObject::Write(QZLib::binary_ostream<256>& out) const {
    QZLib::WriteLE(out, m_id);
    QZLib::WriteLE(out, m_rendering);
    QZLib::WriteLE(out, m_registTable);
    WriteVector3(out, m_position);
    WriteVector3(out, m_scale);
    WriteVector3(out, m_roll);
    QZLib::WriteF32(out, m_colour.x);
    QZLib::WriteF32(out, m_colour.y);
    QZLib::WriteF32(out, m_colour.z);
    QZLib::WriteF32(out, m_colour.w);
    QZLib::WriteLE(out, m_blend);
    WriteKind(out);
}

// Fills a separate record and changes nothing in the renderer, so the data can be read first and
// applied later through Restore.
RendererRecord BaseNovelRenderObject::ReadRecord(QZLib::binary_istream& in) const {
    RendererRecord record;
    record.id = QZLib::ReadLE<uint32_t>(in);
    record.rendering = QZLib::ReadLE<int32_t>(in);
    record.registTable = QZLib::ReadLE<uint32_t>(in);
    record.position = ReadVector3(in);
    record.scale = ReadVector3(in);
    record.roll = ReadVector3(in);
    record.colour.x = QZLib::ReadF32(in);
    record.colour.y = QZLib::ReadF32(in);
    record.colour.z = QZLib::ReadF32(in);
    record.colour.w = QZLib::ReadF32(in);
    record.blend = QZLib::ReadLE<uint32_t>(in);
    ReadKind(in, record);
    return record;
}

void BaseNovelRenderObject::Restore(const RendererRecord& record) {
    m_id = record.id;
    m_rendering = record.rendering;
    m_registTable = record.registTable;
    m_position = record.position;
    m_scale = record.scale;
    m_roll = record.roll;
    m_colour = record.colour;
    m_blend = record.blend;
    RestoreKind(record);
}

// WriteKind, ReadKind and RestoreKind go together: a kind that overrides one must keep the other
// two in step, or the fields after it in the stream shift.
void BaseNovelRenderObject::WriteKind(QZLib::binary_ostream<256>& out) const {
    QZLib::WriteLE(out, m_source);
}

void BaseNovelRenderObject::ReadKind(QZLib::binary_istream& in, RendererRecord& record) const {
    record.source = QZLib::ReadLE<int32_t>(in);
}

void BaseNovelRenderObject::RestoreKind(const RendererRecord& record) {
    m_source = record.source;
}
