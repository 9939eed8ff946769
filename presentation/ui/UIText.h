#pragma once
// The revealed characters of one text buffer of the novel screen (the message window's line,
// the speaker's name), drawn by an embedded string renderer at the control's place, in the
// render info's colour and offset. Scale, rotation and pattern of the render info do not
// apply; the handler may animate the rest. It never takes the pointer.

#include "presentation/renderer/StringRenderer.h"
#include "presentation/ui/UIContext.h"
#include "presentation/ui/UIControl.h"

#include <angelscript.h>

#include <cstdint>

class CUIText : public BaseUIControl {
public:
    CUIText() = default;
    ~CUIText() override = default;

    // The handler's tick; never takes the click.
    bool Update(float x, float y, std::int32_t click) override;
    void Render(const D3DXVECTOR3& windowPosition, const ResourceList& resources) override;

    // Empty: the embedded renderer releases its own render objects.
    virtual void Release() {}
    // Shows buffer `buffer` of the published text buffers (found now; an index that names
    // none draws nothing), with the handler on the context.
    virtual void Setup(std::uint32_t buffer, asIScriptContext* context, asIScriptModule* module,
                       std::int32_t handler);

    std::int32_t GetBufferIndex() const { return m_buffer; }
    const CStringRenderer& GetRenderer() const { return m_renderer; }
    const CUIContext& GetHandlerContext() const { return m_context; }
    CUIRenderInfo& GetTextRenderInfo() { return m_renderInfo; }

private:
    CStringRenderer m_renderer;
    std::int32_t m_buffer = -1;
    CUIRenderInfo m_renderInfo;
    CUIContext m_context;
};
