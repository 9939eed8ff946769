/*
 * Runs AngelScript contexts one frame at a time and guards each engine call with a check of the
 * context's state. CDefoASVM::Tick counts a wait down and then goes through ResumeScriptContext,
 * which executes the context and logs an exception. A context has to be prepared before it can be
 * resumed, and a suspended one must finish or be aborted before PrepareScriptContext takes it
 * again.
 */
#include "presentation/script/DefoASVM.h"

#include <string>

namespace {

// The details are read from the context itself, so this has to run before the context is prepared
// again. The text goes out through the engine's message callback, like a compiler message.
void LogScriptException(asIScriptContext* context) {
    asIScriptEngine* engine = context->GetEngine();
    if (engine == nullptr) {
        return;
    }
    int column = 0;
    const char* section = nullptr;
    int row = context->GetExceptionLineNumber(&column, &section);
    std::string text = "Script exception '";
    text += context->GetExceptionString() != nullptr ? context->GetExceptionString() : "";
    text += "'";
    if (const asIScriptFunction* function = context->GetExceptionFunction()) {
        text += " in '";
        text += function->GetDeclaration();
        text += "'";
    }
    engine->WriteMessage(section != nullptr ? section : "", row, column, asMSGTYPE_ERROR,
                         text.c_str());
}

} // namespace

int ResumeScriptContext(asIScriptContext* context) {
    // The refusal code is negative while Execute's states are zero or more, so a caller can tell
    // the two apart.
    if (context == nullptr) {
        return asCONTEXT_NOT_PREPARED;
    }
    const asEContextState state = context->GetState();
    if (state != asEXECUTION_PREPARED && state != asEXECUTION_SUSPENDED) {
        return asCONTEXT_NOT_PREPARED;
    }
    const int result = context->Execute();
    if (result == asEXECUTION_EXCEPTION) {
        LogScriptException(context);
    }
    return result;
}

int PrepareScriptContext(asIScriptContext* context, asIScriptFunction* function) {
    if (context == nullptr || function == nullptr) {
        return asNO_FUNCTION;
    }
    const asEContextState state = context->GetState();
    if (state == asEXECUTION_SUSPENDED || state == asEXECUTION_ACTIVE) {
        return asCONTEXT_ACTIVE;
    }
    return context->Prepare(function);
}

void AbortScriptContext(asIScriptContext* context) {
    if (context != nullptr && context->GetState() == asEXECUTION_SUSPENDED) {
        context->Abort();
    }
}

void UnprepareScriptContext(asIScriptContext* context) {
    if (context == nullptr) {
        return;
    }
    const asEContextState state = context->GetState();
    if (state != asEXECUTION_SUSPENDED && state != asEXECUTION_ACTIVE) {
        context->Unprepare();
    }
}

void ReleaseScriptContext(asIScriptContext* context) {
    if (context == nullptr) {
        return;
    }
    if (context->GetState() == asEXECUTION_ACTIVE) {
        // Releasing it would free what the engine is still running on; it ends when the
        // current native returns, and stays allocated.
        context->Abort();
        return;
    }
    context->Release();
}

asIScriptFunction* GetScriptEntryById(asIScriptModule* module, int id) {
    if (module == nullptr) {
        return nullptr;
    }
    // GetFunctionById searches the whole engine, hence the check that the function belongs to this
    // module. Parameters are ruled out because an entry is started without setting arguments.
    asIScriptFunction* function = module->GetEngine()->GetFunctionById(id);
    if (function == nullptr || function->GetFuncType() != asFUNC_SCRIPT ||
        function->GetModule() != module || function->GetParamCount() != 0) {
        return nullptr;
    }
    return function;
}

int GetScriptFunctionId(asIScriptModule* module, const char* declaration) {
    if (module == nullptr || declaration == nullptr) {
        return asNO_FUNCTION;
    }
    asIScriptFunction* function = module->GetFunctionByDecl(declaration);
    return function != nullptr ? function->GetId() : asNO_FUNCTION;
}

CDefoASVM::~CDefoASVM() {
    ReleaseScriptContext(m_pContext);
}

void CDefoASVM::Reset() {
    m_wait = 0;
    m_running = 1;
}

int CDefoASVM::Tick() {
    if (m_wait != 0) {
        // After SetWait(3) two ticks return 2 and 1, and the third resumes the script; SetWait(1)
        // and SetWait(0) both resume on the next tick. The count drops before the resume, so a
        // wait that the script sets while it runs is kept for the following ticks.
        const std::uint32_t was = m_wait--;
        if (was > 1) {
            return static_cast<int>(m_wait);
        }
    }
    m_running = ResumeScriptContext(m_pContext) == asEXECUTION_SUSPENDED ? 1 : 0;
    return m_running;
}

void CDefoASVM::SetWait(std::uint32_t frames) {
    m_wait = frames;
}

void CDefoASVM::SetContext(asIScriptContext* context) {
    // Setting the same context again must not release it, or the pointer stored below would have
    // lost its reference.
    if (m_pContext != nullptr && m_pContext != context) {
        ReleaseScriptContext(m_pContext);
    }
    m_pContext = context;
    if (context != nullptr) {
        context->SetUserData(this, kDefoASVMUserData);
    }
}
