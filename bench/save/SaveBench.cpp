// The save slots and the snap image on the GL backend. UpdateAll over 12 slot files of
// 160 x 120 (each read, its thumbnail copied and uploaded into its texture) against
// ReadSaveDataFile of the same 12 files in the same run, target at most 1.5 times; Capture of a
// 160 x 120 snap through the layer against glReadPixels of the same framebuffer region, target
// at most 2 times.

#include "bench/support/RatioReporter.h"

#include "engine/core/QZSingleton.h"
#include "engine/file/AppFolder.h"
#include "engine/file/SaveData.h"
#include "engine/graphics/DirectXGraphics.h"
#include "engine/graphics/QZAppDeviceInfo.h"
#include "engine/graphics/QZDefoTexture.h"
#include "game/state/SaveDataManager.h"
#include "game/state/SaveGame.h"
#include "game/state/SnapImage.h"
#include "platform/win32/Window.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Compares two save-related operations of the engine with the plain work beneath them: refreshing
// the save slots against reading their files, and capturing the snap image against glReadPixels.
// All four benchmarks share one World, which makes the device, the snap target and the slot files
// on first use and removes them when the program ends. Each benchmark asks World whether that
// worked and skips itself if not. The two capture benchmarks first call DrawIntoSnap, which leaves
// the snap target bound for reading.
constexpr int kSlots = 12;
constexpr int kWidth = 160;
constexpr int kHeight = 120;

LRESULT Proc(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

// A folder of 12 slot files and a GL device with the formats chosen, for the whole run.
class World {
public:
    World() {
        m_folder = std::filesystem::temp_directory_path() / "qzbench_save";
        std::filesystem::create_directories(m_folder);
        SetApplicationFolder(m_folder.string() + "/");
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &Proc;
        wc.lpszClassName = "QZ Save Bench";
        RegisterClassExA(&wc);
        m_window = CreateWindowExA(0, "QZ Save Bench", "bench", 0, 0, 0, 800, 600, nullptr,
                                   nullptr, nullptr, nullptr);
        // Each step needs the one before it, and the chain stops at the first that fails. The
        // result decides whether slot files are written and whether the benchmarks run.
        m_ok = SUCCEEDED(InitDirectXGraphics()) &&
               SUCCEEDED(CreateDirectXGraphicsDevice(m_window, 800, 600, 800, 600,
                                                     D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8)) &&
               CQZSingleton<CQZAppDeviceInfo>::GetInstance()->ChooseFormats(D3DFMT_X8R8G8B8,
                                                                            0) == 1;
        CSnapImage* snap = CQZSingleton<CSnapImage>::GetInstance();
        // The size is given before the resources are created, and matches the thumbnails written
        // below.
        snap->SetSize(kWidth, kHeight);
        snap->CreateResources();
        // Each slot a save of the snap record and a few game records, like the game's.
        for (int slot = 0; slot < kSlots && m_ok; ++slot) {
            SaveDataLoader3::SaveData data;
            // The snap record is written in a fixed order: width, height, 160 * 120 * 3 = 57,600
            // bytes of pixels, one zero byte and an empty string. A reader depends on that order.
            SaveDataLoader3::save_ostream& pixels =
                data.CreateNode(CSaveDataKey("SnapImage", 0))->GetWriter();
            QZLib::WriteLE(pixels, kWidth);
            QZLib::WriteLE(pixels, kHeight);
            std::vector<unsigned char> rgb(std::size_t(kWidth) * kHeight * 3);
            for (std::size_t i = 0; i < rgb.size(); ++i) {
                // The cast keeps the low 8 bits: in slot 0, byte 37 is 259 and is stored as 3.
                // Adding the slot number makes the pictures differ between slots.
                rgb[i] = static_cast<unsigned char>(i * 7 + slot);
            }
            pixels.Write(rgb.data(), static_cast<std::uint32_t>(rgb.size()));
            QZLib::WriteLE(pixels, std::uint8_t(0));
            QZLib::WriteCString(pixels, "");
            // Filler of 1,200 bytes for each of the five other records, 6,000 a slot, so that
            // reading a slot takes in more than its thumbnail.
            std::vector<unsigned char> other(1200, static_cast<unsigned char>(slot));
            for (const char* name : {"GameFlags", "GameParameter", "Log", "NovelSystem", "BGM"}) {
                data.CreateNode(CSaveDataKey(name, 0))
                    ->GetWriter()
                    .Write(other.data(), static_cast<std::uint32_t>(other.size()));
            }
            // The paths are kept so that the plain read benchmark opens the very files written
            // here.
            m_paths.push_back(GetSaveFilePath(slot));
            m_ok = WriteSaveDataFile(m_paths.back().c_str(), data);
        }
    }
    // Runs after main returns, as the World is a static. Both singletons are released while the
    // device still exists, and the folder goes last.
    ~World() {
        CQZSingleton<CSaveDataManager>::Release();
        CQZSingleton<CSnapImage>::Release();
        ReleaseDirectXGraphics();
        DestroyWindow(m_window);
        std::filesystem::remove_all(m_folder);
    }
    bool Ok() const { return m_ok; }
    const std::vector<std::string>& Paths() const { return m_paths; }

private:
    std::filesystem::path m_folder;
    HWND m_window = nullptr;
    bool m_ok = false;
    std::vector<std::string> m_paths;
};

// Built on the first call, which comes from a benchmark and so after main has set the video
// driver. The check at the top of each benchmark keeps this setup out of the timing.
World& TheWorld() {
    static World world;
    return world;
}

void BM_UpdateAll(benchmark::State& state) {
    if (!TheWorld().Ok()) {
        state.SkipWithError("no GL device or slot files");
        return;
    }
    CSaveDataManager& slots = *CQZSingleton<CSaveDataManager>::GetInstance();
    // 12 * 5 = 60 and 12. With the view at the top, the slots to refresh are the ones World has
    // written.
    slots.SetSaveDataInfo(kSlots * 5, kSlots);
    slots.SetViewTop(0);
    for (auto _ : state) {
        slots.UpdateAll();
        // Makes the thumbnail uploads part of the measured time.
        glFinish();
    }
    // Looks at the last of the 12 slots, index 11, after the loop: a fast time means nothing if
    // the files were not read.
    if (!slots.GetNode(kSlots - 1)->Exists()) {
        state.SkipWithError("a slot was not read");
    }
}

void BM_ReadSaveDataFile(benchmark::State& state) {
    if (!TheWorld().Ok()) {
        state.SkipWithError("no GL device or slot files");
        return;
    }
    for (auto _ : state) {
        for (const std::string& path : TheWorld().Paths()) {
            // A new object for each file, so building and freeing the records is part of the time
            // in every round.
            SaveDataLoader3::SaveData data;
            ReadSaveDataFile(path.c_str(), data);
            // Using the looked-up node keeps the compiler from dropping the work as unused.
            benchmark::DoNotOptimize(data.FindNode(CSaveDataKey("SnapImage", 0)));
        }
    }
}

// The snap target bound and cleared through the layer; its framebuffer then read directly.
void DrawIntoSnap() {
    // BeginRender has to come first: it makes the snap image the target, so the clear fills that
    // and not the window's back buffer.
    CQZSingleton<CSnapImage>::GetInstance()->BeginRender();
    g_pD3DDevice->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699, 1.0f, 0);
}

void BM_Capture(benchmark::State& state) {
    if (!TheWorld().Ok()) {
        state.SkipWithError("no GL device");
        return;
    }
    // Drawn once before the loop; the rounds then capture the same picture again and again.
    DrawIntoSnap();
    CSnapImage& snap = *CQZSingleton<CSnapImage>::GetInstance();
    for (auto _ : state) {
        if (!snap.Capture()) {
            state.SkipWithError("the capture failed");
            break;
        }
    }
}

void BM_GlReadPixels(benchmark::State& state) {
    if (!TheWorld().Ok()) {
        state.SkipWithError("no GL device");
        return;
    }
    DrawIntoSnap();
    GLint framebuffer = 0;
    // After DrawIntoSnap the draw binding is the snap's framebuffer. glReadPixels uses the
    // separate read binding, so the same framebuffer is bound there too.
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(framebuffer));
    // Rows are packed without padding. At 160 * 4 = 640 bytes a row the usual alignment of 4 would
    // add none either, and the buffer is 640 * 120 = 76,800 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<unsigned char> pixels(std::size_t(kWidth) * kHeight * 4);
    for (auto _ : state) {
        // Reading into client memory returns when the pixels are there, so no glFinish is needed.
        glReadPixels(0, 0, kWidth, kHeight, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
}

BENCHMARK(BM_UpdateAll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadSaveDataFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Capture)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GlReadPixels)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // Set before a benchmark creates the window and device; the final 0 leaves a value from the
    // environment in place.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    // Each entry names the measured benchmark, its baseline, the label and the highest ratio aimed
    // at. The names have to match the registered functions.
    qzbench::RatioReporter reporter(
        {{"BM_UpdateAll", "BM_ReadSaveDataFile", "UpdateAll / ReadSaveDataFile of 12 slots", 1.5},
         {"BM_Capture", "BM_GlReadPixels", "Capture / glReadPixels of 160x120", 2.0}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
