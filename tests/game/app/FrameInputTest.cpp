// The frame's input from the devices to the game's questions: the scripted fake read by the
// keyboard and the common state's mouse, the common state's update, then the virtual input
// device's.

#include "engine/core/QZCallbackManager.h"
#include "engine/graphics/DirectXGraphics.h"
#include "engine/input/DirectInput.h"
#include "engine/input/VirtualInputDevice.h"
#include "game/app/AppCommonInfo.h"
#include "tests/support/InputFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

namespace fake = qzdinput::fake;

// Frame steps 1 and 2.
void InputStep(CAppCommonInfo& common, CVirtualInputDevice& input) {
    // The common state has to update first, because the mouse edges and the wheel passed on below
    // come from that update. The other way round, the device would work with the previous frame's
    // mouse.
    common.Update();
    input.Update(g_KeyBoard.GetState(), common.GetMouseTrig(), common.GetWheel());
}

class FrameInput : public testing::Test {
protected:
    // Clears the callbacks registered during a test, so that none is left for the next one.
    void TearDown() override { g_CallbackManager.ClearAll(); }

    // Runs as many frames as `expected` holds and asks `query` after each.
    std::vector<int>
    Run(const std::function<void()>& script,
        const std::function<int(CVirtualInputDevice&, const CAppCommonInfo&)>& query,
        size_t frames) {
        // Declared first so that the scripted devices outlive everything that reads them. Each run
        // also builds a new common state and input device, so no held key or press edge carries
        // over from the previous case.
        qztest::ScopedFakeInput devices;
        EXPECT_TRUE(devices.Started());
        // The script runs before the first frame because it files its events under poll numbers.
        // Each frame reads a device once, so an event for poll 2 shows up in the second frame.
        script();
        CAppCommonInfo common;
        EXPECT_EQ(common.GetMouse().Init(nullptr), 1);
        CVirtualInputDevice input;
        std::vector<int> seen;
        for (size_t frame = 0; frame < frames; ++frame) {
            InputStep(common, input);
            seen.push_back(query(input, common));
        }
        // DirectInput is released while the fake it runs on is still installed.
        ReleaseDirectInput();
        return seen;
    }
};

using Query = std::function<int(CVirtualInputDevice&, const CAppCommonInfo&)>;

const Query kNext = [](CVirtualInputDevice& in, const CAppCommonInfo&) { return int(in.IsNext()); };
const Query kWheelChange = [](CVirtualInputDevice& in, const CAppCommonInfo&) {
    return in.GetWheelChange();
};
const Query kAnyInput = [](CVirtualInputDevice& in, const CAppCommonInfo&) {
    return int(in.IsAnyInput());
};
const Query kAnyClickOrKey = [](CVirtualInputDevice& in, const CAppCommonInfo&) {
    return int(in.IsAnyClickOrKey());
};
const Query kHide = [](CVirtualInputDevice& in, const CAppCommonInfo&) {
    return int(in.IsHideWindow());
};
const Query kSkip = [](CVirtualInputDevice& in, const CAppCommonInfo&) {
    return int(in.IsSkipHeld());
};
// 2 for Alt+Return, plus 1 when the same frame's IsNext still fires after it.
const Query kAltEnterThenNext = [](CVirtualInputDevice& in, const CAppCommonInfo&) {
    // IsAltEnter has to be asked first, because it uses up the Return press that IsNext would
    // otherwise report. The separate statement fixes that order; C++ does not define which operand
    // of a plus is evaluated first.
    int altEnter = in.IsAltEnter() ? 2 : 0;
    return altEnter + int(in.IsNext());
};
// The common state's held buttons in the high nibble, its press edges in the low one.
const Query kMouseButtons = [](CVirtualInputDevice&, const CAppCommonInfo& common) {
    // A new press of the left button gives 0x11, held and just pressed. The following frames give
    // 0x10, held only.
    return common.GetMouseHold() << 4 | common.GetMouseTrig();
};

TEST_F(FrameInput, FrameSequencesGiveTheGamesQuestions) {
    // perFrame is both the expected answers and the number of frames to run, so a trailing 0
    // demands a further frame in which the question must be answered with no.
    const struct {
        const char* name;
        std::function<void()> script;
        Query query;
        std::vector<int> perFrame;
    } cases[] = {
        {"Return held three frames: pressed in the first only",
         [] { fake::Key(1, DIK_RETURN, true); },
         kNext,
         {1, 0, 0}},
        {"Return held: its pressed bit in the first frame only",
         [] { fake::Key(1, DIK_RETURN, true); },
         [](CVirtualInputDevice& in, const CAppCommonInfo&) { return int(in.GetPressed()); },
         {0x001, 0, 0}},
        {"wheel toward the player three frames: one change",
         [] {
             // The wheel moves by -120 in all three frames, yet only the first counts as a change.
             // A wheel that keeps turning one way does not advance the text on every frame.
             for (int poll = 1; poll <= 3; ++poll) {
                 fake::Wheel(poll, -120);
             }
         },
         kWheelChange,
         {-1, 0, 0}},
        {"wheel toward the player three frames: next once",
         [] {
             for (int poll = 1; poll <= 3; ++poll) {
                 fake::Wheel(poll, -120);
             }
         },
         kNext,
         {1, 0, 0}},
        {"wheel toward then away",
         [] {
             fake::Wheel(1, -120);
             // Twice the usual step still gives 1: only the direction is reported, not the
             // distance.
             fake::Wheel(2, 240);
         },
         kWheelChange,
         {-1, 1, 0}},
        {"wheel away is the wheel up",
         [] {
             fake::Wheel(1, -120);
             fake::Wheel(2, 120);
         },
         [](CVirtualInputDevice& in, const CAppCommonInfo&) { return int(in.IsWheelUp()); },
         {0, 1, 0}},
        {"Alt then Return: once, and that frame's next does not see it",
         [] {
             // Alt alone gives 0. Return in the second frame gives 2 and not 3, since IsNext no
             // longer sees it. Both keys stay down afterwards without counting again.
             fake::Key(1, DIK_LMENU, true);
             fake::Key(2, DIK_RETURN, true);
         },
         kAltEnterThenNext,
         {0, 2, 0, 0}},
        {"right Alt counts the same",
         [] {
             fake::Key(1, DIK_RMENU, true);
             fake::Key(1, DIK_RETURN, true);
         },
         kAltEnterThenNext,
         {2, 0}},
        {"Alt and keypad Enter: no Alt+Return, the next line",
         [] {
             fake::Key(1, DIK_LMENU, true);
             // The keypad's Enter has its own key code. It counts as a next press but not as the
             // Return of Alt+Return, even with Alt held.
             fake::Key(2, DIK_NUMPADENTER, true);
         },
         kAltEnterThenNext,
         {0, 1, 0}},
        {"left Ctrl is the skip key", [] { fake::Key(1, DIK_LCONTROL, true); }, kSkip, {1, 1}},
        {"right Ctrl is the same",
         [] {
             fake::Key(1, DIK_RCONTROL, true);
             fake::Key(2, DIK_RCONTROL, false);
         },
         kSkip,
         {1, 0}},
        {"Space hides the window", [] { fake::Key(1, DIK_SPACE, true); }, kHide, {1, 0}},
        {"so does the middle button", [] { fake::Button(1, 2, true); }, kHide, {1, 0}},
        {"click or key ignores Ctrl, Alt and the arrows",
         [] {
             // One more key goes down in each frame, and the earlier ones stay held. The answer
             // stays 0 until Space arrives in the fifth frame, so the four ignored keys neither
             // count themselves nor hide a real key.
             fake::Key(1, DIK_LCONTROL, true);
             fake::Key(2, DIK_RMENU, true);
             fake::Key(3, DIK_UP, true);
             fake::Key(4, DIK_DOWN, true);
             fake::Key(5, DIK_SPACE, true);
         },
         kAnyClickOrKey,
         {0, 0, 0, 0, 1}},
        {"any input counts them",
         [] {
             // The same kinds of key count here, each in the frame it goes down. The fourth frame
             // gives 0 although all three are still held, so this question is about presses too.
             fake::Key(1, DIK_LCONTROL, true);
             fake::Key(2, DIK_RMENU, true);
             fake::Key(3, DIK_UP, true);
         },
         kAnyInput,
         {1, 1, 1, 0}},
        {"any input counts the fourth button", [] { fake::Button(1, 3, true); }, kAnyInput, {1, 0}},
        {"click or key does not", [] { fake::Button(1, 3, true); }, kAnyClickOrKey, {0, 0}},
        {"a mouse failure mid-click: nothing held, then a new press",
         [] {
             // The button stays down throughout. The failed second read reports nothing held, so
             // the third frame looks like a new press and gives 0x11 again.
             fake::Button(1, 0, true);
             fake::FailRead(fake::Device::Mouse, 2);
         },
         kMouseButtons,
         {0x11, 0x00, 0x11, 0x10}},
        {"the click is the next line again after it",
         [] {
             fake::Button(1, 0, true);
             fake::FailRead(fake::Device::Mouse, 2);
         },
         kNext,
         {1, 0, 1, 0}},
        {"a keyboard failure: a held key presses again",
         [] {
             // The failed third read counts as no key down. Return is still held when reading
             // works again, so the fourth frame reports a second press.
             fake::Key(1, DIK_RETURN, true);
             fake::FailRead(fake::Device::Keyboard, 3);
         },
         kNext,
         {1, 0, 0, 1, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.script, c.query, c.perFrame.size()), c.perFrame) << c.name;
    }
}

// The first part checks that points pass through unchanged in both screen modes, including -5 and
// 700; nothing limits them to the picture. The third frame has no event and must repeat the last
// position.
TEST_F(FrameInput, TheCursorReachesTheCommonStateAndSetCursorPosMovesIt) {
    for (int windowed : {1, 0}) {
        g_Windowed = windowed;
        std::vector<int> xs;
        std::vector<int> ys;
        // The coordinates are gathered by the query itself, since Run collects only one number per
        // frame. Its result is not needed here.
        Run(
            [] {
                fake::Pointer(1, 320, 240);
                fake::Pointer(2, -5, 700);
            },
            [&](CVirtualInputDevice&, const CAppCommonInfo& common) {
                xs.push_back(common.GetMouseX());
                ys.push_back(common.GetMouseY());
                EXPECT_EQ(common.GetMouseXF(), static_cast<float>(common.GetMouseX()));
                return 0;
            },
            3);
        // With no adjuster yet the full-screen point stays as it is.
        EXPECT_EQ(xs, (std::vector<int>{320, -5, -5})) << windowed;
        EXPECT_EQ(ys, (std::vector<int>{240, 700, 700})) << windowed;
    }
    // g_Windowed is global, so windowed mode is restored before the second part and for later
    // tests.
    g_Windowed = 1;

    qztest::ScopedFakeInput devices;
    CAppCommonInfo common;
    ASSERT_EQ(common.GetMouse().Init(nullptr), 1);
    CVirtualInputDevice input;
    // Setting the cursor moves the device's pointer; the common state takes the new position from
    // the step that follows.
    common.SetCursorPos(123, 45);
    InputStep(common, input);
    EXPECT_EQ(common.GetMouseX(), 123);
    EXPECT_EQ(common.GetMouseY(), 45);
    ReleaseDirectInput();
}

} // namespace
