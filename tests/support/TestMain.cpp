// The test programs' main: GoogleTest's, plus a check after every test that it left the
// process as it found it. Every case of a program runs in one process when it is run whole,
// so a sound engine, a device, device resources, a timer period, a posted message, a working
// folder or an environment variable left behind would change what the next case sees; the
// check names the case that leaked instead of the one that trips over it.

#include "tests/support/TestMain.h"
#include "tests/support/TempDir.h"
#include "engine/app/QZApp.h"
#include "engine/core/QZCallbackManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/file/AppFolder.h"
#include "engine/graphics/DirectXGraphics.h"
#include "engine/graphics/QZDefoTexture.h"
#include "engine/graphics/QZIndexBuffer.h"
#include "engine/graphics/QZMesh.h"
#include "engine/graphics/QZShaderCtrl.h"
#include "engine/graphics/QZSurface.h"
#include "engine/graphics/QZVertexBuffer.h"
#include "engine/graphics/QZZBuffer.h"
#include "engine/input/DirectInput.h"
#include "engine/input/VirtualInputDevice.h"
#include "engine/render/BaseRenderObject.h"
#include "engine/render/EnvironmentManager.h"
#include "engine/render/QZDefoProjection.h"
#include "engine/render/QZResolutionAdjuster.h"
#include "engine/render/RenderStateManager.h"
#include "engine/render/RenderingManager.h"
#include "engine/render/ShaderParamInfo.h"
#include "engine/sound/QZXAudio2.h"
#include "platform/dinput/Backend.h"
#include "platform/gdi/Backend.h"
#include "platform/win32/Com.h"
#include "platform/win32/Cursor.h"
#include "platform/win32/Time.h"
#include "platform/win32/Window.h"
#include "platform/win32/WindowTable.h"
#include "platform/xaudio2/Backend.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace {

using State = std::map<std::string, std::string>;

std::vector<std::pair<std::string, std::function<std::string()>>>& Watches() {
    static std::vector<std::pair<std::string, std::function<std::string()>>> watches;
    return watches;
}

const char* SetOrNull(const void* pointer) {
    return pointer != nullptr ? "set" : "null";
}

// Messages posted and not yet taken; they wait in SDL's queue, or in none before video starts.
int PendingPostedMessages() {
    Uint32 type = qzplatform::detail::PostedEventType();
    if (type == 0 || SDL_WasInit(SDL_INIT_EVENTS) == 0) {
        return 0;
    }
    return SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, type, type);
}

// A manager made on first use and left empty is as good as none.
std::string RenderingManagerState() {
    RenderSystem::CRenderingManager* manager =
        CQZSingleton<RenderSystem::CRenderingManager>::PeekInstance();
    if (manager == nullptr) {
        return "empty";
    }
    int bound = 0;
    for (std::uint32_t stage = 0; stage < 16; ++stage) {
        bound += manager->GetElementManager().GetBound(stage).IsNull() ? 0 : 1;
    }
    if (manager->GetTableCount() == 0 && manager->GetRenderProcess() == nullptr && bound == 0) {
        return "empty";
    }
    return std::to_string(manager->GetTableCount()) + " tables, process " +
           SetOrNull(manager->GetRenderProcess()) + ", " + std::to_string(bound) +
           " stages bound";
}

State Snapshot() {
    State state;
    std::error_code ec;
    state["working folder"] = std::filesystem::current_path(ec).string();
    state["application folder"] = GetApplicationFolder();
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        std::string text = *entry;
        std::size_t equals = text.find('=');
        state["environment " + text.substr(0, equals)] =
            equals == std::string::npos ? "" : text.substr(equals + 1);
    }
    state["g_pXAudio2"] = SetOrNull(g_pXAudio2);
    state["g_pMasteringVoice"] = SetOrNull(g_pMasteringVoice);
    state["sound voices"] = std::to_string(QZXAudio2::g_SourceVoiceManager.GetLiveCount()) + "+" +
                            std::to_string(QZXAudio2::g_StreamingSourceVoiceManager.GetLiveCount());
    state["device resources"] =
        std::to_string(g_TextureManager.GetLiveCount()) + " textures, " +
        std::to_string(g_SurfaceManager.GetLiveCount()) + " surfaces, " +
        std::to_string(g_ZBufferManager.GetLiveCount()) + " depth buffers, " +
        std::to_string(g_IndexBufferManager.GetLiveCount() +
                       g_VertexBufferManager.GetLiveCount()) +
        " buffers, " +
        std::to_string(g_VertexShaderManager.GetLiveCount() +
                       g_PixelShaderManager.GetLiveCount()) +
        " shaders";
    state["g_pD3D"] = SetOrNull(g_pD3D);
    state["g_pD3DDevice"] = SetOrNull(g_pD3DDevice);
    state["g_pQZApp"] = SetOrNull(g_pQZApp);
    state["meshes"] = std::to_string(g_MeshManager.GetLiveCount());
    state["render objects"] = std::to_string(RenderSystem::g_RenderObjectManager.GetLiveCount());
    state["shader-parameter blocks"] = std::to_string(g_VSParamManager.GetLiveCount()) + "+" +
                                       std::to_string(g_PSParamManager.GetLiveCount());
    state["rendering manager"] = RenderingManagerState();
    state["cameras and lights"] =
        std::to_string(RenderSystem::g_EnvironmentManager.GetCameraCount()) + "+" +
        std::to_string(RenderSystem::g_EnvironmentManager.GetLightCount());
    state["projections"] = std::to_string(g_ProjectionManager.GetLiveCount());
    // Its scale and offsets would map a later test's full-screen cursor.
    state["screen adjuster"] =
        CQZSingleton<QZResolutionAdjuster>::PeekInstance() != nullptr ? "alive" : "none";
    const RenderSystem::CRenderStateManager& presets = RenderSystem::g_RenderStateManager;
    state["state presets"] = std::to_string(presets.GetDepthPresetCount()) + "+" +
                             std::to_string(presets.GetBlendPresetCount()) + "+" +
                             std::to_string(presets.GetTextureStagePresetCount()) + "+" +
                             std::to_string(presets.GetSamplerPresetCount());
    state["callback manager published"] =
        CQZCallbackManager::GetInstancePtr() == &g_CallbackManager ? "yes" : "no";
    state["a live window"] = SetOrNull(qzplatform::MainWindow());
    state["timer period depth"] = std::to_string(qzplatform::TimerPeriodDepth());
    state["posted messages"] = std::to_string(PendingPostedMessages());
    state["fonts"] = std::to_string(qzgdi::LiveFontCount());
    state["font contexts"] = std::to_string(qzgdi::LiveContextCount());
    qzxaudio2::Factory factory = qzxaudio2::SetFactory(nullptr);
    state["sound engine factory"] = factory ? "installed" : "FAudio";
    qzxaudio2::SetFactory(factory);
    qzdinput::Factory inputFactory = qzdinput::SetFactory(nullptr);
    state["input factory"] = inputFactory ? "installed" : "SDL";
    qzdinput::SetFactory(inputFactory);
    state["g_pDirectInput"] = SetOrNull(g_pDirectInput);
    state["input devices"] = std::to_string(GetInputDevices().size()) + " on the list, " +
                             std::to_string(GetGameControllers().size()) + " controllers";
    int keysDown = 0;
    for (int key = 0; key < 256; ++key) {
        keysDown += g_KeyBoard.IsKeyDown(static_cast<BYTE>(key)) ? 1 : 0;
    }
    state["keyboard keys down"] = std::to_string(keysDown);
    state["keys and buttons held in the event state"] =
        std::to_string(qzdinput::HeldKeysAndButtons());
    const qzplatform::CursorPoint cursor = qzplatform::GetCursorWindowPoint();
    state["cursor"] = std::string(SetOrNull(cursor.window)) + " " + std::to_string(cursor.x) + "," +
                      std::to_string(cursor.y);
    state["COM depth"] = std::to_string(qzplatform::ComDepth());
    state["virtual input device"] =
        CQZSingleton<CVirtualInputDevice>::PeekInstance() != nullptr ? "alive" : "none";
    for (const auto& [name, read] : Watches()) {
        state[name] = read();
    }
    return state;
}

class LeakCheck : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override { m_before = Snapshot(); }

    // Runs before the result is printed, so a failure here belongs to the test just run.
    void OnTestEnd(const testing::TestInfo&) override {
        State after = Snapshot();
        std::string changes;
        for (const auto& [name, value] : m_before) {
            auto it = after.find(name);
            if (it == after.end()) {
                changes += "\n  " + name + ": \"" + value + "\" -> unset";
            } else if (it->second != value) {
                changes += "\n  " + name + ": \"" + value + "\" -> \"" + it->second + "\"";
            }
        }
        for (const auto& [name, value] : after) {
            if (m_before.find(name) == m_before.end()) {
                changes += "\n  " + name + ": unset -> \"" + value + "\"";
            }
        }
        if (!changes.empty()) {
            ADD_FAILURE() << "the test left process-wide state changed:" << changes;
        }
    }

private:
    State m_before;
};

} // namespace

namespace qztest {

WatchedState::WatchedState(std::string name, std::function<std::string()> read) {
    Watches().emplace_back(std::move(name), std::move(read));
}

} // namespace qztest

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // Test programs run side by side, and every test application takes the game's instance
    // lock: in one shared folder a second one would end at once as a second copy.
    qztest::ScopedRuntimeDir runtime;
    // Appended after the default printer, so it hears of a test's end first.
    testing::UnitTest::GetInstance()->listeners().Append(new LeakCheck);
    const int result = RUN_ALL_TESTS();
    // FreeType and fontconfig end here, not in a static destructor, so the leak check at exit
    // sees them gone.
    qzgdi::Shutdown();
    return result;
}
