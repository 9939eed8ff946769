/*
 * Shows a text buffer through the embedded string renderer, with a script handler animating the
 * render info. Setup ties renderer, context and render info together; Update then ticks the
 * handler, and Render copies the resulting offset and colour to the renderer each frame.
 */
#include "presentation/ui/UIText.h"

void CUIText::Setup(std::uint32_t buffer, asIScriptContext* context, asIScriptModule* module,
                    std::int32_t handler) {
    m_buffer = static_cast<std::int32_t>(buffer);
    SetRenderInfo(&m_renderInfo);
    m_renderer.CreateRenderObject();
    m_renderer.SetSource(buffer);
    m_renderer.SetRegistTable(static_cast<std::uint32_t>(m_renderTable));
    m_context.SetContext(context, module);
    m_context.SetRenderInfo(&m_renderInfo);
    // Comes last, since it prepares the function on the context and may write the pattern to the
    // render info set above.
    m_context.SetHandler(handler);
}

bool CUIText::Update(float /*x*/, float /*y*/, std::int32_t /*click*/) {
    m_context.Tick();
    return false;
}

void CUIText::Render(const D3DXVECTOR3& windowPosition, const ResourceList& /*resources*/) {
    // A layer whose table is no 32-bit number draws nowhere.
    if (m_renderInfo.visible == 0 || m_renderTable < 0) {
        return;
    }
    const D3DXVECTOR3 at = windowPosition + m_position + m_renderInfo.offset;
    m_renderer.SetRendering(true);
    m_renderer.SetPosition(at.x, at.y, at.z);
    const D3DXVECTOR4& colour = m_renderInfo.colour;
    m_renderer.SetColor(colour.x, colour.y, colour.z, colour.w);
    m_renderer.SetBlendRenderState(0);
    // Set again each frame, so a table changed after Setup takes effect.
    m_renderer.SetRegistTable(static_cast<std::uint32_t>(m_renderTable));
    m_renderer.Draw();
}
