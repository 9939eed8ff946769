/*
 * Builds a settings script in an engine of its own and runs it once, so that its native calls
 * configure the novel scene. Each native looks up the manager it needs at the moment of the call
 * and passes the script's values on, or does nothing when that manager is absent.
 * CASNovelSetting::Run drops the previous engine, registers the natives, builds the module and
 * then calls the entry function. Engine and context are held until the next Run or Release.
 */
#include "presentation/script/NovelSetting.h"

#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/graphics/QZAppDeviceInfo.h"
#include "engine/render/RenderingManager.h"
#include "game/novel/MessageLogManager.h"
#include "game/novel/NovelSystem.h"
#include "presentation/script/DefoASVM.h"
#include "presentation/script/ScriptHost.h"
#include "presentation/script/ScriptLoader.h"
#include "presentation/script/ScriptString.h"
#include "presentation/renderer/RendererManager.h"
#include "presentation/source/RenderSourceManager.h"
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

// The cast gives null for a missing source manager as well as for one of another type, so callers
// need a single null check for these cases and for a missing novel system.
RenderSource::CRenderSourceManager* Sources() {
    CNovelSystem* system = System();
    return system != nullptr
               ? dynamic_cast<RenderSource::CRenderSourceManager*>(system->GetRenderSources())
               : nullptr;
}

// Works like Sources: null stands for no novel system, no renderer manager or a manager of another
// class.
CRendererManager* Renderers() {
    CNovelSystem* system = System();
    return system != nullptr ? dynamic_cast<CRendererManager*>(system->GetRendererManager())
                             : nullptr;
}

// Null before the log exists.
CQZLogManager* LogFile() {
    return CQZSingleton<CQZLogManager>::PeekInstance();
}

void AddTextBuffer(int height, int selector, int areaWidth, int areaHeight, int cellWidth,
                   int lineHeight, int alignment) {
    if (CStringRendererManager* buffers = TextBuffers()) {
        // Only the lowest bit of the selector counts: 0 and 2 pick the Gothic face, 1 and 3 the
        // Mincho face. This form always asks for fixed pitch; AddTextBufferFont lets the script
        // choose both.
        const char* face = (selector & 1) != 0 ? kTextFaceMincho : kTextFaceGothic;
        buffers->AddBuffer(height, face, areaWidth, areaHeight, cellWidth, lineHeight, alignment,
                           true);
    }
}

void AddTextBufferFont(int height, const std::string& face, int areaWidth, int areaHeight,
                       int cellWidth, int lineHeight, bool fixedPitch, int alignment) {
    // A script value may sit at 4-byte alignment on the script's stack: the game gets a copy.
    const std::string copy = face;
    // The script passes the pitch flag before the alignment, while AddBuffer takes them the other
    // way round. Both convert silently between bool and int, so a mix-up here would still compile.
    if (CStringRendererManager* buffers = TextBuffers()) {
        buffers->AddBuffer(height, copy.c_str(), areaWidth, areaHeight, cellWidth, lineHeight,
                           alignment, fixedPitch);
    }
}

// A count read as unsigned would ask for about 4 G sources: the pool stays as it was.
template <class Pool>
void AllocPool(Pool& pool, int count, const char* what) {
    // The sign is tested first, so the cast only sees counts of zero or more. A count equal to
    // kMaxPoolCount is still accepted, and zero is passed on to Alloc.
    if (count < 0 || static_cast<uint32_t>(count) > RenderSource::kMaxPoolCount) {
        if (CQZLogManager* log = LogFile()) {
            log->Write("SetRenderSourceCnt: %d %s refused, the pool kept\n", count, what);
        }
        return;
    }
    pool.Alloc(static_cast<uint32_t>(count));
}

void SetRenderSourceCnt(int singles, int parts, int buffers) {
    if (RenderSource::CRenderSourceManager* sources = Sources()) {
        // Each pool is judged by itself: with counts 10, -1 and 2 the parts pool keeps what it
        // has, while the other two are still sized if 10 and 2 are within the limit.
        AllocPool(sources->GetSinglePool(), singles, "single textures");
        AllocPool(sources->GetPartsPool(), parts, "parts textures");
        AllocPool(sources->GetRenderBufferPool(), buffers, "render buffers");
    }
}

// Tests the float before SetRenderBuffer casts it to int, because casting a NaN or a value too
// large for int is undefined. NaN fails both comparisons and is refused, as is 0.5; a side that
// passes loses its fraction in the cast, so 1.9 becomes 1.
bool RenderBufferSide(float side) {
    return side >= 1.0f && side <= static_cast<float>(RenderSource::CRenderBuffer::kMaxSide);
}

// A buffer that cannot be made still gets its table and layer, so the layers after it keep the
// numbers the script counts.
void SetRenderBuffer(uint32_t index, float width, float height, uint32_t opaque) {
    CNovelSystem* system = System();
    RenderSource::CRenderSourceManager* sources = Sources();
    RenderSystem::CRenderingManager* rendering =
        CQZSingleton<RenderSystem::CRenderingManager>::PeekInstance();
    // Without any one of these three nothing is added at all, not even the layer; the cases
    // further down only skip the creation of the buffer.
    if (system == nullptr || sources == nullptr || rendering == nullptr) {
        return;
    }
    RenderSource::CRenderBuffer* buffer = sources->GetRenderBufferPool().Get(index);
    if (buffer == nullptr) {
        if (CQZLogManager* log = LogFile()) {
            log->Write("SetRenderBuffer: no render buffer %u in a pool of %u\n", index,
                       sources->GetRenderBufferPool().GetCount());
        }
    } else if (!RenderBufferSide(width) || !RenderBufferSide(height)) {
        if (CQZLogManager* log = LogFile()) {
            log->Write("SetRenderBuffer: render buffer %u of %g x %g refused, sides are 1 to %d\n",
                       index, static_cast<double>(width), static_cast<double>(height),
                       RenderSource::CRenderBuffer::kMaxSide);
        }
    } else {
        // The format follows the device's own choice for opaque or alpha targets. Without device
        // information it stays D3DFMT_UNKNOWN, and Create is called with that.
        uint32_t format = D3DFMT_UNKNOWN;
        if (const CQZAppDeviceInfo* info = CQZSingleton<CQZAppDeviceInfo>::PeekInstance()) {
            format = opaque != 0 ? info->m_opaqueRenderTarget.m_format
                                 : info->m_alphaRenderTarget.m_format;
        }
        buffer->Create(format, static_cast<int>(width), static_cast<int>(height), nullptr);
    }
    // The table count has to be read before AddTable: with 3 tables present the layer is given 3,
    // the count without its own table. Swapping the two lines would change the number that ties
    // the layer to its table.
    system->AddRenderBufferLayer(rendering->GetTableCount(), index);
    rendering->AddTable(16);
}

void SetTextBufferForMessageWindow(int messageBuffer, int nameBuffer) {
    if (CNovelSystem* system = System()) {
        // The casts keep the bit pattern, so a script's -1 arrives as 4294967295.
        system->SetTextBufferForMessageWindow(static_cast<uint32_t>(messageBuffer),
                                              static_cast<uint32_t>(nameBuffer));
    }
}

void AddTextBufferForLogWindow(int textBuffer, int nameBuffer) {
    // This goes straight to the message log and needs no novel system, unlike the native above.
    if (CMessageLogManager* log = CQZSingleton<CMessageLogManager>::GetInstance()) {
        log->AddRow(textBuffer, nameBuffer);
    }
}

// The new renderer shows the novel system's render sources.
template <class T>
void Bind(T* renderer) {
    // The manager is looked up again for each renderer, and a null from Sources is passed on as it
    // is. Creation may yield no renderer, which is why the natives can hand the result over
    // unchecked.
    if (renderer != nullptr) {
        renderer->SetSourceManager(Sources());
    }
}

void AddSingleTextureRenderer(uint32_t id) {
    // The id is the script's own number and goes to the manager unchanged; this and the next three
    // natives differ only in the kind of renderer they create.
    if (CRendererManager* renderers = Renderers()) {
        Bind(renderers->CreateSingleTextureRenderer(id));
    }
}

void AddAlphaFadeTextureRenderer(uint32_t id) {
    if (CRendererManager* renderers = Renderers()) {
        Bind(renderers->CreateAlphaFadeRenderer(id));
    }
}

void AddPartTextureRenderer(uint32_t id) {
    if (CRendererManager* renderers = Renderers()) {
        Bind(renderers->CreateTexturePartRenderer(id));
    }
}

void AddRenderingBufferRenderer(uint32_t id) {
    if (CRendererManager* renderers = Renderers()) {
        Bind(renderers->CreateRenderBufferRenderer(id));
    }
}

// String renderers live only inside the UI's text controls.
void AddTextRenderer(uint32_t) {}

void AddPolygonRenderer(uint32_t id) {
    if (CRendererManager* renderers = Renderers()) {
        // No Bind here: this renderer is not given a source manager, unlike the textured ones
        // above.
        renderers->CreateAtmosphericPolygonRenderer(id);
    }
}

void SetDirectionScript(uint32_t dynamicCache, uint32_t fixedCache) {
    CNovelSystem* system = System();
    if (IDirectionPort* direction = system != nullptr ? system->GetDirection() : nullptr) {
        // The fixed cache number is used twice, as size and as count: SetDirectionScript(8, 4)
        // sets a dynamic size of 8, a fixed size of 4 and a fixed count of 4.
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
        // These three indices go into the defaults; SetCharSetting stores the same three under a
        // key.
        system->GetCharacterInfo().SetDefaultCharSetting(volumeIndex, maxVolumeIndex,
                                                         enableIndex);
    }
}

void SetCharSetting(const std::string& key, uint32_t volumeIndex, uint32_t maxVolumeIndex,
                    uint32_t enableIndex) {
    // Copied for the reason given in AddTextBufferFont; the two functions that add head and tail
    // strings do the same.
    const std::string copy = key;
    if (CNovelSystem* system = System()) {
        system->GetCharacterInfo().SetCharSetting(copy, volumeIndex, maxVolumeIndex,
                                                  enableIndex);
    }
}

void ClearNotHeadString() {
    // The script can call this before AddNotHeadString to start from an empty list instead of
    // adding to the present one.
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

// The types come first because some declarations below use string, which the engine must know
// before it can parse them. asFUNCTION drops the C++ signature, so the compiler does not notice
// when a declaration and its function disagree; change both together. A failed type registration
// is returned and no native is registered.
int RegisterNovelSettingAPI(asIScriptEngine* engine) {
    int r = RegisterSettingsScriptTypes(engine);
    const ScriptNative kNatives[] = {
        {"void AddTextBuffer(int,int,int,int,int,int,int)", asFUNCTION(AddTextBuffer)},
        {"void AddTextBufferFont(int,string &in,int,int,int,int,bool,int)",
         asFUNCTION(AddTextBufferFont)},
        {"void SetRenderSourceCnt(int,int,int)", asFUNCTION(SetRenderSourceCnt)},
        {"void SetRenderBuffer(uint32,float,float,uint32)", asFUNCTION(SetRenderBuffer)},
        {"void SetTextBufferForMessageWindow(int,int)",
         asFUNCTION(SetTextBufferForMessageWindow)},
        {"void AddTextBufferForLogWindow(int,int)", asFUNCTION(AddTextBufferForLogWindow)},
        {"void AddSingleTextureRenderer(uint32)", asFUNCTION(AddSingleTextureRenderer)},
        {"void AddAlphaFadeTextureRenderer(uint32)", asFUNCTION(AddAlphaFadeTextureRenderer)},
        {"void AddPartTextureRenderer(uint32)", asFUNCTION(AddPartTextureRenderer)},
        {"void AddRenderingBufferRenderer(uint32)", asFUNCTION(AddRenderingBufferRenderer)},
        {"void AddTextRenderer(uint32)", asFUNCTION(AddTextRenderer)},
        {"void AddPolygonRenderer(uint32)", asFUNCTION(AddPolygonRenderer)},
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

// The context goes before the engine it belongs to. Clearing both pointers makes a repeated call
// harmless, which matters because Run and the destructor both come through here.
void CASNovelSetting::Release() {
    ReleaseScriptContext(m_pContext);
    m_pContext = nullptr;
    if (m_pEngine != nullptr) {
        m_pEngine->ShutDownAndRelease();
        m_pEngine = nullptr;
    }
}

void CASNovelSetting::Run(const char* path) {
    // Done before the path is looked at, so Run(nullptr) simply drops the engine and context of
    // the previous run.
    Release();
    if (path == nullptr) {
        return;
    }
    m_pEngine = CreateScriptEngine();
    // On this and the later early returns the new engine stays in m_pEngine, with no context,
    // until Release is called.
    if (m_pEngine == nullptr || RegisterNovelSettingAPI(m_pEngine) < 0) {
        return;
    }
    bool read = false;
    asIScriptModule* module = BuildScriptModule(m_pEngine, path, &read);
    // A file that could not be read builds an empty module; it is a failed build all the same.
    if (module == nullptr || !read) {
        return;
    }
    // This comes after the build check, so a script that fails to build leaves the present rows
    // alone, and before the run, because the script adds its rows while it executes.
    if (CMessageLogManager* log = CQZSingleton<CMessageLogManager>::GetInstance()) {
        log->ClearRows();
    }
    m_pContext = m_pEngine->CreateContext();
    // A script without this function gives a null here, and a failed CreateContext gives a null
    // context; PrepareScriptContext answers both with a negative code, so nothing is run.
    if (PrepareScriptContext(m_pContext, module->GetFunctionByDecl("void Initialize()")) >= 0) {
        // The context is resumed once and the result is not kept; an exception has already been
        // logged by the helper.
        ResumeScriptContext(m_pContext);
    }
}
