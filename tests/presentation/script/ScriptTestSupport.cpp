/*
 * Gives the script tests a working engine, a folder of their own and helpers to write, build and
 * run scripts. The ScriptTest constructor opens the log and then creates the engine; a test builds
 * modules from files and runs their functions, each in a new context; the destructor shuts the
 * engine down. Text that scripts pass to Print gathers in one list shared by the whole process.
 */
#include "tests/presentation/script/ScriptTestSupport.h"

#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "presentation/script/ScriptHost.h"
#include "presentation/script/ScriptLoader.h"
#include "presentation/script/SystemAPI.h"

#include <filesystem>

namespace qztest {

namespace {

void Print(const std::string& text) {
    Printed().push_back(text);
}

} // namespace

// The list is created on first use and handed out by reference, so callers can clear it as well as
// read it.
std::vector<std::string>& Printed() {
    static std::vector<std::string> printed;
    return printed;
}

int RegisterPrint(asIScriptEngine* engine) {
    return engine->RegisterGlobalFunction("void Print(const string &in)", asFUNCTION(Print),
                                          asCALL_CDECL);
}

// The spelling has to match the engine's own: no parameter names, and string&in without a space. A
// new native goes in at the position where it is registered.
const std::vector<std::string>& SystemAPIDeclarations() {
    static const std::vector<std::string> declarations = {
        "float cos(float)",
        "float sin(float)",
        "float tan(float)",
        "float acos(float)",
        "float asin(float)",
        "float atan(float)",
        "float atan2(float, float)",
        "float cosh(float)",
        "float sinh(float)",
        "float tanh(float)",
        "float log(float)",
        "float log10(float)",
        "float pow(float, float)",
        "float sqrt(float)",
        "float ceil(float)",
        "float abs(float)",
        "float floor(float)",
        "float fraction(float)",
        "void Wait(uint)",
        "void Suspend()",
        "void SetConfigValue(int, int)",
        "int GetConfigValue(int)",
        "uint GetMouseTrig()",
        "int GetRandInt(int, int)",
        "float GetRandFloat(float, float)",
        "void SetGameParameter(uint, int)",
        "int GetGameParameter(uint)",
        "void SetGameFlag(uint, bool)",
        "bool GetGameFlag(uint)",
        "void Log(string&in)",
        "float GetRadianFromAngle(float)",
        "void PlaySE(uint, string&in, uint, uint)",
        "void LoadSEBuffer(uint, string&in)",
        "void PlaySEBuffer(uint, uint, uint)",
        "void StopSE(uint)",
    };
    return declarations;
}

// The ASSERT leaves only this helper; the calling test goes on with a failure recorded.
void ExpectManifest(int (*registerApi)(asIScriptEngine*),
                    const std::vector<std::string>& expected) {
    asIScriptEngine* engine = CreateScriptEngine();
    ASSERT_NE(engine, nullptr);
    EXPECT_GE(registerApi(engine), 0);
    std::vector<std::string> declared;
    for (asUINT i = 0; i < engine->GetGlobalFunctionCount(); ++i) {
        declared.push_back(engine->GetGlobalFunctionByIndex(i)->GetDeclaration());
    }
    // Compares the whole list, so a missing, extra, reordered or differently spelled function
    // fails.
    EXPECT_EQ(declared, expected);
    for (const char* type : {"string", "array", "ComnConfigIndex"}) {
        EXPECT_NE(engine->GetTypeInfoByName(type), nullptr) << type;
    }
    engine->ShutDownAndRelease();
}

// The members are built before this body runs, so the working folder is already the temporary one
// and log.txt lands there. The log manager is a singleton, so it is pointed at this test's file
// before the engine can report anything. The checks are EXPECTs because ASSERT can't be used in a
// constructor.
ScriptTest::ScriptTest() {
    Printed().clear();
    CQZSingleton<CQZLogManager>::GetInstance()->Open("log.txt");
    m_engine = CreateScriptEngine();
    EXPECT_GE(RegisterSystemAPI(m_engine), 0);
    EXPECT_GE(RegisterPrint(m_engine), 0);
}

ScriptTest::~ScriptTest() {
    if (m_engine != nullptr) {
        // This runs before the members are destroyed, so the folder still exists. Modules a test
        // didn't discard go away with the engine.
        m_engine->ShutDownAndRelease();
    }
}

// Backslashes become slashes because on POSIX a backslash is an ordinary character in a file name:
// AS\lib\Beside.as is written to AS/lib/Beside.as. A name without a folder goes directly into the
// game folder.
void WriteContentFile(const TempDir& folder, const std::string& name, const std::string& bytes) {
    std::string relative = name;
    for (char& c : relative) {
        if (c == '\\') {
            c = '/';
        }
    }
    std::filesystem::path path = std::filesystem::path(folder.Path()) / relative;
    std::filesystem::create_directories(path.parent_path());
    WriteFile(path.string(), bytes);
}

void ScriptTest::WriteContent(const std::string& name, const std::string& bytes) const {
    WriteContentFile(m_dir, name, bytes);
}

// Reads the whole file each time, so the result holds every line since the fixture opened it, not
// just those from the last call.
std::string ScriptTest::Log() const {
    return ReadFile(m_dir / "log.txt");
}

// Without text the script must already be on disk or in a loaded archive.
asIScriptModule* ScriptTest::Build(const std::string& name, const std::string* text) {
    if (text != nullptr) {
        WriteContent(name, *text);
    }
    return BuildScriptModule(m_engine, name.c_str());
}

// A missing module or function comes back as a negative engine code, which can't be confused with
// an execution state such as asEXECUTION_FINISHED.
int ScriptTest::Run(asIScriptModule* module, const char* declaration, std::string* exception) {
    if (module == nullptr) {
        return asNO_MODULE;
    }
    asIScriptFunction* function = module->GetFunctionByDecl(declaration);
    if (function == nullptr) {
        return asNO_FUNCTION;
    }
    asIScriptContext* context = m_engine->CreateContext();
    context->Prepare(function);
    int result = context->Execute();
    // The message is copied while the context still exists. On any other result the caller's
    // string is left as it was.
    if (exception != nullptr && result == asEXECUTION_EXCEPTION) {
        *exception = context->GetExceptionString();
    }
    context->Release();
    return result;
}

// Failures are recorded here as well as returning an empty string, so a test that expects "" can't
// pass by accident.
std::string ScriptTest::Returned(asIScriptModule* module, const char* declaration) {
    if (module == nullptr) {
        ADD_FAILURE() << "no module";
        return {};
    }
    asIScriptFunction* function = module->GetFunctionByDecl(declaration);
    if (function == nullptr) {
        ADD_FAILURE() << "no function " << declaration;
        return {};
    }
    asIScriptContext* context = m_engine->CreateContext();
    context->Prepare(function);
    std::string text;
    if (context->Execute() == asEXECUTION_FINISHED) {
        // Nothing checks the return type, so the declaration must be one that returns string. The
        // object belongs to the context and is copied before Release.
        text = *static_cast<std::string*>(context->GetReturnObject());
    } else {
        ADD_FAILURE() << declaration << " did not finish";
    }
    context->Release();
    return text;
}

} // namespace qztest
