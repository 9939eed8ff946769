/*
 * Binds a render buffer's texture and rectangles when a source is chosen, then sets the colour and
 * submits the picture at each draw.
 */
#include "presentation/renderer/RenderBufferRenderer.h"

#include "presentation/source/RenderBuffer.h"

void CRenderBufferRenderer::CreateRenderObject() {
    CreateObject({0, 0, 0, 1, false});
}

void CRenderBufferRenderer::SetSource(uint32_t index) {
    if (int32_t(index) == m_source) {
        return;
    }
    const RenderSource::CRenderBuffer* source = BufferSource(index);
    RenderSystem::CBaseRenderObject* object = GetRenderObject();
    CVSParamInfo* params = Params();
    if (source == nullptr || object == nullptr || params == nullptr) {
        return;
    }
    object->GetStage(0)->SetTexture(source->GetTexture());
    params->registers[5] = source->GetRect();
    params->registers[6] = source->GetTextureRect();
    m_source = int32_t(index);
}

void CRenderBufferRenderer::Draw() {
    RenderSystem::CBaseRenderObject* object = GetRenderObject();
    CVSParamInfo* params = Params();
    if (m_rendering == 0 || object == nullptr || params == nullptr) {
        return;
    }
    params->registers[7] = m_colour;
    Submit(*object, true);
}

void CRenderBufferRenderer::Reapply() {
    ReapplyBase();
    const int32_t saved = m_source;
    // Without this reset SetSource would see an unchanged index and return before binding
    // anything. A saved -1 still returns at once, as it converts back to -1; if the buffer is
    // gone, the source stays -1.
    m_source = -1;
    SetSource(uint32_t(saved));
}
