#pragma once
// The novel settings script ("AS\InitNovel.as"): what the novel screen is made of, set up
// each time the novel scene is entered. It runs with an engine that offers the settings
// natives; what they make lives on in the novel system's members and the message log.

#include <angelscript.h>

class CASNovelSetting {
public:
    CASNovelSetting() = default;
    CASNovelSetting(const CASNovelSetting&) = delete;
    CASNovelSetting& operator=(const CASNovelSetting&) = delete;
    // Releases the context, then the engine.
    virtual ~CASNovelSetting() { Release(); }

    virtual void Release();
    // Builds the script and runs its "void Initialize()" once. A file that cannot be read (the
    // file layer logs it) or a build that fails (the compiler's lines) runs nothing; a build
    // that succeeds first empties the log's rows, so the script defines them afresh.
    virtual void Run(const char* path);

    asIScriptEngine* GetEngine() const { return m_pEngine; }
    asIScriptContext* GetContext() const { return m_pContext; }

private:
    asIScriptEngine* m_pEngine = nullptr;
    asIScriptContext* m_pContext = nullptr;
};

// What the novel settings engine offers, in this order: the message callback, string, the
// array add-on, ComnConfigIndex and the settings natives. No system API, no math.
int RegisterNovelSettingAPI(asIScriptEngine* engine);
