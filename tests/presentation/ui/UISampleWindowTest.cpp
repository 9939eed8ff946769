// The sample game's message window as the build shipped it: its two texts, its buttons, their
// patterns and the commands they send.

#include "engine/core/QZSingleton.h"
#include "game/novel/MessageLogManager.h"
#include "game/novel/NovelSystem.h"
#include "platform/win32/CodePage.h"
#include "presentation/ui/UIButton.h"
#include "presentation/ui/UIText.h"
#include "tests/presentation/ui/UITestSupport.h"

#include <gtest/gtest.h>

namespace {

class SampleMessageWindow : public qztest::UIDeviceTest {
protected:
    void SetUp() override {
        for (const char* name : {"AS/MsgWindow.as", "sys/msgwindow.png", "sys/msgwindow.parts"}) {
            WriteContent(name, qztest::ReadFile(std::string(QZ_DEMO_DIR) + "/" + name));
        }
        // The novel system is handed over before the window opens; the button test reads from it
        // which command arrived.
        m_windows.SetNovelSystem(&m_system);
        ASSERT_TRUE(m_windows.OpenDialog(0, "AS\\MsgWindow.as", 0, 0, 0, 1));
        m_window = m_windows.FindWindow(0);
    }
    // The windows go first, while m_system still exists: it is a member of this class and is
    // destroyed before the base class that holds the window manager. Releasing the log singleton
    // keeps its messages out of the next test.
    ~SampleMessageWindow() override {
        m_windows.DestroyAll();
        CQZSingleton<CMessageLogManager>::Release();
    }
    // Null when the id is unknown or belongs to another kind of control. Pattern uses the result
    // unchecked, so it needs the id of a button.
    CUIButton* Button(std::uint32_t id) {
        return dynamic_cast<CUIButton*>(m_window->FindControl(id));
    }
    int Pattern(std::uint32_t id) { return Button(id)->GetButtonRenderInfo().pattern; }

    CNovelSystem m_system;
    CUIWindow* m_window = nullptr;
};

TEST_F(SampleMessageWindow, OpensWithItsImageTwoTextsAndThreeButtons) {
    EXPECT_EQ(Log().find("ERR"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("WARN"), std::string::npos) << Log();
    ASSERT_EQ(m_window->GetResources().size(), 1u) << Log();
    // Three buttons with four patterns each: normal, under the pointer, pressed and disabled, in
    // that order. Button 32 has the second row, so its patterns are 4 to 7.
    EXPECT_EQ(m_window->GetResources()[0]->parts.GetCount(), 12u);
    const struct {
        std::uint32_t id;
        float x;
        int normal;
    } buttons[] = {{1, 560, 0}, {32, 640, 4}, {33, 720, 8}};
    // The pointer is at (0, 0), off the buttons, so they show their normal patterns.
    Pass(0, 0);
    for (const auto& b : buttons) {
        ASSERT_NE(Button(b.id), nullptr) << b.id;
        EXPECT_EQ(Button(b.id)->GetPosition(), D3DXVECTOR3(b.x, 568, 0)) << b.id;
        EXPECT_EQ(Pattern(b.id), b.normal) << b.id;
    }
    // The speaker's name (buffer 1) over the line (buffer 0), white.
    const struct {
        std::uint32_t id;
        float y;
        std::int32_t buffer;
    } texts[] = {{64, 424, 1}, {65, 464, 0}};
    for (const auto& t : texts) {
        auto* text = dynamic_cast<CUIText*>(m_window->FindControl(t.id));
        ASSERT_NE(text, nullptr) << t.id;
        EXPECT_EQ(text->GetPosition(), D3DXVECTOR3(48, t.y, 0)) << t.id;
        EXPECT_EQ(text->GetBufferIndex(), t.buffer) << t.id;
        const D3DXVECTOR4& colour = text->GetTextRenderInfo().colour;
        EXPECT_TRUE(colour.x == 1 && colour.y == 1 && colour.z == 1 && colour.w == 1) << t.id;
        EXPECT_EQ(text->GetTextRenderInfo().visible, 1) << t.id;
    }
    // A literal whose characters end in 0x5C comes through whole.
    asIScriptModule* module = m_window->GetModule();
    // AngelScript gives a negative index for a name the module does not declare, so it is checked
    // before the address is taken.
    const int index = module->GetGlobalVarIndexByName("kWindowName");
    ASSERT_GE(index, 0);
    const auto* name = static_cast<const std::string*>(module->GetAddressOfGlobalVar(index));
    EXPECT_EQ(qzplatform::Cp932ToUtf8(*name), "メッセージ表示ソフト");
    // 0x5C is also the backslash. In code page 932 it can be the second byte of a character, as in
    // 0x95 0x5C, and a scanner that took it for an escape would lose or change that character.
    EXPECT_NE(name->find("\x95\x5C"), std::string::npos);
}

// Each button lights under the pointer, takes the click, shows its pressed pattern while it
// sends its command, and lights again after eight updates.
TEST_F(SampleMessageWindow, EachButtonSendsItsCommand) {
    const struct {
        std::uint32_t id;
        float x;
        int row;
        int mode;
    } buttons[] = {{32, 650, 1, kReadAuto}, {1, 570, 0, kReadSkip}, {33, 730, 2, kReadSkip}};
    for (const auto& b : buttons) {
        // The pointer is 10 to the right of the button's left edge and 12 below its top, as y is
        // 568.
        Pass(b.x, 580);
        Pass(b.x, 580);
        EXPECT_EQ(Pattern(b.id), b.row * 4 + 1) << b.id << " under the pointer";
        std::int32_t click = 0;
        EXPECT_TRUE(Pass(b.x, 580, 1, &click)) << b.id;
        // The pass reports the click as taken and leaves 0 in the variable.
        EXPECT_EQ(click, 0);
        Pass(b.x, 580);
        EXPECT_EQ(Pattern(b.id), b.row * 4 + 2) << b.id << " pressed";
        EXPECT_EQ(m_system.GetReadMode(), b.mode) << b.id;
        // With the pass above, ten passes follow the click and the button is still in its pressed
        // state. The eleventh, after the state check, brings the lit pattern back because the
        // pointer has not moved away.
        for (int i = 0; i < 9; ++i) {
            Pass(b.x, 580);
        }
        EXPECT_EQ(Button(b.id)->GetState(), CUIButton::kPressed) << b.id;
        Pass(b.x, 580);
        EXPECT_EQ(Pattern(b.id), b.row * 4 + 1) << b.id << " lit again";
        Pass(0, 0);
        Pass(0, 0);
        EXPECT_EQ(Pattern(b.id), b.row * 4) << b.id << " normal again";
    }
    // Disabled: its own pattern, and the click goes by.
    m_window->EnableControl(1, false);
    Pass(570, 580);
    Pass(570, 580);
    EXPECT_EQ(Pattern(1), 3);
    EXPECT_FALSE(Pass(570, 580, 1));
    EXPECT_EQ(Log().find("ERR"), std::string::npos) << Log();
}

} // namespace
