/*
 * Creates script engines with common settings and registers the shared types and functions on
 * them. The callers go in steps: CreateScriptEngine first, then the types, then their own natives
 * through RegisterScriptNatives, and only then a build. Registration functions report failure as a
 * negative number, which lets callers chain them and stop at the first error. Compiler messages
 * and logged script exceptions reach the log through ScriptMessageCallback.
 */
#include "presentation/script/ScriptHost.h"
#include "presentation/script/ScriptString.h"

#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "game/state/ConfigDataManager.h"

#include <angelscript/scriptarray.h>

#include <cmath>
#include <string>

namespace {

// Far beyond any script of the system, well below what the process stack or memory would bear.
constexpr asPWORD kMaxStackBytes = 1024 * 1024;
// Counts nested calls, not bytes, and the bound met first stops the script. At 10000 calls, frames
// averaging more than about 104 bytes would meet the 1048576-byte bound first.
constexpr asPWORD kMaxCallDepth = 10000;

// The words are all four characters wide, hence the blank after ERR, so the texts line up in the
// log. An unknown type is shown as an error.
const char* TypeWord(asEMsgType type) {
    switch (type) {
    case asMSGTYPE_WARNING:
        return "WARN";
    case asMSGTYPE_INFORMATION:
        return "INFO";
    default:
        return "ERR ";
    }
}

// modf cuts toward zero: 2.75 gives 0.75 and -2.75 gives -0.75, not 0.25.
float Fraction(float value) {
    float whole = 0.0f;
    return std::modf(value, &whole);
}

} // namespace

asIScriptEngine* CreateScriptEngine() {
    asIScriptEngine* engine = asCreateScriptEngine();
    if (engine == nullptr) {
        return nullptr;
    }
    // The scanner and string settings act while a script is compiled, so they are in place before
    // a caller can build a module.
    engine->SetEngineProperty(asEP_SCRIPT_SCANNER, 0);
    engine->SetEngineProperty(asEP_STRING_ENCODING, 0);
    engine->SetEngineProperty(asEP_PROPERTY_ACCESSOR_MODE, 2);
    engine->SetEngineProperty(asEP_MAX_STACK_SIZE, kMaxStackBytes);
    engine->SetEngineProperty(asEP_MAX_CALL_STACK_SIZE, kMaxCallDepth);
    return engine;
}

void ScriptMessageCallback(const asSMessageInfo* message, void*) {
    if (message == nullptr) {
        return;
    }
    CQZLogManager* log = CQZSingleton<CQZLogManager>::GetInstance();
    if (log == nullptr) {
        return;
    }
    // Error text in section a.as at row 3, column 5 becomes "a.as(3,5) : ERR  : text". A null
    // section or text counts as empty, since building a std::string from null is undefined.
    std::string line = message->section != nullptr ? message->section : "";
    line += '(' + std::to_string(message->row) + ',' + std::to_string(message->col) + ") : ";
    line += TypeWord(message->type);
    line += " : ";
    line += message->message != nullptr ? message->message : "";
    line += '\n';
    log->Write("%s", line.c_str());
}

int RegisterScriptMessageCallback(asIScriptEngine* engine) {
    return engine->SetMessageCallback(asFUNCTION(ScriptMessageCallback), nullptr, asCALL_CDECL);
}

int RegisterSettingsScriptTypes(asIScriptEngine* engine) {
    // The callback comes first so that the engine can report trouble in the later steps. Each step
    // runs only if the one before succeeded, and the first failure is the result.
    int r = RegisterScriptMessageCallback(engine);
    if (r >= 0) {
        r = RegisterScriptString(engine);
    }
    if (r >= 0) {
        r = RegisterScriptArrayType(engine);
    }
    if (r >= 0) {
        r = RegisterComnConfigIndex(engine);
    }
    return r;
}

int RegisterComnConfigIndex(asIScriptEngine* engine) {
    struct Value {
        const char* name;
        ComnConfigIndex value;
    };
    static constexpr Value kValues[] = {
        {"CFG_VOLUME_BGM", CFG_VOLUME_BGM},
        {"CFG_VOLUME_SE", CFG_VOLUME_SE},
        {"CFG_VOLUME_VOICE", CFG_VOLUME_VOICE},
        {"CFG_CHAR_DRAW_INTERVAL", CFG_CHAR_DRAW_INTERVAL},
        {"CFG_AUTOMODE_WAIT_FRAME", CFG_AUTOMODE_WAIT_FRAME},
        {"CFG_ENABLE_FAST_SKIP", CFG_ENABLE_FAST_SKIP},
        {"CFG_STOP_VOICE", CFG_STOP_VOICE},
        {"USER_CFG_INDEX", USER_CFG_INDEX},
    };
    int r = engine->RegisterEnum("ComnConfigIndex");
    // The check at the top of the loop also covers RegisterEnum, so no value is added to an enum
    // that failed; a failure on the last value still reaches the return.
    for (const Value& v : kValues) {
        if (r < 0) {
            break;
        }
        r = engine->RegisterEnumValue("ComnConfigIndex", v.name, v.value);
    }
    return r;
}

int RegisterScriptArrayType(asIScriptEngine* engine) {
    // The true makes this the default array type, so int[] in a script means array<int>.
    RegisterScriptArray(engine, true);
    // The add-on reports nothing; the type is there or the engine has said why not.
    return engine->GetTypeInfoByName("array") != nullptr ? asSUCCESS : asERROR;
}

int RegisterScriptMathFunctions(asIScriptEngine* engine) {
    // The standard functions are overloaded, so asFUNCTIONPR spells out the float version;
    // Fraction has one form and needs only its name. Bad input raises no script exception:
    // sqrt(-1) returns NaN.
    const ScriptNative kFunctions[] = {
        {"float cos(float)", asFUNCTIONPR(std::cos, (float), float)},
        {"float sin(float)", asFUNCTIONPR(std::sin, (float), float)},
        {"float tan(float)", asFUNCTIONPR(std::tan, (float), float)},
        {"float acos(float)", asFUNCTIONPR(std::acos, (float), float)},
        {"float asin(float)", asFUNCTIONPR(std::asin, (float), float)},
        {"float atan(float)", asFUNCTIONPR(std::atan, (float), float)},
        {"float atan2(float,float)", asFUNCTIONPR(std::atan2, (float, float), float)},
        {"float cosh(float)", asFUNCTIONPR(std::cosh, (float), float)},
        {"float sinh(float)", asFUNCTIONPR(std::sinh, (float), float)},
        {"float tanh(float)", asFUNCTIONPR(std::tanh, (float), float)},
        {"float log(float)", asFUNCTIONPR(std::log, (float), float)},
        {"float log10(float)", asFUNCTIONPR(std::log10, (float), float)},
        {"float pow(float, float)", asFUNCTIONPR(std::pow, (float, float), float)},
        {"float sqrt(float)", asFUNCTIONPR(std::sqrt, (float), float)},
        {"float ceil(float)", asFUNCTIONPR(std::ceil, (float), float)},
        {"float abs(float)", asFUNCTIONPR(std::fabs, (float), float)},
        {"float floor(float)", asFUNCTIONPR(std::floor, (float), float)},
        {"float fraction(float)", asFUNCTION(Fraction)},
    };
    return RegisterScriptNatives(engine, kFunctions);
}

int RegisterScriptNatives(asIScriptEngine* engine, std::span<const ScriptNative> natives) {
    for (const ScriptNative& native : natives) {
        // A positive result is the function's id and is not kept. After a failure the natives
        // registered earlier stay in the engine, and an empty list counts as success.
        int r = engine->RegisterGlobalFunction(native.declaration, native.function, asCALL_CDECL);
        if (r < 0) {
            return r;
        }
    }
    return asSUCCESS;
}
