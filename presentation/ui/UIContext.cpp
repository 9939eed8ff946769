/*
 * Turns a handler value into a mode and, for a function id, runs that function as a coroutine on a
 * context this class owns. SetContext and SetRenderInfo come before SetHandler, which uses both.
 */
#include "presentation/ui/UIContext.h"

#include "presentation/script/DefoASVM.h"

CUIContext::~CUIContext() {
    ReleaseScriptContext(m_pContext);
}

void CUIContext::SetContext(asIScriptContext* context, asIScriptModule* module) {
    // The held context passed again is kept, as releasing it would leave a released pointer
    // stored.
    if (m_pContext != nullptr && m_pContext != context) {
        ReleaseScriptContext(m_pContext);
    }
    m_pContext = context;
    m_pModule = module;
}

void CUIContext::SetHandler(std::int32_t value) {
    m_handler = value;
    // Tested before the sign, since -1 also has bit 31 set.
    if (value == kNoHandler) {
        m_mode = kIdle;
        if (m_pRenderInfo != nullptr) {
            m_pRenderInfo->SetPatNo(-1);
        }
        return;
    }
    if (value < 0) {
        m_mode = kPattern;
        if (m_pRenderInfo != nullptr) {
            m_pRenderInfo->ResetLook();
            // 0x80000005 shows pattern 5.
            m_pRenderInfo->SetPatNo(static_cast<std::int32_t>(static_cast<std::uint32_t>(value) &
                                                              ~kDirectPatternBit));
        }
        return;
    }
    m_mode = kRunning;
    AbortScriptContext(m_pContext);
    if (PrepareScriptContext(m_pContext, GetScriptEntryById(m_pModule, value)) < 0) {
        // What an earlier handler prepared must not run in this one's place.
        UnprepareScriptContext(m_pContext);
    }
}

int CUIContext::Run() {
    if (m_pRenderInfo != nullptr && m_pRenderInfo->wait > 0) {
        // A wait of 2 skips one tick and resumes on the second.
        if (--m_pRenderInfo->wait > 0) {
            return 0;
        }
    }
    return ResumeScriptContext(m_pContext);
}
