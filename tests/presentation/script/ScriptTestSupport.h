#pragma once
// A game folder that is the working folder, with a fresh log.txt, and a script engine set up
// as the UI engines are (the system API) plus "void Print(const string &in)", which records.

#include "tests/support/TempDir.h"

#include <angelscript.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qztest {

class ScriptTest : public testing::Test {
protected:
    ScriptTest();
    ~ScriptTest() override;

    // Writes a content file ("AS\x.as"), making its folders.
    void WriteContent(const std::string& name, const std::string& bytes) const;
    std::string Log() const;
    // Builds the file as BuildScriptModule does, after writing it when `text` is given.
    asIScriptModule* Build(const std::string& name, const std::string* text = nullptr);
    asIScriptModule* BuildText(const std::string& name, const std::string& text) {
        return Build(name, &text);
    }
    // Runs one function of the module in a new context to its end; the Execute result.
    int Run(asIScriptModule* module, const char* declaration, std::string* exception = nullptr);
    // The string a "string f()" of the module returns.
    std::string Returned(asIScriptModule* module, const char* declaration);

    TempDir m_dir;
    ScopedWorkingDir m_cwd{m_dir.Path()};
    asIScriptEngine* m_engine = nullptr;
};

// Writes a content file ("AS\x.as") into the game folder, making its folders.
void WriteContentFile(const TempDir& folder, const std::string& name, const std::string& bytes);

// What Print received, oldest first; every ScriptTest starts it empty.
std::vector<std::string>& Printed();
int RegisterPrint(asIScriptEngine* engine);
// The global functions of a system-API engine as the engine reads them back: the math
// functions, then the natives, in registration order.
const std::vector<std::string>& SystemAPIDeclarations();
// On a new engine from CreateScriptEngine: registerApi succeeds, the global functions read
// back in registration order are `expected`, and string, array and ComnConfigIndex are there.
void ExpectManifest(int (*registerApi)(asIScriptEngine*), const std::vector<std::string>& expected);

} // namespace qztest
