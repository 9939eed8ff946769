// Bytes as a scenario code file: run on a bare core machine with fake ports, run as the scene
// flow with scenes that end themselves, run as a story on a novel system without members,
// played as a story by the novel scene for 600 frames of scripted input devices pressing Return
// and the right button, read as a core, a novel and a scene-flow state record, and disassembled and assembled
// again to the same bytes. Any sanitizer report or abort is a finding.

#include "engine/core/QZCallbackManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/file/BinaryStream.h"
#include "engine/input/DirectInput.h"
#include "engine/input/VirtualInputDevice.h"
#include "game/app/AppCommonInfo.h"
#include "game/app/GamePorts.h"
#include "game/novel/NovelSystem.h"
#include "game/scene/SceneManager.h"
#include "game/scene/SceneNovel.h"
#include "game/scene/ScenePorts.h"
#include "game/sound/SEManagerPort.h"
#include "game/vm/BaseAppVCPU.h"
#include "platform/dinput/fake/FakeDInput.h"
#include "program/InputPort.h"
#include "program/Program.h"
#include "tools/scenario/ScenarioAssembler.h"
#include "tools/scenario/ScenarioDisassembler.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

const char kName[] = "bin\\fuzz.bin";

class FakePorts : public ISEManagerPort,
                  public IGameParameterPort,
                  public IConfigValuePort,
                  public IAppPort {
public:
    void Play(uint32_t, std::string_view file, uint32_t, uint32_t) override { Touch(file); }
    void Stop(uint32_t) override {}
    void StopAll() override {}
    void LoadBuffer(uint32_t, std::string_view file) override { Touch(file); }
    void PlayBuffer(uint32_t, uint32_t, uint32_t) override {}
    int32_t Get(uint32_t index) override { return index < kCount ? m_values[index] : 0; }
    void Set(uint32_t index, int32_t value) override {
        if (index < kCount) {
            m_values[index] = value;
        }
    }
    int32_t GetConfigValue(int32_t index) override { return Get(uint32_t(index)); }
    void SetConfigValue(int32_t index, int32_t value) override { Set(uint32_t(index), value); }
    void SetCaption(std::string_view text) override { Touch(text); }
    bool IsFullScreen() override { return m_touched % 2 != 0; }
    void SetScreenMode(int) override {}
    bool CheckFileExists(std::string_view name) override {
        Touch(name);
        return name == kName;
    }
    void ShellOpen(std::string_view file) override { Touch(file); }
    void RequestClose() override {}
    void RequestReset() override {}
    void SaveConfigFile() override {}

private:
    static constexpr uint32_t kCount = 64;
    // Reads every byte of a view, so one that reaches past its file is caught.
    void Touch(std::string_view text) {
        for (char c : text) {
            m_touched += static_cast<unsigned char>(c);
        }
    }

    int32_t m_values[kCount] = {};
    uint32_t m_touched = 0;
};

// Each scene ends itself in its first update; every name is read whole.
class EndingScene : public IBaseSceneState {
public:
    void Enter() override {}
    void Update() override { EndScene(); }
    void Exit() override {}
    void Suspend() override {}
    void Resume() override {}
};

class FakeSceneFactory : public ISceneFactoryPort {
public:
    std::unique_ptr<IBaseSceneState> MakeNovelScene() override {
        return std::make_unique<EndingScene>();
    }
    bool LoadScenario(const std::string& name) override { return Touch(name); }
    std::unique_ptr<IBaseSceneState> MakeMovieScene(const std::string& name) override {
        Touch(name);
        return std::make_unique<EndingScene>();
    }

private:
    bool Touch(const std::string& name) {
        for (char c : name) {
            m_touched += static_cast<unsigned char>(c);
        }
        return m_touched % 2 != 0;
    }
    uint32_t m_touched = 0;
};

// The story in a novel scene without ports, frame by frame, its input from the scripted
// devices: Return pressed every other frame, the right button every seventh.
void PlayInTheScene(FakePorts& ports) {
    constexpr int kFrames = 600;
    namespace fake = qzdinput::fake;
    fake::Install();
    for (int frame = 1; frame <= kFrames; ++frame) {
        fake::Key(frame, DIK_RETURN, frame % 2 == 0);
        fake::Button(frame, 1, frame % 7 == 0);
    }
    InitializeDirectInput(nullptr, nullptr);
    CAppCommonInfo& common = *CQZSingleton<CAppCommonInfo>::GetInstance();
    common.GetMouse().Init(nullptr);
    CVirtualInputDevice& device = *CQZSingleton<CVirtualInputDevice>::GetInstance();
    {
        INovelMemberFactory none;
        CNovelSystem novel(none);
        CVirtualInputPort input;
        novel.SetInputPort(&input);
        CVCPUNovel& cpu = novel.GetVCPU();
        // The sound managers are the real ones, with no engine under them: nothing loads.
        CDefoSEManagerPort effects;
        cpu.SetSEManagerPort(&effects);
        cpu.SetBGMManagerPort(&GetGameBGMManagerPort());
        cpu.SetLoopSEManagerPort(&GetGameLoopSEManagerPort());
        cpu.SetGameParameterPort(&ports);
        cpu.SetConfigValuePort(&ports);
        cpu.SetAppPort(&ports);
        cpu.SetInstructionBudget(10000);
        novel.LoadScenario(kName);
        CSceneStateStack stack;
        stack.RequestPush(std::make_unique<CSceneNovel>(novel, NovelScenePorts{}, nullptr),
                          false);
        for (int frame = 1; frame <= kFrames; ++frame) {
            common.Update();
            device.Update(g_KeyBoard.GetState(), common.GetMouseTrig(), common.GetWheel());
            stack.Update();
        }
        stack.Clear();
    }
    ReleaseDirectInput();
    g_CallbackManager.ClearAll();
    fake::Uninstall();
    CQZSingleton<CAppCommonInfo>::Release();
    CQZSingleton<CVirtualInputDevice>::Release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1 << 20) {
        return 0;
    }
    std::vector<unsigned char> bytes(data, data + size);
    SetVirtualCodeLoader([&bytes](const std::string& name) {
        return name == kName || name == kSceneCodeName
                   ? MakeVirtualCode(name, bytes.data(), uint32_t(bytes.size()))
                   : VirtualCodePtr();
    });

    FakePorts ports;
    {
        CBaseAppVCPU cpu;
        cpu.SetSEManagerPort(&ports);
        cpu.SetGameParameterPort(&ports);
        cpu.SetConfigValuePort(&ports);
        cpu.SetAppPort(&ports);
        cpu.SetInstructionBudget(10000);
        cpu.SetCode(LoadVirtualCode(kName));
        cpu.Jump(0);
        for (int run = 0; run < 16; ++run) {
            cpu.Run();
        }
        QZLib::binary_ostream<256> record;
        cpu.Write(record);
    }
    {
        FakeSceneFactory factory;
        CSceneManager manager;
        manager.SetSceneFactory(&factory);
        manager.GetVCPU().SetSEManagerPort(&ports);
        manager.GetVCPU().SetGameParameterPort(&ports);
        manager.GetVCPU().SetAppPort(&ports);
        manager.GetVCPU().SetInstructionBudget(10000);
        manager.Start();
        for (int frame = 0; frame < 32; ++frame) {
            if (frame == 20) {
                manager.RequestReset();
            }
            manager.Update();
        }
    }
    {
        // Without members: the instructions of components not built only decode.
        INovelMemberFactory none;
        CNovelSystem novel(none);
        CVCPUNovel& cpu = novel.GetVCPU();
        cpu.SetSEManagerPort(&ports);
        cpu.SetGameParameterPort(&ports);
        cpu.SetConfigValuePort(&ports);
        cpu.SetAppPort(&ports);
        cpu.SetInstructionBudget(10000);
        novel.LoadScenario(kName);
        for (int run = 0; run < 16; ++run) {
            cpu.Run();
            novel.UpdateAutoWait();
        }
        QZLib::binary_ostream<256> record;
        novel.Write(record);
        QZLib::binary_istream in(data, uint32_t(size));
        try {
            cpu.Read(in, 0);
        } catch (const QZLib::read_error&) {
        }
    }
    PlayInTheScene(ports);
    // The read flags and CG names the code added go with them.
    ReleaseGameManagers();
    {
        CBaseAppVCPU cpu;
        QZLib::binary_istream in(data, uint32_t(size));
        try {
            cpu.Read(in, 0);
        } catch (const QZLib::read_error&) {
        }
    }
    {
        CVCPUSceneManager cpu;
        QZLib::binary_istream in(data, uint32_t(size));
        try {
            cpu.Read(in, 0);
        } catch (const QZLib::read_error&) {
        }
    }
    SetVirtualCodeLoader(nullptr);

    std::string source = qztools::DisassembleScenario(bytes, VmMachine::Core);
    qztools::AssembleResult again = qztools::AssembleScenario(source);
    if (!again.Ok() || again.files.size() != 1 || again.files[0].bytes != bytes) {
        std::abort();
    }
    return 0;
}
