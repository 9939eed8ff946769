/*
 * Draws one part of a parts texture by passing its position values, texture coordinates and colour
 * to the shader in registers 5 to 7. Draw looks up source and part afresh each time, so the
 * setters only store numbers. WriteKind and ReadKind must handle the pattern in the same place,
 * straight after the base fields.
 */
#include "presentation/renderer/TexturePartRenderer.h"

#include "presentation/source/PartsTexture.h"

void CTexturePartRenderer::CreateRenderObject() {
    CreateObject({0, 0, 0, 1, false});
}

void CTexturePartRenderer::Draw() {
    RenderSystem::CBaseRenderObject* object = GetRenderObject();
    CVSParamInfo* params = Params();
    if (m_rendering == 0 || object == nullptr || params == nullptr) {
        return;
    }
    const RenderSource::CPartsTexture* source = PartsSource(uint32_t(m_source));
    if (source == nullptr) {
        return;
    }
    // The default pattern -1 goes in as 4294967295; when no part is found, the draw ends before
    // the stage or a register is touched.
    const CPartsInfo3* part = source->GetParts().Get(uint32_t(m_pattern));
    if (part == nullptr) {
        return;
    }
    object->GetStage(0)->SetTexture(source->GetTexture());
    params->registers[5] = D3DXVECTOR4(part->p0, part->p1, part->p2, part->p3);
    params->registers[6] = D3DXVECTOR4(part->u0, part->v0, part->u1, part->v1);
    params->registers[7] = m_colour;
    ChooseSampling(*object, 1);
    Submit(*object, true);
}

void CTexturePartRenderer::Reapply() {
    ReapplyBase();
    if (m_rendering == 0) {
        return;
    }
    const int32_t source = m_source;
    // Both setters here store whatever they get, so source and pattern end with the numbers they
    // began with.
    m_source = -1;
    SetSource(uint32_t(source));
    const int32_t pattern = m_pattern;
    m_pattern = -1;
    SetPatNo(uint32_t(pattern));
}

void CTexturePartRenderer::WriteKind(QZLib::binary_ostream<256>& out) const {
    BaseNovelRenderObject::WriteKind(out);
    QZLib::WriteLE(out, m_pattern);
}

void CTexturePartRenderer::ReadKind(QZLib::binary_istream& in, RendererRecord& record) const {
    BaseNovelRenderObject::ReadKind(in, record);
    record.pattern = QZLib::ReadLE<int32_t>(in);
}

void CTexturePartRenderer::RestoreKind(const RendererRecord& record) {
    BaseNovelRenderObject::RestoreKind(record);
    m_pattern = record.pattern;
}
