#pragma once
// The script-VM base: a context with a frame-wait counter, and the context helpers every
// script component uses so a context that cannot run is never handed to the engine.

#include <angelscript.h>

#include <cstdint>

// A context's owners are kept as typed user data: a native reads only the key it knows and
// does nothing when that key is empty.
enum ScriptUserDataKey : asPWORD {
    kDefoASVMUserData = 0x515A5301, // the CDefoASVM that runs the context
    kUIWindowUserData,              // CUIWindow
    kRendererControlUserData,       // ASVMRendererControl
    kAlternativeManagerUserData,    // CAlternativeManager
};

// Executes the context only when it is prepared or suspended: the Execute result
// (asEXECUTION_FINISHED, asEXECUTION_SUSPENDED, ...), else asCONTEXT_NOT_PREPARED without
// calling the engine. An exception the script raised is logged with where it happened.
int ResumeScriptContext(asIScriptContext* context);
// Prepares the context unless the function is null (asNO_FUNCTION) or the context is
// suspended or executing (asCONTEXT_ACTIVE); otherwise Prepare's result.
int PrepareScriptContext(asIScriptContext* context, asIScriptFunction* function);
// Aborts a suspended context. A finished one is left alone: its abort would stay pending and
// stop its next run at the first statement.
void AbortScriptContext(asIScriptContext* context);
// Drops what the context was prepared with, so the next resume runs nothing; a suspended or
// executing context is left alone.
void UnprepareScriptContext(asIScriptContext* context);
// Releases the context unless it is executing (the engine is still inside it); such a
// context is aborted instead, and kept.
void ReleaseScriptContext(asIScriptContext* context);

// The function of `module` with that id, when it is a script function without parameters;
// anything else, a native included, is none.
asIScriptFunction* GetScriptEntryById(asIScriptModule* module, int id);
// The id of the module's function with that declaration; asNO_FUNCTION when there is none.
int GetScriptFunctionId(asIScriptModule* module, const char* declaration);

class CDefoASVM {
public:
    virtual ~CDefoASVM();

    // wait := 0; running := true.
    virtual void Reset();
    // One frame: counts a wait down, else resumes the context. Nonzero while the script
    // still waits or runs; a return, an abort, an exception or a context that cannot run
    // ends it.
    virtual int Tick();
    virtual void SetWait(std::uint32_t frames);
    // Takes the context (which this object then releases) and becomes its kDefoASVMUserData.
    virtual void SetContext(asIScriptContext* context);

    std::uint32_t GetWait() const { return m_wait; }
    bool IsRunning() const { return m_running != 0; }
    asIScriptContext* GetContext() const { return m_pContext; }

protected:
    CDefoASVM() = default;
    CDefoASVM(const CDefoASVM&) = delete;
    CDefoASVM& operator=(const CDefoASVM&) = delete;

    std::uint32_t m_wait = 0;
    int m_running = 0;
    asIScriptContext* m_pContext = nullptr;
};
