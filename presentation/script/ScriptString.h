#pragma once
// The script type "string": a value type over std::string whose content is bytes (code page
// 932 text; a double-byte character counts as two), with the system's number text.

#include <angelscript.h>

#include <string>

// Registers "string" and its members, and attaches the string factory chosen by the engine's
// scanner property: ScriptStringFactory for 0 (every engine here), ScriptStringFactoryUTF8
// otherwise.
int RegisterScriptString(asIScriptEngine* engine);

// Literals as written, up to their first zero byte. One object serves every engine and lives
// until the process ends.
asIStringFactory* ScriptStringFactory();
// Literals up to their first zero byte, converted from UTF-8 to code page 932.
asIStringFactory* ScriptStringFactoryUTF8();

// The text the string members give a number: up to 17 significant digits for a double (0.1
// gives "0.10000000000000001"), decimal digits for int and uint, "true" or "false".
std::string ScriptNumberText(double value);
std::string ScriptNumberText(int value);
std::string ScriptNumberText(unsigned int value);
std::string ScriptNumberText(bool value);
