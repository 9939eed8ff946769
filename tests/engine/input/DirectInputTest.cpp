// The game's DirectInput start-up, its polls and its release, over the scripted fake; game
// controllers also over SDL's virtual joysticks.

#include "engine/input/DirectInput.h"
#include "engine/app/COMManager.h"
#include "engine/core/QZCallbackManager.h"
#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/input/DIMouse.h"
#include "platform/dinput/fake/FakeDInput.h"
#include "platform/win32/Com.h"
#include "platform/win32/Window.h"
#include "tests/support/D3D9Support.h"
#include "tests/support/InputFixtures.h"
#include "tests/support/TempDir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace fake = qzdinput::fake;

using qztest::kInputNotCreatedLine;
using qztest::kInputNotInitializedLine;
// A run that starts and releases once logs these lines followed by kReleased, and nothing else.
const std::string& kStarted = qztest::kInputStartedLines;
const std::string& kReleased = qztest::kInputReleasedLines;

// "op device" for each call, "!" after a failed one.
std::vector<std::string> Trace(const std::vector<fake::Call>& calls) {
    // The order of the calls is kept, so comparing two traces checks the sequence as well as the
    // calls themselves.
    std::vector<std::string> trace;
    for (const fake::Call& call : calls) {
        std::string line = call.op;
        // Calls on the DirectInput object itself name no device and stay bare, as in
        // "EnumDevices"; a failed creation reads "CreateDevice controller2!".
        if (!call.device.empty()) {
            line += " " + call.device;
        }
        trace.push_back(line + (FAILED(call.result) ? "!" : ""));
    }
    return trace;
}

int ComCount() {
    // The count belongs to a process-wide singleton, so tests compare it with the value taken in
    // SetUp and not with zero.
    return CQZSingleton<COMManager>::GetInstance()->m_count;
}

// The input devices, the log and the COM count are process-wide state. Each test therefore starts
// a log file in its own folder, notes the COM count, and leaves the callback lists empty; the
// tests release DirectInput themselves or through ScopedFakeInput.
class DirectInputTest : public testing::Test {
protected:
    void SetUp() override {
        CQZSingleton<CQZLogManager>::GetInstance()->Open((m_dir / "log.txt").c_str());
        m_com = ComCount();
    }
    // The start-up puts its release on the shutdown list; clearing the lists keeps that entry from
    // reaching a later test.
    void TearDown() override { g_CallbackManager.ClearAll(); }
    std::string Log() const { return qztest::ReadFile(m_dir / "log.txt"); }

    qztest::TempDir m_dir;
    int m_com = 0;
};

TEST_F(DirectInputTest, StartUpTakesTheKeyboardAndTheControllersAndTheReleaseUndoesIt) {
    // The fake and its script must be in place before the start-up, which creates the object and
    // enumerates the controllers in one go.
    fake::Install();
    fake::GetScript().controllers = 2;
    ASSERT_EQ(InitializeDirectInput(nullptr, nullptr), 1);
    EXPECT_EQ(Log(), kStarted);
    EXPECT_NE(g_pDirectInput, nullptr);
    // The keyboard is listed among the input devices, while controllers have a list of their own.
    EXPECT_EQ(GetInputDevices(), (std::vector<CDefoDirectInputDevice*>{&g_KeyBoard}));
    EXPECT_EQ(g_KeyBoard.IsAcquired(), 1);
    EXPECT_EQ(GetGameControllers().size(), 2u);
    EXPECT_EQ(ComCount(), m_com + 1);
    EXPECT_EQ(qzplatform::ComDepth(), 1);
    // The whole sequence is compared, so an extra call fails as much as a missing one. Both
    // controllers are created during the enumeration, before either of them is set up.
    EXPECT_EQ(Trace(fake::Calls()),
              (std::vector<std::string>{
                  "Create", "Initialize", "CreateDevice keyboard", "SetDataFormat keyboard",
                  "SetCooperativeLevel keyboard", "Acquire keyboard", "EnumDevices",
                  "CreateDevice controller1", "CreateDevice controller2",
                  // Set up, but acquired only by their first poll.
                  "SetDataFormat controller1", "SetCooperativeLevel controller1",
                  "SetProperty controller1", "SetProperty controller1", "SetDataFormat controller2",
                  "SetCooperativeLevel controller2", "SetProperty controller2",
                  "SetProperty controller2"}));

    // The window's destruction runs the shutdown list.
    fake::ClearCalls();
    g_CallbackManager.CallShutdownList();
    EXPECT_EQ(Log(), kStarted + kReleased);
    EXPECT_EQ(g_pDirectInput, nullptr);
    EXPECT_TRUE(GetInputDevices().empty());
    EXPECT_TRUE(GetGameControllers().empty());
    EXPECT_EQ(ComCount(), m_com);
    EXPECT_EQ(qzplatform::ComDepth(), 0);
    EXPECT_EQ(fake::LiveObjects(), 0);
    // Each device is unacquired before it is released, and the DirectInput object, the bare
    // "Release", goes last because the devices were made from it.
    EXPECT_EQ(
        Trace(fake::Calls()),
        (std::vector<std::string>{"Unacquire keyboard", "Release keyboard", "Unacquire controller1",
                                  "Release controller1", "Unacquire controller2",
                                  "Release controller2", "Release"}));
    // Once released, another run of the list does nothing.
    ReleaseDirectInput();
    // An unchanged log shows that the second release did not get as far as writing its lines
    // again.
    EXPECT_EQ(Log(), kStarted + kReleased);
    fake::Uninstall();
}

TEST_F(DirectInputTest, WithoutTheObjectTheStartUpStopsAndLeavesNothing) {
    const struct {
        const char* name;
        // A pointer to a member of the script lets one loop make either step fail.
        HRESULT fake::Script::*step;
        const std::string& line;
    } cases[] = {
        {"not created", &fake::Script::create, kInputNotCreatedLine},
        {"not initialised", &fake::Script::initialize, kInputNotInitializedLine},
    };
    for (const auto& c : cases) {
        // The whole log is compared, so each case writes to a fresh file instead of adding to that
        // of the case before.
        qztest::TempDir dir;
        CQZSingleton<CQZLogManager>::GetInstance()->Open((dir / "log.txt").c_str());
        fake::Install();
        fake::GetScript().*c.step = DIERR_GENERIC;
        EXPECT_EQ(InitializeDirectInput(nullptr, nullptr), 0) << c.name;
        EXPECT_EQ(qztest::ReadFile(dir / "log.txt"), "Initialize DirectInput...\n" + c.line)
            << c.name;
        EXPECT_EQ(g_pDirectInput, nullptr) << c.name;
        // In the second case the object was already created when Initialize failed, so zero here
        // means the start-up released it again. In the first case there was nothing to release.
        EXPECT_EQ(fake::LiveObjects(), 0) << c.name;
        EXPECT_EQ(ComCount(), m_com) << c.name;
        EXPECT_EQ(qzplatform::ComDepth(), 0) << c.name;
        // The start-up gave up before trying any device.
        EXPECT_TRUE(fake::CallsOf("CreateDevice").empty()) << c.name;
        fake::Uninstall();
    }
}

TEST_F(DirectInputTest, AKeyboardOrMouseWhoseSetUpFailsIsNeverPolled) {
    const struct {
        const char* name;
        // The step whose result is replaced by DIERR_GENERIC; the device column names the one that
        // must then stay silent.
        HRESULT fake::Script::*step;
        const char* device;
    } cases[] = {
        {"keyboard not created", &fake::Script::keyboardDevice, "keyboard"},
        {"keyboard format refused", &fake::Script::keyboardFormat, "keyboard"},
        {"mouse not created", &fake::Script::mouseDevice, "mouse"},
        {"mouse format refused", &fake::Script::mouseFormat, "mouse"},
    };
    for (const auto& c : cases) {
        fake::Install();
        fake::GetScript().*c.step = DIERR_GENERIC;
        // Both the key and the button are held from the first poll. The working device proves that
        // the input arrives, so the silence of the other one means something.
        fake::Key(1, DIK_RETURN, true);
        fake::Button(1, 0, true);
        // The start-up succeeds even when the keyboard fails; only the DirectInput object itself
        // is essential.
        ASSERT_EQ(InitializeDirectInput(nullptr, nullptr), 1) << c.name;
        CDIMouse mouse;
        const bool mouseFails = std::string(c.device) == "mouse";
        EXPECT_EQ(mouse.Init(nullptr), mouseFails ? 0 : 1) << c.name;
        for (int frame = 0; frame < 3; ++frame) {
            UpdateDirectInput();
        }
        std::vector<std::string> reads;
        for (const fake::Call& call : fake::CallsOf("GetDeviceState")) {
            reads.push_back(call.device);
        }
        const char* other = mouseFails ? "keyboard" : "mouse";
        // Three frames give three reads, all from the device that still works.
        EXPECT_EQ(reads, (std::vector<std::string>(3, other))) << c.name;
        // Its keys or buttons never appear held.
        EXPECT_EQ(g_KeyBoard.IsKeyDown(DIK_RETURN), mouseFails) << c.name;
        EXPECT_EQ(mouse.GetHeld(), mouseFails ? 0 : 1) << c.name;
        // Only the working device is in the list, which is why the other is not polled.
        EXPECT_EQ(GetInputDevices().size(), 1u) << c.name;
        // The release runs while the local mouse still exists, since the device list holds plain
        // pointers.
        ReleaseDirectInput();
        // A device made before the refusal was released at once.
        EXPECT_EQ(fake::LiveObjects(), 0) << c.name;
        fake::Uninstall();
    }
}

TEST_F(DirectInputTest, TheEnumerationStopsAtTheFirstControllerThatCannotBeMade) {
    const struct {
        int controllers;
        // Counted from 1; 0 lets every controller be created.
        int failing;
        std::vector<std::string> creations;
        size_t taken;
    } cases[] = {
        {0, 0, {}, 0},
        {3, 0, {"controller1", "controller2", "controller3"}, 3},
        {3, 2, {"controller1", "controller2!"}, 1},
        {3, 1, {"controller1!"}, 0},
    };
    for (const auto& c : cases) {
        fake::Install();
        fake::GetScript().controllers = c.controllers;
        fake::GetScript().failController = c.failing;
        // A controller that fails does not fail the start-up.
        ASSERT_EQ(InitializeDirectInput(nullptr, nullptr), 1);
        std::vector<std::string> creations;
        for (const fake::Call& call : fake::CallsOf("CreateDevice")) {
            // The keyboard is created through the same call, so it is filtered out to leave the
            // controllers alone.
            if (call.device != "keyboard") {
                creations.push_back(call.device + (FAILED(call.result) ? "!" : ""));
            }
        }
        // With three controllers and the second failing, controller1 is created, controller2 is
        // refused and controller3 is not tried, so one controller is kept.
        EXPECT_EQ(creations, c.creations) << c.controllers << " " << c.failing;
        EXPECT_EQ(GetGameControllers().size(), c.taken) << c.controllers << " " << c.failing;
        // The keyboard is there either way.
        EXPECT_EQ(GetInputDevices().size(), 1u);
        ReleaseDirectInput();
        EXPECT_EQ(fake::LiveObjects(), 0);
        fake::Uninstall();
    }
}

TEST_F(DirectInputTest, EachFramePollsTheControllersThenTheKeyboardThenTheMouse) {
    // The lambda sets the number of controllers, which has to be known before the enumeration
    // runs.
    qztest::ScopedFakeInput input([](fake::Script& s) { s.controllers = 2; });
    ASSERT_TRUE(input.Started());
    CDIMouse mouse;
    ASSERT_EQ(mouse.Init(nullptr), 1);
    // Drops the calls of the start-up and of the mouse's Init, so that the list starts with the
    // first frame.
    fake::ClearCalls();
    UpdateDirectInput();
    UpdateDirectInput();
    std::vector<std::string> reads;
    for (const fake::Call& call : fake::Calls()) {
        if (call.op == "GetDeviceState" || call.op == "Poll") {
            // The number tells the frames apart: reads are counted per device from 1, while a Poll
            // call carries 0.
            reads.push_back(call.op + " " + call.device + " " + std::to_string(call.poll));
        }
    }
    EXPECT_EQ(reads,
              (std::vector<std::string>{"Poll controller1 0", "GetDeviceState controller1 1",
                                        "Poll controller2 0", "GetDeviceState controller2 1",
                                        "GetDeviceState keyboard 1", "GetDeviceState mouse 1",
                                        "Poll controller1 0", "GetDeviceState controller1 2",
                                        "Poll controller2 0", "GetDeviceState controller2 2",
                                        "GetDeviceState keyboard 2", "GetDeviceState mouse 2"}));
    // The controllers were acquired by their failed first poll and read at the second.
    EXPECT_EQ(Trace(fake::CallsOf("GetDeviceState"))[0], "GetDeviceState controller1!");
    EXPECT_EQ(Trace(fake::CallsOf("GetDeviceState"))[4], "GetDeviceState controller1");
}

TEST_F(DirectInputTest, AFailedKeyboardReadReadsEveryKeyUpAndAcquiresAgain) {
    qztest::ScopedFakeInput input;
    ASSERT_TRUE(input.Started());
    fake::Key(1, DIK_SPACE, true);
    // Only the second read fails; the scripted key itself stays down throughout.
    fake::FailRead(fake::Device::Keyboard, 2);
    std::vector<bool> down;
    for (int frame = 0; frame < 3; ++frame) {
        UpdateDirectInput();
        down.push_back(g_KeyBoard.IsKeyDown(DIK_SPACE));
    }
    // The first read sees the key. The second fails, so the key reads as up and the keyboard is
    // acquired again. The third succeeds and finds the key still held.
    EXPECT_EQ(down, (std::vector<bool>{true, false, true}));
    // One Acquire comes from the start-up and the other from the failed read.
    EXPECT_EQ(Trace(fake::CallsOf("Acquire")),
              (std::vector<std::string>{"Acquire keyboard", "Acquire keyboard"}));
    fake::Key(4, DIK_SPACE, false);
}

TEST_F(DirectInputTest, TheMouseTakesButtonsMotionWheelAndCursorFromEachPoll) {
    qztest::ScopedFakeInput input;
    ASSERT_TRUE(input.Started());
    CDIMouse mouse;
    ASSERT_EQ(mouse.Init(nullptr), 1);
    // The first argument is the poll from which the event applies: button 0 is down for polls 1
    // and 2, and button 3 from poll 2 on.
    fake::Button(1, 0, true);
    fake::Button(2, 3, true);
    fake::Button(3, 0, false);
    // Motion and wheel count for their own poll only and read 0 at the next, whereas the pointer's
    // position holds until it is moved.
    fake::Motion(1, 4, -2);
    fake::Wheel(2, -120);
    fake::Pointer(1, 320, 240);
    fake::FailRead(fake::Device::Mouse, 4);
    fake::Pointer(5, 10, 20);
    const struct {
        // One bit for each button: button 0 is 0x01 and button 3 is 0x08.
        int held;
        // The buttons down now that were not down at the previous poll. At poll 2 that is 0x09
        // without 0x01, leaving 0x08; at poll 3 nothing is new, so 0.
        int edges;
        int motionX;
        int wheel;
        int x;
        int y;
    } polls[] = {
        {0x01, 0x01, 4, 0, 320, 240},
        {0x09, 0x08, 0, -120, 320, 240},
        {0x08, 0x00, 0, 0, 320, 240},
        // The failed read: nothing held, no edge, no motion; the cursor stays.
        {0x00, 0x00, 0, 0, 320, 240},
        // The fourth button is still down: a new edge.
        {0x08, 0x08, 0, 0, 10, 20},
    };
    int poll = 1;
    for (const auto& p : polls) {
        UpdateDirectInput();
        EXPECT_EQ(mouse.GetHeld(), p.held) << "poll " << poll;
        EXPECT_EQ(mouse.GetEdges(), p.edges) << "poll " << poll;
        EXPECT_EQ(mouse.GetMotionX(), p.motionX) << "poll " << poll;
        EXPECT_EQ(mouse.GetWheel(), p.wheel) << "poll " << poll;
        EXPECT_EQ(mouse.GetX(), p.x) << "poll " << poll;
        EXPECT_EQ(mouse.GetY(), p.y) << "poll " << poll;
        ++poll;
    }
    // The mouse is declared after input and so is destroyed before it; releasing here lets the
    // devices go while the mouse still exists.
    ReleaseDirectInput();
}

// Game controllers on SDL: a virtual stick, pushed to its corners, then unplugged.
TEST_F(DirectInputTest, AStickReadsItsRangeAndSetsItsFlagsUntilItIsUnplugged) {
    qztest::TestWindow window(64, 64);
    ShowWindow(window.Hwnd(), SW_SHOW);
    qztest::Pump();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    // Two axes, four buttons and no hat. The result is SDL's device index, which is used below to
    // find the controller in the game's list.
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    // The test's own handle on the stick, needed to push its axes and buttons.
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr) << SDL_GetError();
    // Other joysticks may be attached to the machine, so the number expected is whatever SDL
    // reports and not 1.
    const int present = SDL_NumJoysticks();

    ASSERT_EQ(InitializeDirectInput(nullptr, window.Hwnd()), 1);
    ASSERT_EQ(GetGameControllers().size(), static_cast<size_t>(present));
    CDIJoyStick& controller = *GetGameControllers()[index];
    // SDL's range of 32767 becomes 1000: 9000 reads 275, inside the threshold of 300, and 11000
    // reads 336, beyond it. Positive y is down, so the first row, with y at -1000, sets up and
    // right.
    const struct {
        Sint16 x;
        Sint16 y;
        LONG lX;
        LONG lY;
        int up, right, down, left;
    } corners[] = {
        {32767, -32768, 1000, -1000, 1, 1, 0, 0},
        {-32768, 32767, -1000, 1000, 0, 0, 1, 1},
        {0, 0, 0, 0, 0, 0, 0, 0},
        // Inside the thresholds of 300.
        {9000, -9000, 275, -275, 0, 0, 0, 0},
        {11000, 11000, 336, 336, 0, 1, 1, 0},
    };
    // The first poll acquires it.
    UpdateDirectInput();
    for (const auto& c : corners) {
        SDL_JoystickSetVirtualAxis(stick, 0, c.x);
        SDL_JoystickSetVirtualAxis(stick, 1, c.y);
        UpdateDirectInput();
        EXPECT_EQ(controller.GetState().lX, c.lX) << c.x << "," << c.y;
        EXPECT_EQ(controller.GetState().lY, c.lY) << c.x << "," << c.y;
        EXPECT_EQ(controller.IsUp(), c.up) << c.x << "," << c.y;
        EXPECT_EQ(controller.IsRight(), c.right) << c.x << "," << c.y;
        EXPECT_EQ(controller.IsDown(), c.down) << c.x << "," << c.y;
        EXPECT_EQ(controller.IsLeft(), c.left) << c.x << "," << c.y;
    }
    // The stick is left pushed right with a button down, so the zeros after unplugging can only
    // come from the failed poll.
    SDL_JoystickSetVirtualAxis(stick, 0, 32767);
    SDL_JoystickSetVirtualButton(stick, 2, SDL_PRESSED);
    UpdateDirectInput();
    // DirectInput marks a pressed button by the high bit of its byte.
    EXPECT_EQ(controller.GetState().rgbButtons[2], 0x80);
    EXPECT_EQ(controller.IsRight(), 1);

    // Gone: the poll fails and reads the stick centred.
    SDL_JoystickDetachVirtual(index);
    UpdateDirectInput();
    EXPECT_EQ(controller.GetState().lX, 0);
    EXPECT_EQ(controller.GetState().rgbButtons[2], 0);
    EXPECT_EQ(controller.IsRight(), 0);

    // The game lets go of its devices first, then the test closes its handle, and SDL's joystick
    // subsystem, which both rely on, ends last.
    ReleaseDirectInput();
    SDL_JoystickClose(stick);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

} // namespace
