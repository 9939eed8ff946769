#pragma once
// What every script engine of the system shares: its set-up, the message callback that writes
// compiler messages into the log, the config-index enum and the math functions.

#include <angelscript.h>

#include <span>

// A new engine set up as every engine here is: the scanner reads bytes as single-byte
// characters and strings are 8-bit (script text is code page 932), accessors follow the rule
// the scripts were written for (no "property" keyword), and a script's stack and call depth are
// bounded so runaway recursion becomes a script exception. Nothing is registered yet. Null
// when the library cannot make one.
asIScriptEngine* CreateScriptEngine();

// One log line per message: "<section>(<row>,<column>) : <type> : <text>\n", type "WARN",
// "INFO" or "ERR ". The line goes out as it is; a '%' in it stays a '%'.
void ScriptMessageCallback(const asSMessageInfo* message, void* param);
// Sets ScriptMessageCallback as the engine's message callback.
int RegisterScriptMessageCallback(asIScriptEngine* engine);

// The enum ComnConfigIndex: CFG_VOLUME_BGM 0 ... CFG_STOP_VOICE 6, USER_CFG_INDEX 7.
int RegisterComnConfigIndex(asIScriptEngine* engine);

// The array add-on in its native form with "array<T>" as the default array type.
int RegisterScriptArrayType(asIScriptEngine* engine);

// The message callback, string, the array type and the config-index enum, in that order: what
// the settings scripts' engines register before their natives.
int RegisterSettingsScriptTypes(asIScriptEngine* engine);

// The eighteen float functions of the system API, cos to fraction; fraction keeps the sign.
int RegisterScriptMathFunctions(asIScriptEngine* engine);

// A global function as the natives are registered: its declaration and its cdecl body.
struct ScriptNative {
    const char* declaration;
    asSFuncPtr function;
};
// Registers each in order; stops at the first failure and returns its result.
int RegisterScriptNatives(asIScriptEngine* engine, std::span<const ScriptNative> natives);
