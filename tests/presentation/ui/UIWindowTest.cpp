// Windows and the window manager: the scripts' entry points, the input passes over windows and
// controls, child dialogs, the enabled flag, the active-control cursor and closing.

#include "presentation/ui/UIButton.h"
#include "tests/presentation/script/ScriptTestSupport.h"
#include "tests/presentation/ui/UITestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>

namespace {

using qztest::Printed;
using qztest::ProbeControl;
using qztest::ProbeTrace;
using Lines = std::vector<std::string>;

// Drives the window manager by passes and reads back what scripts printed and what probes saw.
// Printed lines and the probe trace build up during a test, so a test clears them where it wants a
// fresh start.
class UIWindows : public qztest::UITest {
protected:
    // What one pass printed.
    Lines PassPrints(float x = 0, float y = 0, std::int32_t click = 0) {
        // Clearing first limits the result to this pass; lines printed earlier, such as those from
        // Initialize(), are lost here.
        Printed().clear();
        Pass(x, y, click);
        return Printed();
    }
    ProbeControl* Probe(CUIWindow* window, const std::string& name, float z,
                        bool takes = false) {
        auto probe = std::make_unique<ProbeControl>(name, takes);
        // The z is set before the window receives the control, because the window walks its
        // controls by z. The window then owns the probe, and the raw pointer lasts only as long as
        // it does.
        probe->SetPosition(0, 0, z);
        ProbeControl* raw = probe.get();
        window->AddControl(std::move(probe));
        return raw;
    }
    // Ids come in the manager's own order, which the tests expect to be ascending.
    std::vector<std::int32_t> SetIds() const {
        std::vector<std::int32_t> ids;
        for (const auto& [id, window] : m_windows.GetWindows()) {
            ids.push_back(id);
        }
        return ids;
    }
};

// A script that counts its Update() passes forever.
constexpr char kCounting[] =
    "int n = 0;\n"
    "void Initialize() { Print('init'); }\n"
    "void Update() { while (true) { ++n; Print('update ' + n); Suspend(); } }\n";

// Opening runs Initialize() at once, before a pass. Suspend() keeps the state of Update(), so the
// next pass goes on inside the same loop and n keeps counting.
TEST_F(UIWindows, InitializeRunsOnceAndUpdateOncePerPass) {
    ASSERT_NE(Open(0, "AS\\w.as", kCounting), nullptr) << Log();
    EXPECT_EQ(Printed(), Lines{"init"});
    EXPECT_EQ(PassPrints(), Lines{"update 1"});
    EXPECT_EQ(PassPrints(), Lines{"update 2"});
    // Wait(30) in a window's Update() only yields one frame.
    ASSERT_NE(Open(1, "AS\\wait.as",
                   "void Update() { Print('a'); Wait(30); Print('b'); Wait(30); Print('c'); }\n"),
              nullptr);
    // Window 0 runs before window 1, so its third count comes ahead of the new window's first
    // line.
    EXPECT_EQ(PassPrints(), (Lines{"update 3", "a"}));
    EXPECT_EQ(PassPrints(), (Lines{"update 4", "b"}));
}

// Opening prints i1, and the next two passes resume Initialize() for i2 and i3. The third pass
// finds it finished and prints nothing: a window whose Initialize() suspended does not go on to
// Update().
TEST_F(UIWindows, ASuspendingInitializeKeepsResumingAndNeverReachesUpdate) {
    ASSERT_NE(Open(0, "AS\\w.as",
                   "void Initialize() { Print('i1'); Suspend(); Print('i2'); Suspend(); "
                   "Print('i3'); }\n"
                   "void Update() { Print('update'); }\n"),
              nullptr);
    EXPECT_EQ(Printed(), Lines{"i1"});
    EXPECT_EQ(PassPrints(), Lines{"i2"});
    EXPECT_EQ(PassPrints(), Lines{"i3"});
    EXPECT_TRUE(PassPrints().empty());
    EXPECT_EQ(Log().find("ERR"), std::string::npos) << Log();
}

TEST_F(UIWindows, ACompileErrorOpensNothingAndAMissingFileAnEmptyWindow) {
    ASSERT_NE(Open(1, "AS\\good.as", kCounting), nullptr);
    // The missing semicolon makes the compile fail. The open then returns false, id 2 does not
    // enter the set, and window 1 stays.
    WriteContent("AS\\bad.as", "void Initialize() { Print('x') }\n");
    EXPECT_FALSE(m_windows.OpenDialog(2, "AS\\bad.as", 0, 0, 0, 1));
    EXPECT_EQ(SetIds(), std::vector<std::int32_t>{1});
    EXPECT_NE(Log().find("AS\\bad.as("), std::string::npos) << Log();
    EXPECT_NE(Log().find(" : ERR  : "), std::string::npos) << Log();

    // A file that does not exist counts as an empty script: the open succeeds and the window has
    // no controls.
    EXPECT_TRUE(m_windows.OpenDialog(3, "AS\\none.as", 0, 0, 0, 1));
    EXPECT_EQ(SetIds(), (std::vector<std::int32_t>{1, 3}));
    EXPECT_TRUE(m_windows.FindWindow(3)->GetControls().empty());
    EXPECT_FALSE(m_windows.OpenChildDialog(0, "AS\\bad.as", 0, 0, 0, 1));
    EXPECT_TRUE(m_windows.GetChildDialogs().empty());
}

TEST_F(UIWindows, OpeningAnOpenIdReplacesTheWindowWithoutCleanUp) {
    const std::string script = "void Initialize() { Print('init'); }\n"
                               "void CleanUp() { Print('cleanup'); }\n";
    CUIWindow* first = Open(4, "AS\\a.as", script);
    ASSERT_NE(first, nullptr);
    // The second open ends the first window, so first must not be used after this line.
    CUIWindow* second = Open(4, "AS\\b.as", script);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Printed(), (Lines{"init", "init"}));
    EXPECT_EQ(m_windows.GetWindows().size(), 1u);
    EXPECT_EQ(m_windows.FindWindow(4)->GetScriptName(), "AS\\b.as");
    m_windows.CloseDialog(4);
    // Closing an id that is no longer open does nothing. Neither the replacement nor CloseDialog
    // runs CleanUp(), so the printed lines stay at two.
    m_windows.CloseDialog(4);
    EXPECT_TRUE(m_windows.GetWindows().empty());
    EXPECT_EQ(Printed(), (Lines{"init", "init"}));
}

// Window 1 at (10, 20) holds a (z 1, takes clicks), b (z 0) and c (z 1), added in that order;
// window 2 holds d, which would take a click too.
TEST_F(UIWindows, ClicksGoByWindowIdThenAscendingZWithEqualZInInsertionOrder) {
    // Window 2 is opened first, so the order checked below comes from the ids and not from the
    // order of opening.
    CUIWindow* two = Open(2, "AS\\two.as", "");
    CUIWindow* one = Open(1, "AS\\one.as", "");
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    one->SetPosition(10, 20, 0);
    Probe(one, "a", 1, true);
    Probe(one, "b", 0);
    Probe(one, "c", 1);
    Probe(two, "d", 0, true);
    std::int32_t click = 0;
    // Controls get the pointer relative to their window: (110, 120) less (10, 20) is (100, 100) in
    // window 1. b sees the click and leaves it, a takes it, and c and then d are still updated but
    // with click 0.
    EXPECT_TRUE(Pass(110, 120, 1, &click));
    EXPECT_EQ(click, 0) << "the caller sees the click taken";
    EXPECT_EQ(ProbeTrace(), (Lines{"b update 100,100 1", "a update 100,100 1",
                                   "c update 100,100 0", "d update 110,120 0"}));
    ProbeTrace().clear();
    EXPECT_FALSE(Pass(5, 5, 0, &click));
    m_windows.Render();
    // With no click the walk is the same, and drawing follows the same order. Coordinates may turn
    // negative: 5 - 10 = -5 and 5 - 20 = -15.
    EXPECT_EQ(ProbeTrace(), (Lines{"b update -5,-15 0", "a update -5,-15 0", "c update -5,-15 0",
                                   "d update 5,5 0", "b render", "a render", "c render",
                                   "d render"}));
    // A hidden control is still updated; a hidden window runs, takes clicks and draws
    // nothing.
    ProbeTrace().clear();
    one->EnableRenderingControl(0, false);
    one->SetVisible(false);
    EXPECT_TRUE(Pass(0, 0, 1));
    m_windows.Render();
    EXPECT_EQ(ProbeTrace(), (Lines{"b update -10,-20 1", "a update -10,-20 1",
                                   "c update -10,-20 0", "d update 0,0 0", "d render"}));
}

// Update() never returns, so a window that runs prints a line each pass. CleanUp() prints too,
// which lets a test tell the ways of closing that run it from those that do not.
constexpr char kChild[] =
    "void Update() { while (true) { Print('{N} update'); Suspend(); } }\n"
    "void CleanUp() { Print('{N} cleanup'); }\n";

// Fills in every {N}. The search starts from the front again after each replacement, so a name
// containing "{N}" would never let it end.
std::string Named(const char* text, const std::string& name) {
    std::string out = text;
    for (std::size_t at; (at = out.find("{N}")) != std::string::npos;) {
        out.replace(at, 3, name);
    }
    return out;
}

TEST_F(UIWindows, OnlyTheTopChildTakesThePointerWhileTheSetRunsOutOfReach) {
    CUIWindow* set = Open(0, "AS\\set.as", Named(kChild, "set"));
    ASSERT_NE(set, nullptr);
    Probe(set, "s", 0, true);
    WriteContent("AS\\a.as", Named(kChild, "A"));
    WriteContent("AS\\b.as", Named(kChild, "B"));
    ASSERT_TRUE(m_windows.OpenChildDialog(0, "AS\\a.as", 0, 0, 0, 1));
    ASSERT_TRUE(m_windows.OpenChildDialog(0, "AS\\b.as", 0, 0, 0, 1));
    // Children are stored in the order of opening, so 0 is the lower one and the last is the top
    // one.
    Probe(m_windows.GetChildDialogs()[0].get(), "a", 0, true);
    Probe(m_windows.GetChildDialogs()[1].get(), "b", 0);
    std::int32_t click = 1;
    // Both a and s would take a click, but a's window is not run and s gets click 0 with the
    // pointer at (FLT_MAX, FLT_MIN). The top child's b does not take clicks, so the pass answers
    // false.
    EXPECT_FALSE(Pass(50, 60, 1, &click));
    EXPECT_EQ(click, 1) << "a click no child took stays for the caller";
    EXPECT_EQ(Printed(), (Lines{"B update", "set update"}));
    EXPECT_EQ(ProbeTrace(), (Lines{"b update 50,60 1", "s update max,min 0"}));
    ProbeTrace().clear();
    m_windows.Render();
    // Drawing is not limited to the top child: the children draw from the bottom up, then the set.
    EXPECT_EQ(ProbeTrace(), (Lines{"a render", "b render", "s render"}));
    // Disabled, the set neither runs nor draws; the children still do.
    m_windows.SetEnabled(false);
    ProbeTrace().clear();
    Printed().clear();
    Pass(1, 2, 0);
    m_windows.Render();
    // With a child open, disabling the set stops its drawing but not its scripts: "s render" is
    // gone while "set update" remains.
    EXPECT_EQ(Printed(), (Lines{"B update", "set update"})) << "a child open: the set runs on";
    EXPECT_EQ(ProbeTrace(), (Lines{"b update 1,2 0", "s update max,min 0", "a render",
                                   "b render"}));
}

// CloseAllUIDialog() only asks. B runs on to its next Suspend(), the set has its update, and then
// the children are cleaned up from the lowest to the top. A never had an update here, yet its
// CleanUp() runs.
TEST_F(UIWindows, CloseAllRunsEveryChildsCleanUpBottomToTopAfterThePass) {
    CUIWindow* set = Open(0, "AS\\set.as", Named(kChild, "set"));
    ASSERT_NE(set, nullptr);
    WriteContent("AS\\a.as", Named(kChild, "A"));
    WriteContent("AS\\b.as",
                 "void Update() { Print('B update'); Suspend(); Print('B closes all'); "
                 "CloseAllUIDialog(); Print('B goes on'); Suspend(); }\n"
                 "void CleanUp() { Print('B cleanup'); }\n");
    ASSERT_TRUE(m_windows.OpenChildDialog(0, "AS\\a.as", 0, 0, 0, 1));
    ASSERT_TRUE(m_windows.OpenChildDialog(0, "AS\\b.as", 0, 0, 0, 1));
    EXPECT_EQ(PassPrints(), (Lines{"B update", "set update"}));
    EXPECT_EQ(PassPrints(), (Lines{"B closes all", "B goes on", "set update", "A cleanup",
                                   "B cleanup"}));
    EXPECT_TRUE(m_windows.GetChildDialogs().empty());
    // The children are gone after one pass, and the set window was not touched by the call.
    EXPECT_EQ(PassPrints(), Lines{"set update"});
    EXPECT_EQ(Log().find("ERR"), std::string::npos) << Log();
}

TEST_F(UIWindows, ACloseRequestEndsAWindowAfterItsPassWithoutCleanUp) {
    ASSERT_NE(Open(0, "AS\\set.as", Named(kChild, "set")), nullptr);
    WriteContent("AS\\c.as", "void Update() { Print('C closes'); CloseUIWindow(); "
                             "Print('C goes on'); }\n"
                             "void CleanUp() { Print('C cleanup'); }\n");
    ASSERT_TRUE(m_windows.OpenChildDialog(0, "AS\\c.as", 0, 0, 0, 1));
    // CloseUIWindow() does not stop the script that calls it. The window goes after the pass, and
    // CleanUp() is not run, unlike when all children are closed together.
    EXPECT_EQ(PassPrints(), (Lines{"C closes", "C goes on", "set update"}));
    EXPECT_TRUE(m_windows.GetChildDialogs().empty());
    // A window of the set closing itself waits while a child is open.
    Printed().clear();
    WriteContent("AS\\d.as", Named(kChild, "D"));
    ASSERT_TRUE(m_windows.OpenChildDialog(0, "AS\\d.as", 0, 0, 0, 1));
    // The request is remembered: the pass below leaves the window in place because child D is
    // open.
    m_windows.FindWindow(0)->RequestClose();
    Pass(0, 0);
    EXPECT_NE(m_windows.FindWindow(0), nullptr);
    // Called from outside a pass, this closes the children at once and runs D's CleanUp().
    m_windows.CloseAllChildDialogs();
    EXPECT_EQ(Printed(), (Lines{"D update", "set update", "D cleanup"}));
    // With no child left, this pass carries out the request made earlier.
    Pass(0, 0);
    EXPECT_EQ(m_windows.FindWindow(0), nullptr);
}

// The child that had the input goes, even when its scripts stacked another child on it.
TEST_F(UIWindows, TheClosingChildIsTheOneThatHadTheInput) {
    // The handler stacks f on e and then closes e, so by the end of the pass f is on top. Closing
    // whatever is on top would remove the wrong window.
    WriteContent("AS\\e.as", "void Update() { OpenChildDialog('AS\\\\f.as'); CloseUIWindow(); }\n");
    WriteContent("AS\\f.as", Named(kChild, "F"));
    ASSERT_TRUE(m_windows.OpenChildDialog(0, "AS\\e.as", 0, 0, 0, 1));
    Pass(0, 0);
    ASSERT_EQ(m_windows.GetChildDialogs().size(), 1u);
    EXPECT_EQ(m_windows.GetChildDialogs()[0]->GetScriptName(), "AS\\f.as");
}

// The close request is made while the set is disabled and survives the pass that does nothing.
// Once enabled, the window gets one more full pass, in which s takes the click, and is closed
// after it.
TEST_F(UIWindows, DisabledWithNoChildTheSetNeitherRunsNorDrawsAndItsClosesWait) {
    CUIWindow* set = Open(0, "AS\\set.as", Named(kChild, "set"));
    ASSERT_NE(set, nullptr);
    Probe(set, "s", 0, true);
    m_windows.SetEnabled(false);
    set->RequestClose();
    std::int32_t click = 1;
    EXPECT_FALSE(Pass(0, 0, 1, &click));
    EXPECT_EQ(click, 1);
    m_windows.Render();
    // Both lists must stay empty: no script ran, and the probe was neither updated nor drawn.
    EXPECT_TRUE(Printed().empty());
    EXPECT_TRUE(ProbeTrace().empty());
    EXPECT_NE(m_windows.FindWindow(0), nullptr);
    m_windows.SetEnabled(true);
    EXPECT_TRUE(Pass(0, 0, 1));
    EXPECT_EQ(m_windows.FindWindow(0), nullptr);
}

// SetOffset acts on the active control: moved by SetActiveControl in Initialize() and in
// Update(), but not by a control's own handler during the walk.
TEST_F(UIWindows, SetActiveControlMovesTheCursorOutsideTheWalkOnly) {
    CUIWindow* window =
        Open(0, "AS\\w.as",
             "void Initialize() {\n"
             "  AddUIButton(1, 0, 0, 0, 0, 0, 10, 10, -1, GetFunctionID('void One()'), -1, -1);\n"
             "  AddUIButton(2, 0, 0, 1, 0, 0, 10, 10, -1, -1, -1, -1);\n"
             "  SetActiveControl(1); SetOffset(5, 0, 0);\n"
             "}\n"
             "void Update() { SetActiveControl(2); SetOffset(7, 0, 0); }\n"
             "void One() { SetActiveControl(2); SetOffset(9, 0, 0); }\n");
    ASSERT_NE(window, nullptr) << Log();
    // Reads the x offset of a control that must exist; FindControl's result is not checked.
    auto offset = [&](std::uint32_t id) {
        return window->FindControl(id)->GetRenderInfo()->offset.x;
    };
    EXPECT_EQ(offset(1), 5.0f);
    EXPECT_EQ(offset(2), 0.0f);
    // Update() moves the cursor to control 2 and sets 7 there. Then the walk runs One(), whose
    // SetActiveControl(2) has no effect, so 9 goes to control 1. Had the cursor moved, control 2
    // would hold 9 and control 1 would still hold 5.
    Pass(500, 500);
    EXPECT_EQ(offset(2), 7.0f);
    EXPECT_EQ(offset(1), 9.0f) << "the handler's own control";
    EXPECT_EQ(window->GetActiveControl(), nullptr) << "the cursor ends at the end";
    // Id 3 was never added; asking about it answers false.
    EXPECT_FALSE(window->IsEnableControl(3));
}

// A handler that adds controls during the walk: the one ahead of the walk is updated in this
// pass, the one behind it from the next; every control once a pass.
TEST_F(UIWindows, AControlAddedDuringTheWalkIsUpdatedOnce) {
    // Button 1 has z 5. Make() adds button 2 at z 9, which the walk has yet to reach, and button 3
    // at z 1, which it has passed. Pass 1 thus prints one and two; from pass 2 on the order is by
    // z: three, one, two. Make() adds the buttons once, as it stays in its loop afterwards.
    ASSERT_NE(Open(0, "AS\\w.as",
                   "void Initialize() {\n"
                   "  AddUIButton(1, 0, 0, 5, 0, 0, 1, 1, -1, GetFunctionID('void Make()'), -1, "
                   "-1);\n"
                   "}\n"
                   "void Make() {\n"
                   "  AddUIButton(2, 0, 0, 9, 0, 0, 1, 1, -1, GetFunctionID('void Two()'), -1, "
                   "-1);\n"
                   "  AddUIButton(3, 0, 0, 1, 0, 0, 1, 1, -1, GetFunctionID('void Three()'), -1, "
                   "-1);\n"
                   "  while (true) { Print('one'); Suspend(); }\n"
                   "}\n"
                   "void Two() { while (true) { Print('two'); Suspend(); } }\n"
                   "void Three() { while (true) { Print('three'); Suspend(); } }\n"),
              nullptr)
        << Log();
    EXPECT_EQ(PassPrints(500, 500), (Lines{"one", "two"}));
    EXPECT_EQ(PassPrints(500, 500), (Lines{"three", "one", "two"}));
    EXPECT_EQ(PassPrints(500, 500), (Lines{"three", "one", "two"}));
}

TEST_F(UIWindows, TwoWindowsOfOneFileKeepTheirOwnGlobals) {
    WriteContent("AS\\w.as", kCounting);
    ASSERT_TRUE(m_windows.OpenDialog(1, "AS\\w.as", 0, 0, 0, 1));
    ASSERT_TRUE(m_windows.OpenDialog(2, "AS\\w.as", 0, 0, 0, 1));
    // With a shared n the second window would print "update 2" here.
    EXPECT_EQ(PassPrints(), (Lines{"update 1", "update 1"}));
    EXPECT_EQ(PassPrints(), (Lines{"update 2", "update 2"}));
    m_windows.CloseDialog(1);
    // Window 2 goes on from its own count; closing window 1 does not disturb the script both were
    // built from.
    EXPECT_EQ(PassPrints(), Lines{"update 3"});
    EXPECT_EQ(Log().find("ERR"), std::string::npos) << Log();
}

// Three ways to have nothing to do: an Update() that has returned, a script without functions, and
// a handler that has returned. None may write to the log on later passes, which would grow by a
// line a frame.
TEST_F(UIWindows, IdleWindowsLeaveTheLogAlone) {
    ASSERT_NE(Open(0, "AS\\returned.as", "void Update() { Print('once'); }\n"), nullptr);
    ASSERT_NE(Open(1, "AS\\bare.as", "int x;\n"), nullptr);
    ASSERT_NE(Open(2, "AS\\handlers.as",
                   "void Initialize() { AddUIButton(1, 0, 0, 0, 0, 0, 1, 1, -1, "
                   "GetFunctionID('void Done()'), -1, -1); }\n"
                   "void Done() {}\n"),
              nullptr);
    // One pass first, so that Update() and the handler have run to their end before the log is
    // taken for comparison.
    Pass(500, 500);
    const std::string before = Log();
    for (int i = 0; i < 100; ++i) {
        Pass(500, 500);
    }
    EXPECT_EQ(Log(), before);
    // A returned Update() is not started again: one line after 101 passes.
    EXPECT_EQ(Printed(), Lines{"once"});
}

// Windows opening themselves in Initialize() stop at a depth instead of exhausting the stack.
TEST_F(UIWindows, WindowsOpeningEndlesslyInsideOneAnotherStop) {
    // Each Initialize() opens the same file again before it returns, so the windows nest. The
    // first belongs to the set and the rest are children, hence one child fewer than windows
    // opened. With the limit of 16 that makes 16 printed lines and 15 children; the next open is
    // refused and logged.
    ASSERT_NE(Open(0, "AS\\self.as",
                   "void Initialize() { Print('open'); OpenChildDialog('AS\\\\self.as'); }\n"),
              nullptr);
    EXPECT_EQ(Printed().size(), std::size_t(CUIWindowManager::kMaxOpeningDepth));
    EXPECT_EQ(m_windows.GetChildDialogs().size(),
              std::size_t(CUIWindowManager::kMaxOpeningDepth - 1));
    EXPECT_NE(Log().find("The UI window [AS\\self.as] is not opened: 16 windows are opening "
                         "inside one another\n"),
              std::string::npos)
        << Log();
}

TEST_F(UIWindows, TheLayerGivesTheRenderTableAndOneOutsideIntDrawsNowhere) {
    // The table is 2 * layer + 1. Layer 1073741823 gives exactly INT32_MAX, and one more no longer
    // fits, so the answer is -1, as for INT32_MIN. Layer -1 gives -1 by the formula itself, and
    // -1073741824 gives -2147483647, which still fits.
    const struct {
        std::int32_t layer;
        std::int32_t table;
    } cases[] = {{0, 1}, {1, 3}, {-1, -1}, {1073741823, INT32_MAX}, {1073741824, -1},
                 {INT32_MIN, -1}, {-1073741824, -2147483647}};
    CUIWindow window;
    for (const auto& c : cases) {
        window.SetLayer(c.layer);
        EXPECT_EQ(window.GetRenderTable(), c.table) << c.layer;
        // The layer is kept as it was set, even when it has no table.
        EXPECT_EQ(window.GetLayer(), c.layer);
    }
}

// Reset clears the set and the children and leaves the manager enabled. No pass has run, so a
// printed line could only have come from a CleanUp().
TEST_F(UIWindows, ResetDropsEveryWindowAndChildWithoutCleanUp) {
    ASSERT_NE(Open(0, "AS\\w.as", Named(kChild, "W")), nullptr);
    WriteContent("AS\\c.as", Named(kChild, "C"));
    ASSERT_TRUE(m_windows.OpenChildDialog(0, "AS\\c.as", 0, 0, 0, 1));
    m_windows.Reset();
    EXPECT_TRUE(m_windows.GetWindows().empty());
    EXPECT_TRUE(m_windows.GetChildDialogs().empty());
    EXPECT_TRUE(m_windows.IsEnabled());
    EXPECT_TRUE(Printed().empty());
}

} // namespace
