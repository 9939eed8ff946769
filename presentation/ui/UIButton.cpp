/*
 * Runs a push button as a four-state machine: the Enter functions pick the script handler of the
 * new state, and the On functions read the stored inputs and request the next state. Update stores
 * pointer and click, steps the machine, then ticks the handler. The handler's script, the base
 * class and the sprite share one render info, so what the script changes is what Render draws.
 */
#include "presentation/ui/UIButton.h"

CUIButton::CUIButton() {
    m_fsm.m_pOwner = this;
    m_fsm.m_transitions[kHover] = &CUIButton::EnterHover;
    m_fsm.m_transitions[kNormal] = &CUIButton::EnterNormal;
    m_fsm.m_transitions[kPressed] = &CUIButton::EnterPressed;
    m_fsm.m_transitions[kDisabled] = &CUIButton::EnterDisabled;
    m_fsm.m_states[kHover] = &CUIButton::OnHover;
    m_fsm.m_states[kNormal] = &CUIButton::OnNormal;
    m_fsm.m_states[kPressed] = &CUIButton::OnPressed;
    m_fsm.m_states[kDisabled] = &CUIButton::OnDisabled;
    m_fsm.m_current = -1;
    m_fsm.m_pending = kNormal;
}

void CUIButton::Setup(asIScriptContext* context, asIScriptModule* module, std::int32_t hover,
                      std::int32_t normal, std::int32_t pressed, std::int32_t disabled) {
    m_context.SetContext(context, module);
    m_context.SetRenderInfo(&m_renderInfo);
    SetRenderInfo(&m_renderInfo);
    m_handlers[kHover] = hover;
    m_handlers[kNormal] = normal;
    m_handlers[kPressed] = pressed;
    m_handlers[kDisabled] = disabled;
    m_sprite.Setup();
    m_renderInfo.visible = 1;
}

bool CUIButton::Update(float x, float y, std::int32_t click) {
    m_hover = HitTest(x, y) ? 1 : 0;
    m_click = click;
    // Cleared before the step because OnHover only sets it; a stale 1 would report the same click
    // every frame.
    m_consumed = 0;
    m_fsm.Update();
    m_context.Tick();
    return m_consumed != 0;
}

void CUIButton::Render(const D3DXVECTOR3& windowPosition, const ResourceList& resources) {
    m_sprite.Draw(windowPosition + m_position, m_renderInfo, resources, m_renderTable);
}

void CUIButton::Enter(int state) {
    // Drops a signal sent before this entry, which would otherwise end the pressed state at once.
    m_signal = 0;
    m_fsm.m_current = state;
    m_context.SetHandler(m_handlers[state]);
}

void CUIButton::OnHover() {
    // Tested first, so a click on a button just disabled is neither taken nor consumed.
    if (!IsActive()) {
        Request(kDisabled);
    } else if (m_hover == 0) {
        Request(kNormal);
    } else if ((m_click & 1) != 0) {
        Request(kPressed);
        m_consumed = 1;
    }
}

void CUIButton::OnNormal() {
    if (!IsActive()) {
        Request(kDisabled);
    } else if (m_hover != 0) {
        Request(kHover);
    }
}

void CUIButton::OnPressed() {
    if (m_signal != 0) {
        Request(m_hover != 0 ? kHover : kNormal);
    }
}

void CUIButton::OnDisabled() {
    if (IsActive()) {
        Request(m_hover != 0 ? kHover : kNormal);
    }
}
