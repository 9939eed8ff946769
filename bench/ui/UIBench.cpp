// A UI window of 40 buttons with direct patterns, each pass one input pass with the pointer
// moving on to the next button and one draw into the rendering manager's table, the table
// emptied after; against the same 40 render objects written and added directly. The last
// lines give the ratio (the window should take at most twice the direct path), the window's
// pass against 1% of a 16.7 ms frame, and each path's operator new calls per pass (none).
// The window's image is the sample game's message-window picture, on GL.

#include "engine/core/QZSingleton.h"
#include "engine/file/AppFolder.h"
#include "engine/graphics/DeviceCallbacks.h"
#include "engine/graphics/DirectXGraphics.h"
#include "engine/graphics/QZAppDeviceInfo.h"
#include "engine/render/RenderingManager.h"
#include "engine/render/ResourceManager.h"
#include "platform/win32/Process.h"
#include "platform/win32/Window.h"
#include "presentation/ui/UISprite.h"
#include "presentation/ui/UIWindowManager.h"

#include "bench/support/Interleaved.h"
#include "bench/support/NewCounter.h"
#include "bench/support/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>
#include <string>
#include <vector>

namespace {

constexpr int kButtons = 40;
constexpr int kColumns = 8;
constexpr float kWidth = 64;
constexpr float kHeight = 24;
// Index of the fourth of the five tables Open adds, so it must stay below 5.
constexpr std::uint32_t kTable = 3;
// 1% of a 60 Hz frame.
constexpr double kPassBudgetUs = 167.0;

LRESULT Proc(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

// The script: 40 buttons in 8 columns, patterns 0 normal and 1 under the pointer; like the
// sample game's message window, no Update().
std::string WindowScript() {
    // The four backslashes in the source leave two in the script text.
    std::string text = "void Initialize() {\n"
                       "  LoadResource('sys\\\\msgwindow.png', 'sys\\\\msgwindow.parts');\n";
    for (int i = 0; i < kButtons; ++i) {
        // Buttons go row by row: number 9 is in column 1, row 1, at x = 16 + 96 = 112 and y = 16 +
        // 48 = 64. BM_WindowOfButtons and BM_DirectSprites repeat these origins and spacings, so a
        // change here must be made there too.
        const int x = 16 + (i % kColumns) * 96;
        const int y = 16 + (i / kColumns) * 48;
        text += "  AddUIButton(" + std::to_string(i) + ", " + std::to_string(x) + ", " +
                std::to_string(y) +
                ", 0, 0, 0, 64, 24, DirectPatNo(1), DirectPatNo(0), DirectPatNo(2), "
                "DirectPatNo(3));\n";
    }
    return text + "}\n";
}

// Creates the target's parent directories first, because copy_file does not. An existing file is
// replaced, and a failure throws.
void Copy(const std::string& from, const std::filesystem::path& to) {
    std::filesystem::create_directories(to.parent_path());
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

// The device on an offscreen window, the render tables and a game folder of its own holding
// the script and the picture.
struct Ground {
    HWND window = nullptr;
    std::filesystem::path folder;
    // Stays empty until Open has the device, which is how Close knows whether there is a working
    // directory to go back to.
    std::string previousCwd;

    // Returns false as soon as the device fails, before any folder or table exists. Both callers
    // call Close in that case as well, since the window may already be there.
    bool Open() {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = &Proc;
        wc.lpszClassName = "QZ UI Bench";
        RegisterClassExA(&wc);
        window = CreateWindowExA(0, "QZ UI Bench", "bench", 0, 0, 0, 800, 600, nullptr, nullptr,
                                 nullptr, nullptr);
        if (FAILED(InitDirectXGraphics()) ||
            FAILED(CreateDirectXGraphicsDevice(window, 800, 600, 800, 600, D3DFMT_X8R8G8B8,
                                               D3DFMT_X8R8G8B8))) {
            return false;
        }
        CQZSingleton<CQZAppDeviceInfo>::GetInstance()->m_alphaTexture.Init(D3DFMT_A8R8G8B8);
        // The process id gives each running copy a folder of its own, so one run's Close cannot
        // delete the files of another.
        folder = std::filesystem::temp_directory_path() /
                 ("qzbench_ui_" + std::to_string(::getpid()));
        const std::string demo = QZ_DEMO_DIR;
        Copy(demo + "/sys/msgwindow.png", folder / "sys" / "msgwindow.png");
        Copy(demo + "/sys/msgwindow.parts", folder / "sys" / "msgwindow.parts");
        // The temporary stream is destroyed at the end of this statement, so the script is flushed
        // and closed before a window opens it.
        std::ofstream(folder / "w.as") << WindowScript();
        // Must be read before the next call changes the working directory.
        previousCwd = std::filesystem::current_path().string();
        SetCurrentDirectoryA(folder.string().c_str());
        SetApplicationFolder(folder.string() + "/");
        auto* manager = CQZSingleton<RenderSystem::CRenderingManager>::GetInstance();
        for (int t = 0; t < 5; ++t) {
            manager->AddTable(256);
        }
        RenderSystem::g_ResourceManager.m_meshes.Init(5);
        RenderSystem::g_ResourceManager.m_vertexShaders.Init(5);
        return true;
    }
    // Undoes Open, releasing the tables and resources before the device they were used with. Any
    // CUIWindowManager must be gone by now.
    void Close() {
        CQZSingleton<RenderSystem::CRenderingManager>::Release();
        RenderSystem::g_ResourceManager.ReleaseAll();
        CQZSingleton<CQZAppDeviceInfo>::Release();
        ReleaseDirectXGraphics();
        DestroyWindow(window);
        SetApplicationFolder("");
        // Leave the folder before it is removed; a directory in use as the working directory may
        // refuse deletion.
        if (!previousCwd.empty()) {
            SetCurrentDirectoryA(previousCwd.c_str());
        }
        // With an error code remove_all does not throw, so a file left behind cannot end the run.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

// After two passes a button (each button normal and under the pointer once), the timed passes
// with their operator new calls.
template <class Pass>
void Measure(benchmark::State& state, Pass& pass) {
    // These 80 passes let first-use allocations happen outside the count. The pass is taken by
    // reference, so its button index carries on from here; 80 is a multiple of 40, so the timed
    // passes start from the same index as the warm-up.
    for (int i = 0; i < 2 * kButtons; ++i) {
        pass();
    }
    const std::uint64_t before = qzbench::NewCount();
    for (auto _ : state) {
        pass();
    }
    const std::uint64_t news = qzbench::NewCount() - before;
    // Divided by hand so the figure is calls per pass, for example 80 calls over 40 passes give
    // 2.0; the test avoids a division by zero.
    state.counters["news_per_pass"] =
        state.iterations() > 0 ? double(news) / double(state.iterations()) : 0.0;
    // Items are buttons, so items_per_second is buttons per second rather than passes.
    state.SetItemsProcessed(state.iterations() * kButtons);
}

// Times the whole window path. The script is built once outside the timing, and each pass covers
// hit-testing the pointer, drawing the buttons and emptying the table.
void BM_WindowOfButtons(benchmark::State& state) {
    Ground ground;
    if (!ground.Open()) {
        ground.Close();
        state.SkipWithError("no GL device");
        return;
    }
    {
        // The inner scope destroys the windows before Close releases the resources and the device.
        CUIWindowManager windows;
        windows.Reset();
        // The control count catches a script that stopped part of the way, which would make the
        // pass look cheaper than 40 buttons are.
        if (!windows.OpenDialog(0, "w.as", 0, 0, 0, 1) ||
            windows.FindWindow(0)->GetControls().size() != std::size_t(kButtons) ||
            windows.FindWindow(0)->GetResources().empty()) {
            state.SkipWithError("the window did not build");
        } else {
            auto* manager = CQZSingleton<RenderSystem::CRenderingManager>::GetInstance();
            int next = 0;
            auto pass = [&] {
                // The centre of the button: 48 is 16 + 64 / 2 and 28 is 16 + 24 / 2. For button 9
                // this gives (144, 76), inside its area from (112, 64) to (176, 88).
                const float x = 48 + float(next % kColumns) * 96;
                const float y = 28 + float(next / kColumns) * 48;
                next = (next + 1) % kButtons;
                // Starts at zero in every pass, so nothing from one Input call reaches the next.
                std::int32_t click = 0;
                windows.Input(x, y, click);
                windows.Render();
                // Empties the tables, so every pass adds its objects to the same starting state.
                manager->BeginFrame();
            };
            Measure(state, pass);
        }
    }
    ground.Close();
}

// The 40 objects as the buttons make them, written and added the way a button's draw does.
void BM_DirectSprites(benchmark::State& state) {
    Ground ground;
    if (!ground.Open()) {
        ground.Close();
        state.SkipWithError("no GL device");
        return;
    }
    {
        CUIWindowManager windows;
        windows.Reset();
        // Opened only to load the picture and its parts through the same path as the other
        // benchmark; this window gets no input and is not drawn.
        windows.OpenDialog(0, "w.as", 0, 0, 0, 1);
        CUIWindow* window = windows.FindWindow(0);
        if (window == nullptr || window->GetResources().empty()) {
            state.SkipWithError("the picture did not load");
        } else {
            // Refers to a resource the window holds, so the window must stay open while the passes
            // run.
            const ResourceInfo& resource = *window->GetResources()[0];
            // What each button keeps of its own: its place and its look.
            struct Sprite {
                CUISprite object;
                D3DXVECTOR3 position;
                CUIRenderInfo look;
            };
            // Sized once, so the timed passes never grow it or move a sprite.
            std::vector<Sprite> sprites(kButtons);
            for (int i = 0; i < kButtons; ++i) {
                sprites[i].object.Setup();
                // The half pixel is the Direct3D 9 offset that lines texels up with pixel centres.
                // Button 9 lands at (111.5, 63.5).
                sprites[i].position = D3DXVECTOR3(16 + float(i % kColumns) * 96 - 0.5f,
                                                  16 + float(i / kColumns) * 48 - 0.5f, 0);
            }
            auto* manager = CQZSingleton<RenderSystem::CRenderingManager>::GetInstance();
            int lit = 0;
            auto pass = [&] {
                // One sprite a pass takes part 1 and the other 39 take part 0, as when the pointer
                // rests on one button. The two sprites that change look each pass match the
                // window's work.
                lit = (lit + 1) % kButtons;
                for (int i = 0; i < kButtons; ++i) {
                    const Sprite& sprite = sprites[i];
                    const CPartsInfo3* part = resource.parts.Get(i == lit ? 1 : 0);
                    // The handles are looked up again in each pass, so the lookups count as part
                    // of the direct path's cost.
                    RenderSystem::CBaseRenderObject* object =
                        RenderSystem::g_RenderObjectManager.Get(sprite.object.GetRenderObject());
                    CVSParamInfo* params = g_VSParamManager.Get(sprite.object.GetParams());
                    // Registers 5 to 7 take the part's p values, its texture coordinates and the
                    // colour. The count of 8 below covers registers 0 to 7, so it has to grow if a
                    // higher one is used.
                    params->registers[5] = D3DXVECTOR4(part->p0, part->p1, part->p2, part->p3);
                    params->registers[6] = D3DXVECTOR4(part->u0, part->v0, part->u1, part->v1);
                    params->registers[7] = sprite.look.colour;
                    params->count = 8;
                    object->GetStage(0)->SetTexture(resource.texture);
                    object->SetPosition(sprite.position.x, sprite.position.y, sprite.position.z);
                    object->SetScale(sprite.look.scale.x, sprite.look.scale.y,
                                     sprite.look.scale.z);
                    object->SetRotation(sprite.look.rotation);
                    manager->AddObject(kTable, sprite.object.GetRenderObject());
                }
                manager->BeginFrame();
            };
            Measure(state, pass);
        }
    }
    ground.Close();
}

// The unit matters beyond display: GetAdjustedRealTime returns time in this unit, and UIReporter
// prints the number as microseconds.
BENCHMARK(BM_WindowOfButtons)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectSprites)->Unit(benchmark::kMicrosecond);

// Keeps the figures it needs from the rows as they pass through ReportRuns, then prints them below
// the base class's ratio in Finalize. The names looked up end in _median, which the library
// appends only to the aggregate of repeated runs.
class UIReporter : public qzbench::RatioReporter {
public:
    UIReporter()
        : RatioReporter("BM_WindowOfButtons_median", "BM_DirectSprites_median",
                        "window / direct (medians)", 2.0) {}
    // Can be called several times, once for each group of rows, so the values are gathered in
    // members until Finalize.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            auto news = run.counters.find("news_per_pass");
            if (news != run.counters.end()) {
                m_news[run.benchmark_name()] = news->second.value;
            }
            if (run.benchmark_name() == "BM_WindowOfButtons_median") {
                m_passUs = run.GetAdjustedRealTime();
            }
        }
        RatioReporter::ReportRuns(runs);
    }
    // Runs after the last ReportRuns, when both medians have been seen.
    void Finalize() override {
        RatioReporter::Finalize();
        std::printf("window pass: %.1f us (target under %.0f us, 1%% of a 16.7 ms frame)\n",
                    m_passUs, kPassBudgetUs);
        std::printf("operator new per pass: window %.1f, direct %.1f (target: none)\n",
                    m_news["BM_WindowOfButtons_median"], m_news["BM_DirectSprites_median"]);
    }

private:
    // Keyed by the full row name, suffix included, so the medians stay apart from single runs and
    // other aggregates.
    std::map<std::string, double> m_news;
    double m_passUs = 0.0;
};

} // namespace

int main(int argc, char** argv) {
    UIReporter reporter;
    return qzbench::RunBenchmarks(argc, argv, reporter);
}
