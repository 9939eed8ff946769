// The push button's states frame by frame, and two buttons over one another.

#include "presentation/ui/UIButton.h"
#include "tests/presentation/script/ScriptTestSupport.h"
#include "tests/presentation/ui/UITestSupport.h"

#include <gtest/gtest.h>

namespace {

class UIButtons : public qztest::UITest {
protected:
    CUIButton* Button(CUIWindow* window, std::uint32_t id) {
        return dynamic_cast<CUIButton*>(window->FindControl(id));
    }
};

// Button 1 at (100, 100) with the hit rectangle (0, 0, 50, 20): patterns 0 hover, 1 normal,
// 2 pressed, 3 disabled. Each row: what happens before the frame's pass, the pointer, the
// click, then the state, the pattern shown and whether the pass took the click.
TEST_F(UIButtons, EveryStateFrameByFrame) {
    CUIWindow* window = Open(0, "AS\\b.as",
                             "void Initialize() { AddUIButton(1, 100, 100, 0, 0, 0, 50, 20, "
                             "DirectPatNo(0), DirectPatNo(1), DirectPatNo(2), DirectPatNo(3)); }\n");
    ASSERT_NE(window, nullptr) << Log();
    CUIButton* button = Button(window, 1);
    ASSERT_NE(button, nullptr);
    // Initialize has added the button but no pass has ticked it: it is in no state and shows no
    // pattern, and normal is merely pending. The first pass makes that transition.
    EXPECT_EQ(button->GetState(), -1);
    EXPECT_EQ(button->GetPendingTransition(), CUIButton::kNormal);
    EXPECT_EQ(button->GetButtonRenderInfo().pattern, -1);

    enum Before { kNothing, kDisable, kEnable, kSignal, kHide };
    // The state in a row is the one the button is in during that pass; what the pass decides shows
    // in the next row. The click in row 3 is taken while the state is still hover, and row 4 is
    // the first in pressed. Row 3 points at (150, 120), which is 100 + 50 and 100 + 20, so the far
    // edges belong to the hit rectangle. The disabling in row 5 has no effect on pressed and is
    // acted on once row 8 has returned the button to normal, giving disabled in row 9.
    const struct {
        Before before;
        float x, y;
        std::int32_t click;
        int state, pattern;
        bool consumed;
        const char* what;
    } frames[] = {
        {kNothing, 120, 110, 1, CUIButton::kNormal, 1, false, "enters normal; no click yet"},
        {kNothing, 120, 110, 0, CUIButton::kHover, 0, false, "hover"},
        {kNothing, 150, 120, 1, CUIButton::kHover, 0, true, "a click on the corner presses"},
        {kNothing, 10, 10, 1, CUIButton::kPressed, 2, false, "pressed"},
        {kDisable, 120, 110, 1, CUIButton::kPressed, 2, false, "pressed ignores all"},
        {kNothing, 10, 10, 0, CUIButton::kPressed, 2, false, "still pressed"},
        {kSignal, 10, 10, 0, CUIButton::kPressed, 2, false, "a signal asks for normal"},
        {kNothing, 10, 10, 0, CUIButton::kNormal, 1, false, "normal, inactive"},
        {kNothing, 10, 10, 1, CUIButton::kDisabled, 3, false, "disabled"},
        {kNothing, 120, 110, 1, CUIButton::kDisabled, 3, false, "a disabled one takes nothing"},
        {kEnable, 120, 110, 1, CUIButton::kDisabled, 3, false, "active again, under the pointer"},
        {kNothing, 120, 110, 1, CUIButton::kHover, 0, true, "hover at once, and takes the click"},
        {kNothing, 120, 110, 0, CUIButton::kPressed, 2, false, "pressed"},
        {kSignal, 120, 110, 0, CUIButton::kPressed, 2, false, "a signal under the pointer"},
        {kNothing, 120, 110, 0, CUIButton::kHover, 0, false, "back to hover"},
        {kHide, 120, 110, 1, CUIButton::kHover, 0, false, "hidden: inactive"},
        {kNothing, 120, 110, 1, CUIButton::kDisabled, 3, false, "disabled"},
    };
    int n = 0;
    for (const auto& f : frames) {
        ++n;
        // The change is made before the pass, so the same pass already sees it. Hiding goes
        // through the window like disabling does and has the same result: the button takes no
        // click in that pass and is in the disabled state in the next.
        switch (f.before) {
        case kDisable:
            window->EnableControl(1, false);
            break;
        case kEnable:
            window->EnableControl(1, true);
            break;
        case kSignal:
            // Calls the button directly, where a script would use SendSignal(0). The signal alone
            // does not leave pressed: the next pass reads it and picks normal or hover by where
            // the pointer is, and the pass after that enters it.
            button->OnSignal(0);
            break;
        case kHide:
            window->EnableRenderingControl(1, false);
            break;
        case kNothing:
            break;
        }
        std::int32_t click = 0;
        EXPECT_EQ(Pass(f.x, f.y, f.click, &click), f.consumed) << "frame " << n << ": " << f.what;
        // Pass hands back the click that is left over: 0 once the button has taken it, otherwise
        // the value that went in, still there for whatever comes after the window.
        EXPECT_EQ(click, f.consumed ? 0 : f.click) << "frame " << n;
        EXPECT_EQ(button->GetState(), f.state) << "frame " << n << ": " << f.what;
        EXPECT_EQ(button->GetButtonRenderInfo().pattern, f.pattern)
            << "frame " << n << ": " << f.what;
    }
}

// The pressed handler does the button's work and ends the pressed state with a signal.
TEST_F(UIButtons, APressedHandlerSignalsItsButton) {
    // The third of the last four arguments is a function id, so entering pressed runs Pressed()
    // rather than showing a fixed pattern, and the handler picks the picture itself with SetPatNo.
    CUIWindow* window =
        Open(0, "AS\\b.as",
             "void Initialize() { AddUIButton(1, 0, 0, 0, 0, 0, 10, 10, DirectPatNo(0), "
             "DirectPatNo(1), GetFunctionID('void Pressed()'), DirectPatNo(3)); }\n"
             "void Pressed() { SetPatNo(0, 2); Print('pressed'); WaitCtrl(2); SendSignal(0); }\n");
    ASSERT_NE(window, nullptr) << Log();
    CUIButton* button = Button(window, 1);
    // The first pass enters normal and the second enters hover; a click is taken in hover, so the
    // third pass is the earliest that can press this button.
    Pass(5, 5);
    Pass(5, 5);
    EXPECT_TRUE(Pass(5, 5, 1));
    qztest::Printed().clear();
    // Pass 4 enters pressed and runs the handler up to WaitCtrl(2). Pass 5 waits and pass 6
    // resumes and sends the signal. Pass 7 reads the signal and, with the pointer still over the
    // button, asks for hover, which pass 8 enters. Each of these steps costs a whole pass, so
    // changing the wait moves all the checks after it.
    Pass(5, 5);
    EXPECT_EQ(qztest::Printed(), std::vector<std::string>{"pressed"});
    EXPECT_EQ(button->GetState(), CUIButton::kPressed);
    EXPECT_EQ(button->GetButtonRenderInfo().pattern, 2);
    Pass(5, 5);
    EXPECT_EQ(button->GetState(), CUIButton::kPressed) << "waiting";
    Pass(5, 5);
    EXPECT_EQ(button->GetState(), CUIButton::kPressed) << "signalled in this update";
    Pass(5, 5);
    EXPECT_EQ(button->GetState(), CUIButton::kPressed) << "the signal asks for hover";
    Pass(5, 5);
    EXPECT_EQ(button->GetState(), CUIButton::kHover);
    EXPECT_EQ(button->GetButtonRenderInfo().pattern, 0);
    EXPECT_EQ(Log().find("ERR"), std::string::npos) << Log();
}

// Buttons 1 (z 5) and 2 (z 2) over one another, both in hover: the lower z is updated first
// and takes the click; the other sees none.
TEST_F(UIButtons, OfTwoOverlappingButtonsTheLowerZTakesTheClick) {
    CUIWindow* window = Open(0, "AS\\b.as",
                             "void Initialize() {\n"
                             "  AddUIButton(1, 0, 0, 5, 0, 0, 10, 10, DirectPatNo(0), "
                             "DirectPatNo(1), DirectPatNo(2), DirectPatNo(3));\n"
                             "  AddUIButton(2, 0, 0, 2, 0, 0, 10, 10, DirectPatNo(0), "
                             "DirectPatNo(1), DirectPatNo(2), DirectPatNo(3));\n"
                             "}\n");
    ASSERT_NE(window, nullptr) << Log();
    // Two passes bring both buttons to hover, so either of them could take the click that follows
    // and the order of updating alone decides.
    Pass(5, 5);
    Pass(5, 5);
    EXPECT_TRUE(Pass(5, 5, 1));
    Pass(5, 5);
    // One more pass is needed to see the result, as a click changes the state on the pass after
    // it. Button 1 stays in hover because the click was already 0 when its turn came.
    EXPECT_EQ(Button(window, 2)->GetState(), CUIButton::kPressed);
    EXPECT_EQ(Button(window, 1)->GetState(), CUIButton::kHover);
    // Button 2 was added last yet stands first, so the window's list is ordered by ascending z and
    // not by when a control was made.
    EXPECT_EQ(window->GetControls().front()->GetId(), 2u);
}

// GetFunctionID of a declaration the module lacks gives -6, whose bit 31 makes it a direct
// pattern (0x7FFFFFFA) that names no part: the button runs nothing through every state and
// draws nothing, while one beside it with real patterns does.
class UIButtonDrawing : public qztest::UIDeviceTest {};

TEST_F(UIButtonDrawing, AButtonGivenAMissingFunctionDrawsNothing) {
    CUIWindow* window = Open(0, "AS\\b.as",
                             "void Initialize() {\n"
                             "  LoadResource('ui\\\\patterns.png', 'ui\\\\patterns.parts');\n"
                             "  const int none = GetFunctionID('void Missing()');\n"
                             "  Print('' + none);\n"
                             "  AddUIButton(1, 0, 0, 0, 0, 0, 16, 16, none, none, none, none);\n"
                             "  AddUIButton(2, 40, 0, 0, 0, 0, 16, 16, DirectPatNo(0), "
                             "DirectPatNo(1), DirectPatNo(2), DirectPatNo(3));\n"
                             "}\n");
    ASSERT_NE(window, nullptr) << Log();
    EXPECT_EQ(qztest::Printed(), std::vector<std::string>{"-6"});
    auto* missing = dynamic_cast<CUIButton*>(window->FindControl(1));
    auto* direct = dynamic_cast<CUIButton*>(window->FindControl(2));
    ASSERT_NE(missing, nullptr);
    ASSERT_NE(direct, nullptr);
    // Normal, hover, a click, pressed.
    const struct {
        // The pointer stays at x 5, inside button 1 (0 to 16) and clear of button 2, which starts
        // at 40. Button 1 goes through the states while button 2 remains in normal with pattern 1,
        // giving the one object expected each time.
        float x;
        std::int32_t click;
    } frames[] = {{5, 0}, {5, 0}, {5, 1}, {5, 0}};
    for (const auto& f : frames) {
        Pass(f.x, 5, f.click);
        // NewFrame comes between the pass and the drawing so that the table holds this round's
        // objects alone; the count is 1 in each round, not a running total.
        NewFrame();
        window->Render();
        EXPECT_EQ(missing->GetButtonRenderInfo().pattern, 0x7FFFFFFA);
        const std::vector<RenderSystem::RenderObjectHandle> drawn = Table(3);
        ASSERT_EQ(drawn.size(), 1u) << "the direct button alone";
    }
    // Having nothing to draw does not stop the button from taking part in input: it took the click
    // in the third round and entered pressed in the fourth.
    EXPECT_EQ(missing->GetState(), CUIButton::kPressed);
    EXPECT_EQ(Log().find("ERR"), std::string::npos) << Log();
}

} // namespace
