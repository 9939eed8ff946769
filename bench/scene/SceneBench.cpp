// A 1,000-line story skipped over: played by the novel scene frame by frame, as the game's
// frame does it (the common state, the virtual input device, the scene stack), and run
// straight on the novel machine, in the same run. Both go through the real novel system, with
// the sound managers on the scripted sound engine. items_per_second is lines per second; the
// last line gives the ratio, which should be at most 3.

#include "bench/support/RatioReporter.h"
#include "engine/core/QZSingleton.h"
#include "engine/input/VirtualInputDevice.h"
#include "engine/sound/QZXAudio2.h"
#include "game/app/AppCommonInfo.h"
#include "game/app/GamePorts.h"
#include "game/novel/NovelSystem.h"
#include "game/scene/SceneNovel.h"
#include "game/scene/SceneStateStack.h"
#include "game/state/ConfigDataManager.h"
#include "platform/xaudio2/fake/FakeXAudio2.h"
#include "program/Program.h"
#include "tools/scenario/ScenarioAssembler.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace {

constexpr int kLines = 1000;
const char kStoryName[] = "bin\\bench.bin";

// Each line named, numbered, wrapped, logged and marked read; skipping goes on over read text.
std::string Story() {
    std::string source = ".file \"bin\\\\bench.bin\", novel\n    sendcmd CMD_SKIP\n";
    for (int line = 0; line < kLines; ++line) {
        source += "    msgno " + std::to_string(line) + "\n";
        source += "    msg \"Name\", \"key\", \"\", \"Line " + std::to_string(line) +
                  ": a sentence of some length, long enough to be wrapped once or twice in the "
                  "message window.\"\n";
        source += "    setread\n    yield Y_TEXT\n    yield Y_CLICK\n";
    }
    source += "    yield Y_END\n";
    return source;
}

// The novel system and its surroundings, set up once for the whole run.
class World {
public:
    World() {
        qztools::AssembleResult code = qztools::AssembleScenario(Story());
        if (!code.Ok() || code.files.size() != 1) {
            throw std::runtime_error("the story does not assemble");
        }
        m_bytes = code.files[0].bytes;
        SetVirtualCodeLoader([this](const std::string& name) {
            return name == kStoryName
                       ? MakeVirtualCode(name, m_bytes.data(), uint32_t(m_bytes.size()))
                       : VirtualCodePtr();
        });
        qzxaudio2::fake::Install();
        qzxaudio2::fake::SetRecording(false);
        InitializeXAudio2();
        CConfigDataManager& config = *CQZSingleton<CConfigDataManager>::GetInstance();
        config.InitConfigValue(CFG_CHAR_DRAW_INTERVAL, 0);
        config.InitConfigValue(CFG_AUTOMODE_WAIT_FRAME, 0);
        config.InitConfigValue(CFG_ENABLE_FAST_SKIP, 0);
        config.AddIntervalRenderingText(1);
        config.AddWaitFrameAutoSkipMode(0);
        m_system = std::make_unique<CNovelSystem>(m_none);
        m_system->SetWordWrap(24, 2, true);
        CVCPUNovel& cpu = m_system->GetVCPU();
        InstallGamePorts(cpu);
        cpu.SetBGMManagerPort(&GetGameBGMManagerPort());
        cpu.SetLoopSEManagerPort(&GetGameLoopSEManagerPort());
    }
    ~World() {
        m_system.reset();
        ReleaseGameManagers();
        CQZSingleton<CAppCommonInfo>::Release();
        CQZSingleton<CVirtualInputDevice>::Release();
        ReleaseXAudio2();
        qzxaudio2::fake::Uninstall();
        SetVirtualCodeLoader(nullptr);
    }

    CNovelSystem& System() { return *m_system; }

private:
    std::vector<unsigned char> m_bytes;
    INovelMemberFactory m_none;
    std::unique_ptr<CNovelSystem> m_system;
};

World& TheWorld() {
    static World world;
    return world;
}

void BM_SceneSkipsTheStory(benchmark::State& state) {
    World& world = TheWorld();
    CNovelSystem& system = world.System();
    CAppCommonInfo& common = *CQZSingleton<CAppCommonInfo>::GetInstance();
    CVirtualInputDevice& input = *CQZSingleton<CVirtualInputDevice>::GetInstance();
    const uint8_t keys[256] = {};
    int64_t frames = 0;
    for (auto _ : state) {
        system.LoadScenario(kStoryName);
        CSceneStateStack stack;
        stack.RequestPush(std::make_unique<CSceneNovel>(system, NovelScenePorts{}, nullptr),
                          false);
        // The scene pops itself at the story's end.
        do {
            common.Update();
            input.Update(keys, 0, 0);
            stack.Update();
            ++frames;
        } while (!stack.IsEmpty());
    }
    state.SetItemsProcessed(state.iterations() * kLines);
    state.counters["frames_per_line"] = double(frames) / double(state.iterations() * kLines);
}

void BM_MachineRunsTheStory(benchmark::State& state) {
    CNovelSystem& system = TheWorld().System();
    CVCPUNovel& cpu = system.GetVCPU();
    for (auto _ : state) {
        system.LoadScenario(kStoryName);
        while (cpu.Run() != kYieldEnd) {
        }
    }
    state.SetItemsProcessed(state.iterations() * kLines);
}

BENCHMARK(BM_SceneSkipsTheStory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MachineRunsTheStory)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    qzbench::RatioReporter reporter("BM_SceneSkipsTheStory", "BM_MachineRunsTheStory",
                                    "scene / machine", 3.0);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
