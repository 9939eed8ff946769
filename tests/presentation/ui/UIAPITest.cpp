// The UI natives: their declarations, what each does to the calling window and its active
// control, and nothing at all without a window.

#include "engine/core/QZSingleton.h"
#include "game/novel/MessageLogManager.h"
#include "game/novel/NovelSystem.h"
#include "presentation/script/ScriptLoader.h"
#include "presentation/ui/UIAPI.h"
#include "presentation/ui/UIButton.h"
#include "tests/presentation/script/ScriptTestSupport.h"
#include "tests/presentation/ui/UITestSupport.h"

#include <gtest/gtest.h>

namespace {

using qztest::Printed;
using Lines = std::vector<std::string>;

TEST(UIAPI, TheSystemAPIThenTheUINativesInTheirOrder) {
    // The list starts with the system API and the UI natives are appended after it, in the order
    // the test's name speaks of. A native that is added, moved or given another signature needs
    // the matching change here, down to the parameter types and the in-references.
    std::vector<std::string> expected = qztest::SystemAPIDeclarations();
    for (const char* declaration : {
             "void LoadResource(string&in, string&in)",
             "void BeginSubButtons()",
             "void AddSubButtonInfo(int, int, int, float, float, float, float, float, float)",
             "void AddUIText(uint, float, float, float, uint, int)",
             "void AddUIButton(uint, float, float, float, float, float, float, float, int, int, "
             "int, int)",
             "int GetFunctionID(string&in)",
             "int DirectPatNo(int)",
             "void EnableRendering(bool)",
             "void SetOffset(float, float, float)",
             "void SetScale(float, float, float)",
             "void SetRoll(float, float, float)",
             "void SetColor(float, float, float, float)",
             "void SetPatNo(uint, uint)",
             "void SetEnable(bool)",
             "int GetControlValueInt(uint)",
             "void SetControlValueInt(uint, int)",
             "float GetControlValueFloat(uint)",
             "void SetControlValueFloat(uint, float)",
             "void WaitCtrl(int)",
             "void SetActiveControl(uint)",
             "void SendCommandToNovelSystem(uint)",
             "void SendSignal(int)",
             "void SetWindowPosition(float, float, float)",
             "void CloseUIWindow()",
             "void CloseAllUIDialog()",
             "void OpenChildDialog(string&in)",
             "void EnableControl(uint, bool)",
             "bool IsEnableControl(uint)",
             "void EnableRenderingControl(uint, bool)",
         }) {
        expected.push_back(declaration);
    }
    qztest::ExpectManifest(&RegisterUIAPI, expected);
}

class UINatives : public qztest::UITest {
protected:
    // The fixture's destructor runs after TearDown and after the test's own locals are gone, so
    // the message log singleton outlives the windows and novel systems a test used and does not
    // carry over into the next test.
    ~UINatives() override {
        CQZSingleton<CMessageLogManager>::Release();
    }
    // Gives null when the cast fails, that is for an id whose control is not a button, as well as
    // for a null from FindControl. The tests below use the result unchecked, so the id has to be
    // one the script has added.
    CUIButton* Button(CUIWindow* window, std::uint32_t id) {
        return dynamic_cast<CUIButton*>(window->FindControl(id));
    }
};

TEST_F(UINatives, DirectPatNoSetsBit31AndGetFunctionIDNamesFunctions) {
    ASSERT_NE(Open(0, "AS\\w.as",
                   "void Initialize() {\n"
                   "  Print('' + DirectPatNo(5)); Print('' + DirectPatNo(0));\n"
                   "  Print('' + DirectPatNo(-1));\n"
                   "  Print('' + GetFunctionID('void Missing()'));\n"
                   "  Print('' + (GetFunctionID('void Initialize()') >= 0));\n"
                   "  Print('' + (GetFunctionID('void  Initialize( )') >= 0));\n"
                   "}\n"),
              nullptr)
        << Log();
    // DirectPatNo(5) is 0x80000005, which reads as -2147483643 in a signed int, and DirectPatNo(0)
    // is 0x80000000. -1 has bit 31 set already and comes back unchanged. The missing function
    // gives -6, AngelScript's code for no function. The last lookup has extra spaces in its
    // declaration and still succeeds, so the declaration is parsed rather than compared as text.
    EXPECT_EQ(Printed(), (Lines{"-2147483643", "-2147483648", "-1", "-6", "true", "true"}));
}

// The look natives act on the active control: the button just made.
TEST_F(UINatives, TheLookAndValueNativesChangeTheActiveControl) {
    // AddUIButton makes its button the active control, so the calls up to the second AddUIButton
    // shape button 1 and SetPatNo and SetEnable after it shape button 2. SetWindowPosition acts on
    // the window whichever control is active.
    CUIWindow* window = Open(0, "AS\\w.as",
                             "void Initialize() {\n"
                             "  AddUIButton(1, 0, 0, 0, 0, 0, 1, 1, -1, -1, -1, -1);\n"
                             "  SetOffset(1, 2, 3); SetScale(4, 5, 6); SetRoll(90, 45, 30);\n"
                             "  SetColor(0.1, 0.2, 0.3, 0.4); SetPatNo(2, 3); EnableRendering(false);\n"
                             "  SetControlValueInt(7, -9); SetControlValueInt(8, 5);\n"
                             "  SetControlValueFloat(0, 2.5); SetControlValueFloat(0xFFFFFFFF, 1);\n"
                             "  Print('' + GetControlValueInt(7) + ',' + GetControlValueInt(8) + ',' +\n"
                             "        GetControlValueFloat(0) + ',' + GetControlValueFloat(9));\n"
                             "  AddUIButton(2, 0, 0, 0, 0, 0, 1, 1, -1, -1, -1, -1);\n"
                             "  SetPatNo(0xFFFFFFFF, 0xFFFFFFFF); SetEnable(false);\n"
                             "  SetWindowPosition(10, 20, 30);\n"
                             "}\n");
    ASSERT_NE(window, nullptr) << Log();
    // Int slot 7 keeps its -9, while the 5 written to slot 8 is dropped and reads back as 0, so 7
    // is the last int slot. The float write to 0xFFFFFFFF is dropped too, and reading float slot 9
    // gives 0. An index out of range therefore neither fails the script nor disturbs a
    // neighbouring slot.
    EXPECT_EQ(Printed(), Lines{"-9,0,2.5,0"});
    const CUIRenderInfo& one = Button(window, 1)->GetButtonRenderInfo();
    EXPECT_EQ(one.offset, D3DXVECTOR3(1, 2, 3));
    EXPECT_EQ(one.scale, D3DXVECTOR3(4, 5, 6));
    D3DXMATRIX rotation;
    // SetRoll takes degrees: its first argument is the yaw, the second the pitch and the third the
    // roll. The matrices are compared exactly, so the factor from degrees to radians has to be
    // this same float constant; a more precise one could change the last bits.
    D3DXMatrixRotationYawPitchRoll(&rotation, 90 * 0.017453292f, 45 * 0.017453292f,
                                   30 * 0.017453292f);
    EXPECT_TRUE(one.rotation == rotation);
    EXPECT_EQ(one.colour.x, 0.1f);
    EXPECT_EQ(one.colour.w, 0.4f);
    EXPECT_EQ(one.resourceIndex, 2);
    EXPECT_EQ(one.pattern, 3);
    EXPECT_EQ(one.visible, 0);
    // SetEnable(false) ran after button 2 had become the active control, so button 1 is still
    // enabled.
    EXPECT_TRUE(window->IsEnableControl(1));
    const CUIRenderInfo& two = Button(window, 2)->GetButtonRenderInfo();
    // The natives take unsigned numbers but the render info holds signed ones: 0xFFFFFFFF arrives
    // as -1, the pattern a new button also starts with.
    EXPECT_EQ(two.resourceIndex, -1);
    EXPECT_EQ(two.pattern, -1);
    EXPECT_FALSE(window->IsEnableControl(2));
    EXPECT_EQ(window->GetPosition(), D3DXVECTOR3(10, 20, 30));
}

TEST_F(UINatives, TheControlNativesActByIdOnTheWindow) {
    CUIWindow* window = Open(0, "AS\\w.as",
                             "void Initialize() {\n"
                             "  AddUIButton(1, 0, 0, 0, 0, 0, 1, 1, -1, -1, -1, -1);\n"
                             "  AddUIButton(2, 0, 0, 0, 0, 0, 1, 1, -1, -1, -1, -1);\n"
                             "  EnableControl(1, false); EnableRenderingControl(2, false);\n"
                             "  Print('' + IsEnableControl(1) + IsEnableControl(2) +\n"
                             "        IsEnableControl(3));\n"
                             "  EnableControl(3, false); EnableRenderingControl(3, false);\n"
                             "}\n");
    ASSERT_NE(window, nullptr) << Log();
    // Three different reasons give false: control 1 is disabled, control 2 is merely hidden, and
    // control 3 does not exist. IsEnableControl thus asks for a control that is both enabled and
    // visible, while the two flags themselves stay independent, as the checks below on IsEnabled
    // and IsVisible show. The calls on the missing id 3 must leave the other two controls as they
    // are.
    EXPECT_EQ(Printed(), Lines{"falsefalsefalse"});
    EXPECT_FALSE(Button(window, 1)->IsEnabled());
    EXPECT_TRUE(Button(window, 1)->IsVisible());
    EXPECT_TRUE(Button(window, 2)->IsEnabled());
    EXPECT_FALSE(Button(window, 2)->IsVisible());
}

TEST_F(UINatives, CommandsGoToTheNovelSystem) {
    CNovelSystem system;
    m_windows.SetNovelSystem(&system);
    ASSERT_NE(Open(0, "AS\\w.as", "void Initialize() { SendCommandToNovelSystem(1); }\n"),
              nullptr);
    // Command 1 selects auto reading and command 0, sent by the next window, selects skipping.
    EXPECT_EQ(system.GetReadMode(), kReadAuto);
    ASSERT_NE(Open(1, "AS\\v.as", "void Initialize() { SendCommandToNovelSystem(0); }\n"),
              nullptr);
    EXPECT_EQ(system.GetReadMode(), kReadSkip);
    // With the novel system detached the command has nowhere to go. The script sends 1 and not 0
    // because the mode is already skip: a command that still got through would show as a change to
    // auto.
    m_windows.SetNovelSystem(nullptr);
    ASSERT_NE(Open(2, "AS\\u.as", "void Initialize() { SendCommandToNovelSystem(1); }\n"),
              nullptr);
    EXPECT_EQ(system.GetReadMode(), kReadSkip);
}

// A button's normal handler waits between two prints; the pointer stays off it, so each pass
// ticks it once. The first pass starts it; the row's pass is the one that prints again. The
// windows of earlier rows have finished their handlers and print nothing more.
TEST_F(UINatives, AWaitInAHandlerResumesOnTheTickItNames) {
    // Pass 1 runs the handler up to its wait, and WaitCtrl(n) resumes n passes later, so 3 resumes
    // on pass 4. Zero and negative counts behave like 1, since a handler that has given up control
    // cannot go on before the next pass. Wait(5) also resumes on pass 2, so its argument does not
    // count passes.
    const struct {
        const char* wait;
        int resumesOnPass;
    } cases[] = {
        {"WaitCtrl(3)", 4}, {"WaitCtrl(2)", 3}, {"WaitCtrl(1)", 2},
        {"WaitCtrl(0)", 2}, {"WaitCtrl(-4)", 2}, {"Wait(5)", 2},
    };
    std::int32_t id = 0;
    for (const auto& c : cases) {
        // Printed is shared by all the rows, so it is emptied before the row's window opens; the
        // count of two below then belongs to this row alone.
        Printed().clear();
        const std::string name = "AS\\w" + std::to_string(id) + ".as";
        // The second of the last four arguments belongs to the normal state, and here it is a
        // function id without bit 31, so the state runs Normal() instead of showing a fixed
        // pattern. Each row gets its own window id and script file; name is built before id++ and
        // so carries the same number as the window.
        CUIWindow* window =
            Open(id++, name,
                 "void Initialize() { AddUIButton(1, 0, 0, 0, 0, 0, 10, 10, DirectPatNo(0), "
                 "GetFunctionID('void Normal()'), DirectPatNo(2), DirectPatNo(3)); }\n"
                 "void Normal() { Print('a'); " +
                     std::string(c.wait) + "; Print('b'); }\n");
        ASSERT_NE(window, nullptr) << Log();
        int resumed = 0;
        // Stops at the pass that brings the second print. Six passes leave room beyond the latest
        // expected one, 4, and a handler that never resumes leaves resumed at 0, which matches no
        // row.
        for (int pass = 1; pass <= 6 && resumed == 0; ++pass) {
            Pass(500, 500);
            if (Printed().size() == 2) {
                resumed = pass;
            }
        }
        EXPECT_EQ(Printed(), (Lines{"a", "b"})) << c.wait;
        EXPECT_EQ(resumed, c.resumesOnPass) << c.wait;
    }
    EXPECT_EQ(Log().find("ERR"), std::string::npos) << Log();
}

// The same calls from a context no window owns, then from a window without controls.
constexpr char kEveryNative[] =
    "void All() {\n"
    "  LoadResource('ui\\\\patterns.png', 'ui\\\\patterns.parts');\n"
    "  BeginSubButtons(); AddSubButtonInfo(0, 1, 2, 0, 0, 0, 0, 1, 1);\n"
    "  Print('' + GetFunctionID('void All()'));\n"
    "  Controls();\n"
    "  SetWindowPosition(1, 2, 3); CloseUIWindow(); CloseAllUIDialog();\n"
    "  OpenChildDialog('AS\\\\w.as');\n"
    "  AddUIText(2, 0, 0, 0, 0, -1);\n"
    "  AddUIButton(1, 0, 0, 0, 0, 0, 1, 1, -1, -1, -1, -1);\n"
    "  Print('end');\n"
    "}\n"
    "void Controls() {\n"
    "  EnableRendering(false); SetOffset(1, 2, 3); SetScale(2, 2, 2); SetRoll(1, 2, 3);\n"
    "  SetColor(1, 0, 0, 1); SetPatNo(0, 0); SetEnable(false);\n"
    "  SetControlValueInt(0, 5); SetControlValueFloat(0, 1);\n"
    "  Print('' + GetControlValueInt(0) + ',' + GetControlValueFloat(0));\n"
    "  WaitCtrl(5); Print('on');\n"
    "  SetActiveControl(1); SendCommandToNovelSystem(1); SendSignal(0);\n"
    "  EnableControl(1, false); EnableRenderingControl(1, false);\n"
    "  Print('' + IsEnableControl(1));\n"
    "}\n"
    "void Initialize() { Controls(); }\n";

TEST_F(UINatives, WithoutAWindowEveryNativeDoesNothing) {
    CNovelSystem system;
    m_windows.SetNovelSystem(&system);
    WriteContent("AS\\w.as", kEveryNative);
    // The module is built and its All() run directly on a fresh context, without Open, so no
    // window stands behind the calls. The natives have to find that out for themselves and return
    // a neutral value.
    asIScriptModule* module = BuildScriptModule(m_windows.GetEngine(), "AS\\w.as");
    ASSERT_NE(module, nullptr) << Log();
    asIScriptContext* context = m_windows.CreateContext();
    ASSERT_GE(PrepareScriptContext(context, module->GetFunctionByDecl("void All()")), 0);
    // Finishing in a single resume shows that WaitCtrl(5) does not suspend here; otherwise the
    // context would come back suspended and "on" and "end" would be missing.
    EXPECT_EQ(ResumeScriptContext(context), asEXECUTION_FINISHED);
    // The context goes before the module, because it was prepared with a function of that module.
    ReleaseScriptContext(context);
    module->Discard();
    // GetFunctionID gives -1 here although All() exists; that is the answer for having no window,
    // distinct from the -6 for an unknown declaration. The value getters give 0 and
    // IsEnableControl gives false.
    EXPECT_EQ(Printed(), (Lines{"-1", "0,0", "on", "false", "end"}));
    EXPECT_TRUE(m_windows.GetWindows().empty());
    EXPECT_TRUE(m_windows.GetChildDialogs().empty());
    EXPECT_FALSE(m_windows.IsCloseAllRequested());
    // The script did send command 1, which would have switched to auto had a window passed it on.
    EXPECT_EQ(system.GetReadMode(), kReadNormal);
}

TEST_F(UINatives, WithoutAnActiveControlTheControlNativesDoNothing) {
    CNovelSystem system;
    m_windows.SetNovelSystem(&system);
    // Opening the window runs Initialize, which calls Controls() and not All(), so no control is
    // ever added and SetActiveControl(1) finds nothing to select.
    CUIWindow* window = Open(0, "AS\\w.as", kEveryNative);
    ASSERT_NE(window, nullptr) << Log();
    // "on" is printed while the window opens: WaitCtrl(5) needs an active control to wait on and
    // otherwise lets the script run straight through.
    EXPECT_EQ(Printed(), (Lines{"0,0", "on", "false"}));
    EXPECT_TRUE(window->GetControls().empty());
    EXPECT_EQ(system.GetReadMode(), kReadAuto) << "the window's command goes through";
}

} // namespace
