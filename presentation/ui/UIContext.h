#pragma once
// Runs a control's handlers: nothing, a pattern shown directly, or a function of the window's
// module run as a coroutine on the control's own context, resumed once per update of the
// control and delayed by its render info's wait (WaitCtrl).
//
// Handler values: -1 none (pattern -1); other negatives a pattern made by DirectPatNo (bit 31
// set, the number below it); 0 and up a function id from GetFunctionID.

#include "presentation/ui/UIRenderInfo.h"

#include <angelscript.h>

#include <cstdint>

constexpr std::int32_t kNoHandler = -1;
constexpr std::uint32_t kDirectPatternBit = 0x80000000u;

class CUIContext {
public:
    enum Mode : std::int32_t { kIdle = 0, kRunning = 1, kPattern = 2 };

    CUIContext() = default;
    CUIContext(const CUIContext&) = delete;
    CUIContext& operator=(const CUIContext&) = delete;
    // Releases the context.
    virtual ~CUIContext();

    // Idle or showing a pattern: 0. Running: counts the wait down, else resumes the function;
    // the resume's result. Every control ticks every frame: the idle case is inline.
    virtual int Tick() { return m_mode == kRunning ? Run() : 0; }

    // A function id starts at the next Tick, after a suspended function is aborted; an id that
    // names no parameterless function of the module leaves the context unprepared, so nothing
    // runs and the render info stays as it is. -1 leaves a running function suspended for good.
    void SetHandler(std::int32_t value);

    // Takes the context; the module is the one whose function ids the handlers are.
    void SetContext(asIScriptContext* context, asIScriptModule* module);
    void SetRenderInfo(CUIRenderInfo* info) { m_pRenderInfo = info; }

    asIScriptContext* GetContext() const { return m_pContext; }
    std::int32_t GetHandler() const { return m_handler; }
    std::int32_t GetMode() const { return m_mode; }

private:
    int Run();

    asIScriptContext* m_pContext = nullptr;
    std::int32_t m_handler = kNoHandler;
    CUIRenderInfo* m_pRenderInfo = nullptr;
    std::int32_t m_mode = kIdle;
    asIScriptModule* m_pModule = nullptr;
};
