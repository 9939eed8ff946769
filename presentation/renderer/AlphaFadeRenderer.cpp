/*
 * Keeps the picture's colour and its mask in step with the shader. Each colour change goes to the
 * base class and then to the pixel constants, and the mask goes to texture stage 1 while its pool
 * index is remembered. After a load, RestoreKind brings back only that index; Reapply then binds
 * the texture.
 */
#include "presentation/renderer/AlphaFadeRenderer.h"

#include "presentation/source/SingleTexture.h"

void CAlphaFadeRenderer::CreateShader() {
    CreateObject({1, 0, 0, 2, true});
    if (CVSParamInfo* params = Params()) {
        params->registers[7] = D3DXVECTOR4(1.0f, 1.0f, 1.0f, 1.0f);
    }
    WritePixelColour();
}

void CAlphaFadeRenderer::WritePixelColour() {
    if (CPSParamInfo* params = g_PSParamManager.Get(m_psParams)) {
        params->Set(0, &m_colour, 1);
    }
}

void CAlphaFadeRenderer::SetColor(float r, float g, float b, float a) {
    CSingleTextureRenderer::SetColor(r, g, b, a);
    WritePixelColour();
}

void CAlphaFadeRenderer::SetAlphaSource(uint32_t index) {
    const RenderSource::CSingleTexture* source = SingleSource(index);
    RenderSystem::CBaseRenderObject* object = GetRenderObject();
    if (source == nullptr || object == nullptr) {
        return;
    }
    object->GetStage(1)->SetTexture(source->GetTexture());
    // Stored only once the texture is bound, so a failed lookup keeps the earlier index.
    m_alphaSource = int32_t(index);
}

void CAlphaFadeRenderer::Draw() {
    // The mask is sampled at the picture's coordinates, so it filters as the picture does.
    DrawPicture(2);
}

void CAlphaFadeRenderer::Reapply() {
    CSingleTextureRenderer::Reapply();
    if (m_alphaSource == -1) {
        SetRendering(false);
    } else {
        SetAlphaSource(uint32_t(m_alphaSource));
    }
}

void CAlphaFadeRenderer::WriteKind(QZLib::binary_ostream<256>& out) const {
    CSingleTextureRenderer::WriteKind(out);
    // Written after the base fields, so ReadKind must read in the same order.
    QZLib::WriteLE(out, m_alphaSource);
}

void CAlphaFadeRenderer::ReadKind(QZLib::binary_istream& in, RendererRecord& record) const {
    CSingleTextureRenderer::ReadKind(in, record);
    record.alphaSource = QZLib::ReadLE<int32_t>(in);
}

void CAlphaFadeRenderer::RestoreKind(const RendererRecord& record) {
    CSingleTextureRenderer::RestoreKind(record);
    m_alphaSource = record.alphaSource;
}
