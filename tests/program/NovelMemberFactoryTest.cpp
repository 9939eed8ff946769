/*
 * Builds the novel system with the program's member factory and checks that its members are the
 * real ones, wired to each other and to the game's singletons. Some tests hand the factory to a
 * local CNovelSystem, one installs it for the singleton to pick up, and each then follows an
 * effect through: a flag written by a port, a key byte that becomes an advance request, an
 * assembled story that opens and closes a window. Much of this state is shared by the whole
 * process, so the fixture releases the novel singletons around each test, and tests that create
 * further singletons release those themselves.
 */
#include "program/NovelMemberFactory.h"
#include "engine/core/QZSingleton.h"
#include "engine/input/VirtualInputDevice.h"
#include "game/app/GamePorts.h"
#include "game/novel/MessageLogManager.h"
#include "game/state/SnapImage.h"
#include "platform/dinput/DInput.h"
#include "presentation/renderer/RendererManager.h"
#include "presentation/source/RenderSourceManager.h"
#include "presentation/text/StringRendererManager.h"
#include "presentation/ui/UIWindowManager.h"
#include "tests/game/novel/NovelTestSupport.h"

#include <gtest/gtest.h>

namespace {

class ProgramNovelMembers : public testing::Test {
protected:
    // Released here as well as in the destructor, so that a singleton left by earlier code cannot
    // be picked up. m_folder is built before this body runs and destroyed after the destructor's
    // body, so the folder is in place during both releases.
    ProgramNovelMembers() { qztest::ReleaseNovelSingletons(); }
    ~ProgramNovelMembers() override { qztest::ReleaseNovelSingletons(); }

    qztest::ScopedGameFolder m_folder;
};

TEST_F(ProgramNovelMembers, TheMachineGetsTheGamePortsAndTheVoiceItsBuffer) {
    CDefoNovelMemberFactory factory;
    CNovelSystem system(factory);
    const CVCPUNovel& cpu = system.GetVCPU();
    EXPECT_NE(cpu.GetAppPort(), nullptr);
    // Compared by address: the machine must hold the very ports the game hands out, so any other
    // non-null port would fail.
    EXPECT_EQ(cpu.GetBGMManagerPort(), &GetGameBGMManagerPort());
    EXPECT_EQ(cpu.GetLoopSEManagerPort(), &GetGameLoopSEManagerPort());
    // Instruction 82 reaches the snap image's singleton.
    ASSERT_NE(cpu.GetSnapImagePort(), nullptr);
    // Starting from 1 makes the port's write visible. If the port wrote to some other object, the
    // singleton would still read 1 below.
    CQZSingleton<CSnapImage>::GetInstance()->SetFileFlag(1);
    cpu.GetSnapImagePort()->SetFileFlag(0);
    EXPECT_EQ(CQZSingleton<CSnapImage>::GetInstance()->GetFileFlag(), 0);
    CQZSingleton<CSnapImage>::Release();
    ASSERT_NE(system.GetVoiceBufferPort(), nullptr);
    // A failed load must return false and leave the system's own voice buffer unloaded.
    EXPECT_FALSE(system.GetVoiceBufferPort()->Load(""));
    EXPECT_FALSE(system.GetVoiceBuffer().IsLoaded());
    // The renderers, render sources and windows are the real ones; the other presentation
    // members are not built.
    EXPECT_NE(dynamic_cast<CRendererManager*>(system.GetRendererManager()), nullptr);
    EXPECT_NE(dynamic_cast<RenderSource::CRenderSourceManager*>(system.GetRenderSources()),
              nullptr);
    EXPECT_NE(dynamic_cast<CUIWindowManager*>(system.GetWindowManager()), nullptr);
    EXPECT_EQ(system.GetDirection(), nullptr);
    EXPECT_EQ(system.GetChoices(), nullptr);
}

// The string renderer's buffers, published for the UI's text controls and shared with the log.
TEST_F(ProgramNovelMembers, TheTextBuffersAreTheStringRenderersShared) {
    CDefoNovelMemberFactory factory;
    {
        // The inner scope ends the system's life before the last two checks, which see what its
        // destruction leaves: both published pointers back at null instead of dangling.
        CNovelSystem system(factory);
        auto* buffers = dynamic_cast<CStringRendererManager*>(system.GetTextBuffers());
        ASSERT_NE(buffers, nullptr);
        EXPECT_EQ(CStringRendererManager::GetInstancePtr(), buffers);
        // The log holds the same object, not one of its own, so its pointer has to be cleared when
        // the system goes.
        EXPECT_EQ(CQZSingleton<CMessageLogManager>::GetInstance()->GetTextBufferManagerPort(),
                  buffers);
    }
    EXPECT_EQ(CStringRendererManager::GetInstancePtr(), nullptr);
    EXPECT_EQ(CQZSingleton<CMessageLogManager>::GetInstance()->GetTextBufferManagerPort(),
              nullptr);
}

TEST_F(ProgramNovelMembers, TheSingletonTakesTheInstalledFactory) {
    CDefoNovelMemberFactory factory;
    // Installed before the first GetInstance, because the factory is used while the system is
    // being constructed.
    CNovelSystem::SetMemberFactory(&factory);
    CNovelSystem* system = CQZSingleton<CNovelSystem>::GetInstance();
    ASSERT_NE(system, nullptr);
    EXPECT_NE(system->GetVoiceBufferPort(), nullptr);
    // The system goes first, then the installed pointer, and both before the local factory leaves
    // scope. The default-constructed system below then finds no factory and gets no ports.
    CQZSingleton<CNovelSystem>::Release();
    CNovelSystem::SetMemberFactory(nullptr);
    CNovelSystem bare;
    EXPECT_EQ(bare.GetVoiceBufferPort(), nullptr);
    EXPECT_EQ(bare.GetVCPU().GetAppPort(), nullptr);
}

// The novel system's questions go to the virtual input device of the frame.
TEST_F(ProgramNovelMembers, TheSystemAsksTheVirtualInputDevice) {
    CDefoNovelMemberFactory factory;
    CNovelSystem system(factory);
    CVirtualInputDevice* input = CQZSingleton<CVirtualInputDevice>::GetInstance();
    ASSERT_NE(input, nullptr);
    // The rows are consecutive frames on one device, so their order matters. Return is down in
    // rows two and three, but only row two expects a request, because a key that stays down is not
    // a new press. Ctrl works the other way: skip is asked for while it is held.
    const struct {
        const char* name;
        BYTE key;      // held this frame, 0 for none
        uint8_t edges; // mouse press edges
        bool next;
        bool skip;
    } frames[] = {
        {"nothing", 0, 0, false, false},
        {"Return pressed", DIK_RETURN, 0, true, false},
        {"Return still held", DIK_RETURN, 0, false, false},
        {"a click", 0, 0x01, true, false},
        {"Ctrl held", DIK_LCONTROL, 0, false, true},
    };
    CVirtualInputPort port;
    for (const auto& frame : frames) {
        // A fresh zeroed array each frame releases the previous row's key. DirectInput marks a
        // held key with the high bit, 0x80, and the test for 0 keeps "no key" from marking element
        // 0.
        uint8_t keys[256] = {};
        if (frame.key != 0) {
            keys[frame.key] = 0x80;
        }
        input->Update(keys, frame.edges, 0);
        EXPECT_EQ(port.IsNext(), frame.next) << frame.name;
        EXPECT_EQ(port.IsSkipHeld(), frame.skip) << frame.name;
        // The story is unread and fast skip is off, so only a request advances it.
        EXPECT_EQ(system.IsAdvanceRequested(), frame.next) << frame.name;
    }
    CQZSingleton<CVirtualInputDevice>::Release();
}

// The scenario's window instructions reach real windows, and the button mask their controls.
TEST_F(ProgramNovelMembers, AStoryOpensMovesMasksAndClosesAWindow) {
    const std::string script = "void Initialize() {\n"
                               "  AddUIButton(1, 0, 0, 0, 0, 0, 10, 10, -1, -1, -1, -1);\n"
                               "  AddUIButton(3, 0, 0, 0, 0, 0, 10, 10, -1, -1, -1, -1);\n"
                               "  AddUIButton(40, 0, 0, 0, 0, 0, 10, 10, -1, -1, -1, -1);\n"
                               "}\n";
    m_folder.Put("AS/w.as", qztest::Bytes(script.begin(), script.end()));
    // Each yield ends one Run, so the three calls below perform one window instruction each: open,
    // move, close.
    qztest::ScopedCodeFiles files({{"bin\\story.bin",
                                    qztest::Assemble("    dlg_open 0, \"AS\\\\w.as\", 10.0, 20.0, "
                                                     "0.0, 1\n"
                                                     "    yield Y_CLICK\n"
                                                     "    dlg_move 0, 30.0, 40.0, 5.0\n"
                                                     "    yield Y_CLICK\n"
                                                     "    dlg_close 0\n"
                                                     "    yield Y_CLICK\n",
                                                     VmMachine::Novel)}});
    CDefoNovelMemberFactory factory;
    CNovelSystem system(factory);
    system.Reset();
    ASSERT_TRUE(system.LoadScenario("bin\\story.bin"));
    auto* windows = dynamic_cast<CUIWindowManager*>(system.GetWindowManager());
    ASSERT_NE(windows, nullptr);
    EXPECT_EQ(windows->GetNovelSystem(), &system);

    system.GetVCPU().Run();
    // This pointer is good for the first two runs only. The third closes the window, so the test
    // looks it up again by number instead of using the pointer.
    CUIWindow* window = windows->FindWindow(0);
    ASSERT_NE(window, nullptr) << m_folder.Text();
    EXPECT_EQ(window->GetPosition(), D3DXVECTOR3(10, 20, 0));
    EXPECT_EQ(window->GetRenderTable(), 3);
    // The log and skip buttons are allowed, but the skip button waits on unread text.
    system.SetButtonMask(kButtonLog | kButtonSkip);
    // All 32 bits are set here, so this argument holds no button back by itself. What is disabled
    // comes from the mask set just before and from the system's own conditions.
    system.ApplyButtonMask(0xFFFFFFFF);
    EXPECT_FALSE(window->IsEnableControl(1));
    EXPECT_TRUE(window->IsEnableControl(3));
    EXPECT_TRUE(window->IsEnableControl(40)) << "beyond the mask's 32 controls";

    system.GetVCPU().Run();
    EXPECT_EQ(window->GetPosition(), D3DXVECTOR3(30, 40, 5));
    system.GetVCPU().Run();
    EXPECT_EQ(windows->FindWindow(0), nullptr);
    EXPECT_EQ(m_folder.Count("ERR"), 0) << m_folder.Text();
}

} // namespace
