#include "presentation/script/NovelSetting.h"

#include "engine/core/QZSingleton.h"
#include "game/novel/MessageLogManager.h"
#include "game/novel/NovelSystem.h"
#include "presentation/script/DefoASVM.h"
#include "presentation/script/ScriptHost.h"
#include "presentation/script/ScriptLoader.h"
#include "presentation/script/ScriptString.h"
#include "presentation/text/StringRendererManager.h"

#include <cstdint>
#include <string>

namespace {

// The novel scene's system; the natives do nothing without one.
CNovelSystem* System() {
    return CQZSingleton<CNovelSystem>::PeekInstance();
}

CStringRendererManager* TextBuffers() {
    return CStringRendererManager::GetInstancePtr();
}

void AddTextBuffer(int height, int selector, int areaWidth, int areaHeight, int cellWidth,
                   int lineHeight, int alignment) {
    if (CStringRendererManager* buffers = TextBuffers()) {
        const char* face = (selector & 1) != 0 ? kTextFaceMincho : kTextFaceGothic;
        buffers->AddBuffer(height, face, areaWidth, areaHeight, cellWidth, lineHeight, alignment,
                           true);
    }
}

void AddTextBufferFont(int height, const std::string& face, int areaWidth, int areaHeight,
                       int cellWidth, int lineHeight, bool fixedPitch, int alignment) {
    // A script value may sit at 4-byte alignment on the script's stack: the game gets a copy.
    const std::string copy = face;
    if (CStringRendererManager* buffers = TextBuffers()) {
        buffers->AddBuffer(height, copy.c_str(), areaWidth, areaHeight, cellWidth, lineHeight,
                           alignment, fixedPitch);
    }
}

void SetTextBufferForMessageWindow(int messageBuffer, int nameBuffer) {
    if (CNovelSystem* system = System()) {
        system->SetTextBufferForMessageWindow(static_cast<uint32_t>(messageBuffer),
                                              static_cast<uint32_t>(nameBuffer));
    }
}

void AddTextBufferForLogWindow(int textBuffer, int nameBuffer) {
    if (CMessageLogManager* log = CQZSingleton<CMessageLogManager>::GetInstance()) {
        log->AddRow(textBuffer, nameBuffer);
    }
}

// String renderers live only inside the UI's text controls.
void AddTextRenderer(uint32_t) {}

void SetDirectionScript(uint32_t dynamicCache, uint32_t fixedCache) {
    CNovelSystem* system = System();
    if (IDirectionPort* direction = system != nullptr ? system->GetDirection() : nullptr) {
        direction->SetDynamicCacheSize(dynamicCache);
        direction->SetFixedCacheSize(fixedCache);
        direction->SetFixedCount(fixedCache);
    }
}

void SetWordWrap(int width, int extra, bool named) {
    if (CNovelSystem* system = System()) {
        system->SetWordWrap(width, extra, named);
    }
}

void SetDefaultCharSetting(uint32_t volumeIndex, uint32_t maxVolumeIndex, uint32_t enableIndex) {
    if (CNovelSystem* system = System()) {
        system->GetCharacterInfo().SetDefaultCharSetting(volumeIndex, maxVolumeIndex,
                                                         enableIndex);
    }
}

void SetCharSetting(const std::string& key, uint32_t volumeIndex, uint32_t maxVolumeIndex,
                    uint32_t enableIndex) {
    const std::string copy = key;
    if (CNovelSystem* system = System()) {
        system->GetCharacterInfo().SetCharSetting(copy, volumeIndex, maxVolumeIndex,
                                                  enableIndex);
    }
}

void ClearNotHeadString() {
    if (CNovelSystem* system = System()) {
        system->ClearNotHeadString();
    }
}

void ClearNotTailString() {
    if (CNovelSystem* system = System()) {
        system->ClearNotTailString();
    }
}

void AddNotHeadString(const std::string& text) {
    const std::string copy = text;
    if (CNovelSystem* system = System()) {
        system->AddNotHeadString(copy);
    }
}

void AddNotTailString(const std::string& text) {
    const std::string copy = text;
    if (CNovelSystem* system = System()) {
        system->AddNotTailString(copy);
    }
}

} // namespace

int RegisterNovelSettingAPI(asIScriptEngine* engine) {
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
    const ScriptNative kNatives[] = {
        {"void AddTextBuffer(int,int,int,int,int,int,int)", asFUNCTION(AddTextBuffer)},
        {"void AddTextBufferFont(int,string &in,int,int,int,int,bool,int)",
         asFUNCTION(AddTextBufferFont)},
        {"void SetTextBufferForMessageWindow(int,int)",
         asFUNCTION(SetTextBufferForMessageWindow)},
        {"void AddTextBufferForLogWindow(int,int)", asFUNCTION(AddTextBufferForLogWindow)},
        {"void AddTextRenderer(uint32)", asFUNCTION(AddTextRenderer)},
        {"void SetDirectionScript(uint32,uint32)", asFUNCTION(SetDirectionScript)},
        {"void SetWordWrap(int,int,bool)", asFUNCTION(SetWordWrap)},
        {"void SetDefaultCharSetting(uint32,uint32,uint32)", asFUNCTION(SetDefaultCharSetting)},
        {"void SetCharSetting(string &in,uint32,uint32,uint32)", asFUNCTION(SetCharSetting)},
        {"void ClearNotHeadString()", asFUNCTION(ClearNotHeadString)},
        {"void ClearNotTailString()", asFUNCTION(ClearNotTailString)},
        {"void AddNotHeadString(string &in)", asFUNCTION(AddNotHeadString)},
        {"void AddNotTailString(string &in)", asFUNCTION(AddNotTailString)},
    };
    return r < 0 ? r : RegisterScriptNatives(engine, kNatives);
}

void CASNovelSetting::Release() {
    ReleaseScriptContext(m_pContext);
    m_pContext = nullptr;
    if (m_pEngine != nullptr) {
        m_pEngine->ShutDownAndRelease();
        m_pEngine = nullptr;
    }
}

void CASNovelSetting::Run(const char* path) {
    Release();
    if (path == nullptr) {
        return;
    }
    m_pEngine = CreateScriptEngine();
    if (m_pEngine == nullptr || RegisterNovelSettingAPI(m_pEngine) < 0) {
        return;
    }
    bool read = false;
    asIScriptModule* module = BuildScriptModule(m_pEngine, path, &read);
    // A file that could not be read builds an empty module; it is a failed build all the same.
    if (module == nullptr || !read) {
        return;
    }
    if (CMessageLogManager* log = CQZSingleton<CMessageLogManager>::GetInstance()) {
        log->ClearRows();
    }
    m_pContext = m_pEngine->CreateContext();
    if (PrepareScriptContext(m_pContext, module->GetFunctionByDecl("void Initialize()")) >= 0) {
        ResumeScriptContext(m_pContext);
    }
}
