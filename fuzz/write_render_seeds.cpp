// Writes the seeds of the save-record target's renderer, render-source and novel-system
// readers, from the sample game's screen as its story sets it up before its first line: the
// pictures loaded on a device over memory from the sample's folder, the renderers placed and
// shown. Each seed is the reader byte, a count byte, then the record.
//   qz_write_render_seeds DEMO_DIR OUT_DIR

#include "engine/file/AppFolder.h"
#include "engine/graphics/DirectXGraphics.h"
#include "engine/graphics/QZDefoTexture.h"
#include "game/novel/NovelSystem.h"
#include "platform/d3d9/fake/FakeD3D9.h"
#include "presentation/renderer/RendererManager.h"
#include "presentation/source/RenderSourceManager.h"
#include "tools/save/NovelScreenFixture.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Builds a game screen on a Direct3D device that lives in memory, then saves three views of it:
// the novel system, the renderers and the render sources. SetUpStory loads the pictures and places
// the renderers, after which main serialises each object into its own stream. Write puts the
// reader byte and a zero count byte in front, with 10, 11 and 12 choosing the readers. The fake
// Direct3D has to be installed before the device is created and removed only after everything
// using it is released.
bool Write(const std::filesystem::path& path, unsigned char reader,
           const QZLib::binary_ostream<256>& record) {
    Bytes bytes = {reader, 0};
    if (record.GetSize() != 0) {
        bytes.insert(bytes.end(), record.GetData(), record.GetData() + record.GetSize());
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return static_cast<bool>(out);
}

// The story's set-up of its first screen, as its instructions make it.
bool SetUpStory(CRendererManager& renderers, RenderSource::CRenderSourceManager& sources) {
    RenderSource::CSingleTexturePool& singles = sources.GetSinglePool();
    bool loaded = singles.Get(0)->Load("bg\\room.png", D3DFMT_A8R8G8B8, nullptr);
    // The call comes before && loaded, so each picture is tried even when an earlier one failed.
    loaded = singles.Get(1)->Load("ch\\yuki.png", D3DFMT_A8R8G8B8, nullptr) && loaded;
    loaded =
        sources.GetPartsPool().Get(0)->Load("ch\\face.png", D3DFMT_A8R8G8B8, "ch\\face.parts") &&
        loaded;
    const struct {
        uint32_t id, source, layer;
        float x, y, z;
        bool shown;
    } placed[] = {{0, 0, 0, 400, 300, 0, true},  {1, 1, 5, 600, 300, 0, true},
                  {2, 0, 1, 400, 300, 0, true},  {3, 0xFFFFFFFF, 1, 0, 0, 0, false},
                  {4, 0, 5, 600, 144, -1, true}, {5, 0xFFFFFFFF, 2, 0, 0, 0, true}};
    for (const auto& p : placed) {
        // The pointer is used without a null test, so renderers 0 to 5 must exist by now; main
        // calls MakeSampleScreen before SetUpStory.
        IRenderer* renderer = renderers.GetRenderer(p.id);
        renderer->SetSource(p.source);
        renderer->SetRegistTable(p.layer);
        renderer->SetPosition(p.x, p.y, p.z);
        renderer->SetRendering(p.shown);
    }
    renderers.GetRenderer(4)->SetPatNo(1);
    renderers.GetRenderer(5)->SetColor(0, 0, 0.25f, 0.5f);
    return loaded;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: qz_write_render_seeds DEMO_DIR OUT_DIR\n");
        return 2;
    }
    const std::filesystem::path out = argv[2];
    std::filesystem::create_directories(out);
    // The picture names are relative, so the folder needs its closing slash: demo becomes demo/.
    SetApplicationFolder(std::string(argv[1]) + "/");
    // Must come before Direct3DCreate9, so that the call reaches the fake.
    qzd3d9::fake::Install().recordStates = false;
    IDirect3D9* d3d = Direct3DCreate9(D3D_SDK_VERSION);
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = 800;
    params.BackBufferHeight = 600;
    params.BackBufferFormat = D3DFMT_X8R8G8B8;
    params.Windowed = TRUE;
    // CreateDevice stores the device in the global g_pD3DDevice, which is released by hand at the
    // end.
    if (d3d == nullptr ||
        FAILED(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, 0, &params, &g_pD3DDevice))) {
        std::fprintf(stderr, "qz_write_render_seeds: no device over memory\n");
        return 1;
    }
    bool ok = true;
    {
        // Declared before novel, which is built on it, and therefore destroyed after it. The
        // enclosing block ends both before the device is released.
        qztools::ScreenMembers members;
        CNovelSystem novel(members);
        auto& renderers = *static_cast<CRendererManager*>(novel.GetRendererManager());
        auto& sources = *static_cast<RenderSource::CRenderSourceManager*>(novel.GetRenderSources());
        qztools::MakeSampleScreen(renderers, sources, D3DFMT_A8R8G8B8);
        // A failed load does not stop the run: the three seeds are still written, but the exit
        // code becomes 1.
        if (!SetUpStory(renderers, sources)) {
            std::fprintf(stderr, "qz_write_render_seeds: the sample's pictures did not load\n");
            ok = false;
        }
        QZLib::binary_ostream<256> whole;
        novel.Write(whole);
        ok = Write(out / "novel_system_screen", 10, whole) && ok;
        QZLib::binary_ostream<256> registry;
        renderers.Save(registry);
        ok = Write(out / "renderers_screen", 11, registry) && ok;
        QZLib::binary_ostream<256> pools;
        sources.Save(pools);
        ok = Write(out / "render_sources_screen", 12, pools) && ok;
    }
    // Teardown runs from the dependent to its owner: textures, device, the Direct3D object, then
    // the fake itself.
    g_TextureManager.ReleaseAll();
    g_pD3DDevice->Release();
    g_pD3DDevice = nullptr;
    d3d->Release();
    qzd3d9::fake::Uninstall();
    return ok ? 0 : 1;
}
