// Lines of 40 JIS level-1 kanji at height 24 from "ＭＳ ゴシック" (IPAGothic here), taken in
// turn from a pool of 400, so every line misses a container of 256 glyphs: through the
// rasteriser alone, and through the glyph cache with its uploads on the GL backend (offscreen,
// glFinish after each line), all misses, then the same line again, all hits. The peer is
// FreeType alone loading and rendering the same characters from the same face at the same
// size. The summary gives each of ours as a multiple of the peer's time, with its target.

#include "engine/core/QZSingleton.h"
#include "engine/font/AAFontFactoryEX.h"
#include "engine/font/QZFontTextureManager.h"
#include "engine/graphics/DirectXGraphics.h"
#include "engine/graphics/QZAppDeviceInfo.h"
#include "engine/graphics/QZDefoTexture.h"
#include "platform/gdi/Backend.h"
#include "platform/win32/Window.h"

#include "bench/support/FreeTypePeer.h"
#include "bench/support/RatioReporter.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kHeight = 24;
constexpr int kLine = 40;
constexpr int kPool = 400;
const char kMsGothic[] = "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E";

// The first kanji of JIS level 1 in code page 932, from 0x889F on.
const std::vector<UINT>& Pool() {
    static const std::vector<UINT> pool = [] {
        std::vector<UINT> codes;
        for (UINT lead = 0x88; codes.size() < kPool; ++lead) {
            for (UINT trail = lead == 0x88 ? 0x9F : 0x40; trail <= 0xFC && codes.size() < kPool;
                 ++trail) {
                if (trail != 0x7F) {
                    codes.push_back(lead * 256 + trail);
                }
            }
        }
        return codes;
    }();
    return pool;
}

// The codes of the next line, kLine on from the last.
class Lines {
public:
    const UINT* Next() {
        const UINT* line = &m_codes[m_at];
        m_at = (m_at + kLine) % kPool;
        return line;
    }

private:
    std::vector<UINT> m_codes = [] {
        std::vector<UINT> codes = Pool();
        codes.insert(codes.end(), Pool().begin(), Pool().begin() + kLine);
        return codes;
    }();
    int m_at = 0;
};

// The rasteriser as the text buffers hold it: created, and begun on a memory context.
class Rasteriser {
public:
    Rasteriser() : m_dc(CreateCompatibleDC(nullptr)) {
        m_factory.Create(kHeight, kMsGothic, 0, 0, 0, 0);
        m_factory.Begin(m_dc);
    }
    ~Rasteriser() {
        m_factory.End();
        m_factory.DeleteFont();
        DeleteDC(m_dc);
    }
    CAAFontFactoryEX& Factory() { return m_factory; }

private:
    CAAFontFactoryEX m_factory;
    HDC m_dc;
};

void BM_RasteriseLine(benchmark::State& state) {
    Rasteriser rasteriser;
    Lines lines;
    for (auto _ : state) {
        const UINT* line = lines.Next();
        for (int i = 0; i < kLine; ++i) {
            int w, h, x, top, ax, ay, pitch;
            BYTE* bits = rasteriser.Factory().GetGlyph(line[i], w, h, x, top, ax, ay, pitch);
            benchmark::DoNotOptimize(bits);
        }
    }
    state.SetItemsProcessed(state.iterations() * kLine);
}
BENCHMARK(BM_RasteriseLine);

void BM_FreeTypeLine(benchmark::State& state) {
    const qzbench::FreeTypePeer peer(kHeight, kMsGothic);
    if (peer.Face() == nullptr) {
        state.SkipWithError("FreeType cannot open the face");
        return;
    }
    std::vector<FT_ULong> characters;
    for (UINT code : Pool()) {
        characters.push_back(qzbench::FreeTypePeer::Unicode(code));
    }
    int at = 0;
    for (auto _ : state) {
        for (int i = 0; i < kLine; ++i) {
            benchmark::DoNotOptimize(peer.Render(characters[(at + i) % kPool]));
        }
        at = (at + kLine) % kPool;
    }
    state.SetItemsProcessed(state.iterations() * kLine);
}
BENCHMARK(BM_FreeTypeLine);

LRESULT Proc(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

// The device on GL with the game's formats, and a glyph cache of 256 glyphs a container.
class Cache {
public:
    Cache() {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &Proc;
        wc.lpszClassName = "QZ Font Bench";
        RegisterClassExA(&wc);
        m_window = CreateWindowExA(0, "QZ Font Bench", "bench", 0, 0, 0, 800, 600, nullptr, nullptr,
                                   nullptr, nullptr);
        m_ready =
            SUCCEEDED(InitDirectXGraphics()) &&
            SUCCEEDED(CreateDirectXGraphicsDevice(m_window, 800, 600, 800, 600, D3DFMT_X8R8G8B8,
                                                  D3DFMT_X8R8G8B8)) &&
            CQZSingleton<CQZAppDeviceInfo>::GetInstance()->ChooseFormats(D3DFMT_X8R8G8B8, 0) == 1;
        m_manager.SetGlyphCount(256);
    }
    ~Cache() {
        m_manager.Clear();
        CQZSingleton<CQZAppDeviceInfo>::Release();
        ReleaseDirectXGraphics();
        DestroyWindow(m_window);
    }
    bool Ready() const { return m_ready; }

    void Line(const UINT* codes) {
        m_manager.Select(kHeight, kMsGothic, 0, 0, 0, 0);
        m_manager.Begin();
        for (int i = 0; i < kLine; ++i) {
            benchmark::DoNotOptimize(m_manager.GetGlyph(codes[i]));
        }
        m_manager.End();
        glFinish();
    }

private:
    HWND m_window = nullptr;
    bool m_ready = false;
    CQZFontTextureManager m_manager;
};

void BM_GlyphCacheMissLine(benchmark::State& state) {
    Cache cache;
    if (!cache.Ready()) {
        state.SkipWithError("no GL device");
        return;
    }
    Lines lines;
    for (auto _ : state) {
        cache.Line(lines.Next());
    }
    state.SetItemsProcessed(state.iterations() * kLine);
}
BENCHMARK(BM_GlyphCacheMissLine);

void BM_GlyphCacheHitLine(benchmark::State& state) {
    Cache cache;
    if (!cache.Ready()) {
        state.SkipWithError("no GL device");
        return;
    }
    Lines lines;
    const UINT* line = lines.Next();
    cache.Line(line);
    for (auto _ : state) {
        cache.Line(line);
    }
    state.SetItemsProcessed(state.iterations() * kLine);
}
BENCHMARK(BM_GlyphCacheHitLine);

} // namespace

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    qzbench::RatioReporter reporter({
        {"BM_RasteriseLine", "BM_FreeTypeLine", "rasteriser / FreeType", 1.2},
        {"BM_GlyphCacheMissLine", "BM_FreeTypeLine", "cache misses / FreeType", 2.0},
        {"BM_GlyphCacheHitLine", "BM_FreeTypeLine", "cache hits / FreeType", 0.1},
    });
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    qzgdi::Shutdown();
    return 0;
}
