#pragma once
// The push button: normal, under the pointer (hover), pressed and disabled, each state showing
// its own handler. A click takes one frame in hover first; a pressed button ignores the pointer
// and its own activity until a script signals it (SendSignal), usually the pressed handler
// once it has done the button's action.

#include "engine/core/QZFSM.h"
#include "presentation/ui/UIContext.h"
#include "presentation/ui/UIControl.h"
#include "presentation/ui/UISprite.h"

#include <angelscript.h>

#include <cstdint>

class CUIButton : public BaseUIControl {
public:
    enum State : int { kHover = 0, kNormal = 1, kPressed = 2, kDisabled = 3 };
    static constexpr int kStates = 4;

    // The first update enters normal.
    CUIButton();
    ~CUIButton() override { Release(); }

    // The inputs, one state-machine step, then the handler's tick; true when the click pressed
    // the button.
    bool Update(float x, float y, std::int32_t click) override;
    void Render(const D3DXVECTOR3& windowPosition, const ResourceList& resources) override;
    void OnSignal(std::int32_t /*value*/) override { m_signal = 1; }

    // The render object and its parameter block leave their managers.
    virtual void Release() { m_sprite.Release(); }
    // Takes the handler context; handlers h0 to h3 for hover, normal, pressed and disabled are
    // ids of the module's functions or patterns. The handler is set by the first update.
    virtual void Setup(asIScriptContext* context, asIScriptModule* module, std::int32_t hover,
                       std::int32_t normal, std::int32_t pressed, std::int32_t disabled);

    int GetState() const { return m_fsm.m_current; }
    int GetPendingTransition() const { return m_fsm.m_pending; }
    const CUIContext& GetHandlerContext() const { return m_context; }
    const CUISprite& GetSprite() const { return m_sprite; }
    CUIRenderInfo& GetButtonRenderInfo() { return m_renderInfo; }

protected:
    // Each makes its state current with its handler; the signal is forgotten.
    virtual void EnterHover() { Enter(kHover); }
    virtual void EnterNormal() { Enter(kNormal); }
    virtual void EnterPressed() { Enter(kPressed); }
    virtual void EnterDisabled() { Enter(kDisabled); }
    virtual void OnHover();
    virtual void OnNormal();
    virtual void OnPressed();
    virtual void OnDisabled();

    void Enter(int state);
    void Request(int transition) { m_fsm.m_pending = transition; }

    CQZFSM<CUIButton, kStates, kStates> m_fsm;
    // Read with the machine's state every update: kept on its cache line.
    std::int32_t m_click = 0;
    std::uint8_t m_hover = 0;
    std::uint8_t m_signal = 0;
    std::uint8_t m_consumed = 0;
    CUISprite m_sprite;
    CUIContext m_context;
    std::int32_t m_handlers[kStates] = {kNoHandler, kNoHandler, kNoHandler, kNoHandler};
    CUIRenderInfo m_renderInfo;
};
