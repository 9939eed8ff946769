/*
 * Shows one picture of the pool on a single quad object. SetSource binds a picture and remembers
 * its index, and DrawPicture looks that index up again, refreshes texture and rectangles, then
 * sets colour and sampling and submits the object. CreateRenderObject has to run first; without
 * the object or its parameter block, drawing does nothing.
 */
#include "presentation/renderer/SingleTextureRenderer.h"

#include "presentation/source/SingleTexture.h"

void CSingleTextureRenderer::CreateRenderObject() {
    CreateShader();
}

void CSingleTextureRenderer::CreateShader() {
    CreateObject({1, 0, 0, 1, false});
}

void CSingleTextureRenderer::ShowSource(const RenderSource::CSingleTexture& source) {
    RenderSystem::CBaseRenderObject* object = GetRenderObject();
    CVSParamInfo* params = Params();
    if (object == nullptr || params == nullptr) {
        return;
    }
    object->GetStage(0)->SetTexture(source.GetTexture());
    params->registers[5] = source.GetRect();
    params->registers[6] = source.GetTextureRect();
}

void CSingleTextureRenderer::SetSource(uint32_t index) {
    if (int32_t(index) == m_source) {
        return;
    }
    // An index the pool cannot answer leaves both the picture shown and m_source as they were.
    if (const RenderSource::CSingleTexture* source = SingleSource(index)) {
        ShowSource(*source);
        m_source = int32_t(index);
    }
}

void CSingleTextureRenderer::DrawPicture(uint32_t stages) {
    RenderSystem::CBaseRenderObject* object = GetRenderObject();
    CVSParamInfo* params = Params();
    if (m_rendering == 0 || object == nullptr || params == nullptr) {
        return;
    }
    // If the lookup fails, the object is still submitted with the texture and rectangles it last
    // had.
    if (const RenderSource::CSingleTexture* source = SingleSource(uint32_t(m_source))) {
        ShowSource(*source);
    }
    params->registers[7] = m_colour;
    ChooseSampling(*object, stages);
    Submit(*object, true);
}

void CSingleTextureRenderer::Draw() {
    DrawPicture(1);
}

void CSingleTextureRenderer::Reapply() {
    ReapplyBase();
    const int32_t saved = m_source;
    // With the old index still in place SetSource would return at once and bind nothing. If the
    // pool lacks the saved picture, m_source stays -1.
    m_source = -1;
    SetSource(uint32_t(saved));
}
