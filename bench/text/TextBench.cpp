// A message of three lines, 120 visible full- and half-width characters, laid out into the
// sample game's message buffer (720 x 96, the Gothic face at 24, cells of 24, lines of 32) on
// the GL backend (offscreen), then revealed one character more at a time with one string
// renderer draw each, glFinish at the end. The peer is FreeType alone loading and rendering
// the same visible characters from the same face at the same size. The summary gives ours as
// a multiple of the peer's time, with its target.

#include "engine/core/QZSingleton.h"
#include "engine/file/AppFolder.h"
#include "engine/graphics/DeviceCallbacks.h"
#include "engine/graphics/DirectXGraphics.h"
#include "engine/graphics/QZAppDeviceInfo.h"
#include "engine/graphics/QZDefoTexture.h"
#include "engine/graphics/QZMesh.h"
#include "engine/graphics/QZShaderCtrl.h"
#include "engine/render/BaseAppRenderProcess.h"
#include "engine/render/RenderStateManager.h"
#include "engine/render/RenderingManager.h"
#include "engine/render/ResourceManager.h"
#include "platform/gdi/Backend.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Window.h"
#include "presentation/renderer/RendererManager.h"
#include "presentation/renderer/StringRenderer.h"
#include "presentation/text/StringRendererManager.h"

#include "bench/support/FreeTypePeer.h"
#include "bench/support/RatioReporter.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kHeight = 24;
// The string mesh and vertex shader's entries in the resource tables.
constexpr int kStringEntry = 3;

// Line k: 19 full-width characters (kana and kanji from a run starting at its own code) and
// 21 half-width letters and digits, 708 pixels of the 720, then a newline.
std::string Message() {
    static const unsigned kFirstFull[] = {0x82A0, 0x88A0, 0x8940};
    std::string text;
    for (int line = 0; line < 3; ++line) {
        unsigned code = kFirstFull[line];
        for (int i = 0; i < 40; ++i) {
            if (i % 2 == 0 && i < 38) {
                text += static_cast<char>(code >> 8);
                text += static_cast<char>(code & 0xFF);
                code += (code & 0xFF) == 0x7E ? 2 : 1;
            } else {
                text += static_cast<char>('A' + (line * 7 + i) % 26);
            }
        }
        if (line < 2) {
            text += '\n';
        }
    }
    return text;
}

// The visible characters' codes, in order: every one but the newlines.
std::vector<UINT> VisibleCodes(const std::string& text) {
    std::vector<UINT> codes;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (size_t i = 0; i < text.size(); ++i) {
        UINT code = bytes[i];
        if (qzplatform::IsLeadByte(bytes[i]) && i + 1 < text.size()) {
            code = code * 256 + bytes[++i];
        }
        if (code != '\n' && code != ' ' && code != 0x8140) {
            codes.push_back(code);
        }
    }
    return codes;
}

LRESULT Proc(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

// The device on GL with the game's formats, the string mesh and shader, the novel scene's five
// layers, the message buffer and a string renderer showing it in layer 3.
class MessageWindow {
public:
    MessageWindow() {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &Proc;
        wc.lpszClassName = "QZ Text Bench";
        RegisterClassExA(&wc);
        m_window = CreateWindowExA(0, "QZ Text Bench", "bench", 0, 0, 0, 800, 600, nullptr,
                                   nullptr, nullptr, nullptr);
        if (FAILED(InitDirectXGraphics()) ||
            FAILED(CreateDirectXGraphicsDevice(m_window, 800, 600, 800, 600, D3DFMT_X8R8G8B8,
                                               D3DFMT_X8R8G8B8)) ||
            CQZSingleton<CQZAppDeviceInfo>::GetInstance()->ChooseFormats(D3DFMT_X8R8G8B8, 0) !=
                1) {
            return;
        }
        RegisterTextureCallbacks();
        AddDeviceReleaseCallback(&ReleaseAllVertexShaders);
        RegisterMeshCallbacks();
        SetApplicationFolder(std::string(QZ_DEMO_DIR) + "/");
        RenderSystem::CResourceManager& tables = RenderSystem::g_ResourceManager;
        tables.m_meshes.Init(kStringEntry + 1);
        tables.m_vertexShaders.Init(kStringEntry + 1);
        if (LoadMesh(tables.m_meshes.Get(kStringEntry), "StringRender.mesh") == 0 ||
            LoadVertexShader(tables.m_vertexShaders.Get(kStringEntry), "StringRender.vso") == 0) {
            return;
        }
        CBaseAppRenderProcess::RegisterStatePresets();
        m_rendering = CQZSingleton<RenderSystem::CRenderingManager>::GetInstance();
        for (int i = 0; i < 5; ++i) {
            m_rendering->AddTable(256);
        }
        m_buffers = std::make_unique<CStringRendererManager>();
        const char kMsGothic[] = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";
        m_buffer = m_buffers->GetTextBuffer(
            m_buffers->AddBuffer(kHeight, kMsGothic, 720, 96, 24, 32, 0, true));
        m_renderers = std::make_unique<CRendererManager>();
        m_renderer = m_renderers->CreateStringRenderer(0);
        m_renderer->SetSource(0);
        m_renderer->SetRegistTable(3);
        m_renderer->SetPosition(48, 464, 0);
        m_ready = m_buffer->GetTexture() != Handle<_tagQZTexture>();
    }
    ~MessageWindow() {
        m_renderers.reset();
        m_buffers.reset();
        CQZSingleton<RenderSystem::CRenderingManager>::Release();
        RenderSystem::g_RenderStateManager.ClearAll();
        RenderSystem::g_ResourceManager.ReleaseAll();
        CQZSingleton<CQZAppDeviceInfo>::Release();
        ReleaseDirectXGraphics();
        DestroyWindow(m_window);
        SetApplicationFolder("");
    }
    bool Ready() const { return m_ready; }

    // The calling order of every caller; the characters laid out.
    uint32_t LayOut(const std::string& text) {
        m_buffer->Begin();
        m_buffer->ClearTexture();
        m_buffer->SetText(text, 255, 255, 255);
        m_buffer->End();
        return m_buffer->GetCharCount();
    }
    void Reveal(uint32_t count) {
        m_buffer->SetRevealCount(count);
        m_rendering->BeginFrame();
        m_renderer->Draw();
    }

private:
    HWND m_window = nullptr;
    bool m_ready = false;
    RenderSystem::CRenderingManager* m_rendering = nullptr;
    std::unique_ptr<CStringRendererManager> m_buffers;
    std::unique_ptr<CRendererManager> m_renderers;
    CStringRenderTexture* m_buffer = nullptr;
    CStringRenderer* m_renderer = nullptr;
};

void BM_MessageLayOutAndReveal(benchmark::State& state) {
    MessageWindow window;
    if (!window.Ready()) {
        state.SkipWithError("no GL device or string mesh");
        return;
    }
    const std::string text = Message();
    const uint32_t visible = static_cast<uint32_t>(VisibleCodes(text).size());
    if (window.LayOut(text) != visible) {
        state.SkipWithError("the message did not lay out whole");
        return;
    }
    for (auto _ : state) {
        const uint32_t count = window.LayOut(text);
        for (uint32_t n = 1; n <= count; ++n) {
            window.Reveal(n);
        }
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * visible);
}
BENCHMARK(BM_MessageLayOutAndReveal)->Unit(benchmark::kMicrosecond);

void BM_FreeTypeMessage(benchmark::State& state) {
    const qzbench::FreeTypePeer peer(
        kHeight, "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E");
    if (peer.Face() == nullptr) {
        state.SkipWithError("FreeType cannot open the face");
        return;
    }
    std::vector<FT_ULong> characters;
    for (UINT code : VisibleCodes(Message())) {
        characters.push_back(qzbench::FreeTypePeer::Unicode(code));
    }
    for (auto _ : state) {
        for (FT_ULong character : characters) {
            benchmark::DoNotOptimize(peer.Render(character));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(characters.size()));
}
BENCHMARK(BM_FreeTypeMessage)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    // Interleaved repetitions by default (the machine's load moves single runs more than the
    // paths differ); flags given on the command line come after and win.
    std::vector<char*> args = {argv[0]};
    char repetitions[] = "--benchmark_repetitions=5";
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    char aggregates[] = "--benchmark_report_aggregates_only=true";
    args.insert(args.end(), {repetitions, interleaving, aggregates});
    args.insert(args.end(), argv + 1, argv + argc);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) {
        return 1;
    }
    qzbench::RatioReporter reporter({
        {"BM_MessageLayOutAndReveal_median", "BM_FreeTypeMessage_median",
         "message laid out and revealed / FreeType (medians)", 1.5},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    qzgdi::Shutdown();
    return 0;
}
