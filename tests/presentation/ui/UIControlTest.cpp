// The control base: the hit test, the script values, the value-check functors and the handler
// context.

#include "presentation/script/ScriptLoader.h"
#include "presentation/ui/CheckValueFunctor.h"
#include "presentation/ui/UIContext.h"
#include "presentation/ui/UIControl.h"
#include "tests/presentation/script/ScriptTestSupport.h"
#include "tests/presentation/ui/UITestSupport.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

using qztest::Printed;

// Stubs out the per-frame work, so what the tests below see comes from the base class alone.
class Plain : public BaseUIControl {
public:
    bool Update(float, float, std::int32_t) override { return false; }
    void Render(const D3DXVECTOR3&, const ResourceList&) override {}
};

// A control at (100, 50) whose hit rectangle is (10, 20) to (40, 30) from there.
TEST(UIControl, HitTestTakesTheEdgesAndNothingBeyond) {
    Plain control;
    control.SetPosition(100, 50, 0);
    // The arguments are left, top, width and height, counted from the position: x runs from 100 +
    // 10 = 110 to 110 + 30 = 140, y from 50 + 20 = 70 to 70 + 10 = 80.
    control.SetHitRect(10, 20, 30, 10);
    // Both ends of both ranges belong to the rectangle. std::nextafter gives the neighbouring
    // float, so a hit test with a tolerance or with rounding to whole pixels would fail the "just"
    // cases. NAN compares false with everything, so the test has to be written so that a failed
    // comparison means no hit.
    const struct {
        float x, y;
        bool hit;
        const char* where;
    } cases[] = {
        {125, 75, true, "inside"},
        {110, 75, true, "on the left edge"},
        {140, 75, true, "on the right edge"},
        {125, 70, true, "on the top edge"},
        {125, 80, true, "on the bottom edge"},
        {110, 70, true, "on the top left corner"},
        {140, 80, true, "on the bottom right corner"},
        {std::nextafter(110.0f, 0.0f), 75, false, "just left"},
        {std::nextafter(140.0f, 200.0f), 75, false, "just right"},
        {125, std::nextafter(70.0f, 0.0f), false, "just above"},
        {125, std::nextafter(80.0f, 200.0f), false, "just below"},
        {FLT_MAX, FLT_MIN, false, "the far pointer of a window under a dialog"},
        {NAN, 75, false, "not a number"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(control.HitTest(c.x, c.y), c.hit) << c.where;
    }
}

TEST(UIControl, EightValuesOfEachKindAndNothingBeyond) {
    Plain control;
    // Both kinds are written for the whole range before anything is read back. The integers run
    // from -3 to 67 and the floats from 0.5 to 7.5, so slots that overlap, or integers and floats
    // sharing storage, would show as a wrong value.
    for (std::uint32_t i = 0; i < 8; ++i) {
        control.SetValueInt(i, int(i) * 10 - 3);
        control.SetValueFloat(i, float(i) + 0.5f);
    }
    for (std::uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(control.GetValueInt(i), int(i) * 10 - 3);
        EXPECT_EQ(control.GetValueFloat(i), float(i) + 0.5f);
    }
    // 8 is the first index past the end and 0xFFFFFFFF is what a script's -1 becomes as unsigned.
    // Writes there are dropped without an error and reads give zero.
    for (std::uint32_t outside : {8u, 0xFFFFFFFFu}) {
        control.SetValueInt(outside, 99);
        control.SetValueFloat(outside, 99.0f);
        EXPECT_EQ(control.GetValueInt(outside), 0) << outside;
        EXPECT_EQ(control.GetValueFloat(outside), 0.0f) << outside;
    }
    // Slot 7 still holds 7 * 10 - 3 = 67, so the writes outside were not clamped onto the last
    // slot.
    EXPECT_EQ(control.GetValueInt(7), 67);
}

TEST(UIControl, ActiveMeansVisibleAndEnabledAndTheWindowEnables) {
    Plain control;
    EXPECT_TRUE(control.IsVisible());
    EXPECT_FALSE(control.IsActive()) << "not enabled before a window adds it";
    // A new control is visible but not enabled. Both flags are needed, so enabling it is enough
    // here, and hiding it afterwards makes it inactive although it stays enabled.
    control.SetEnable(true);
    EXPECT_TRUE(control.IsActive());
    control.SetVisible(false);
    EXPECT_FALSE(control.IsActive());
    Plain other;
    // Only z differs between the two, and the larger one is farther away: 6 is behind 5.
    other.SetPosition(0, 0, 5);
    control.SetPosition(0, 0, 6);
    EXPECT_TRUE(control.IsBehind(other));
    EXPECT_FALSE(other.IsBehind(control));
}

TEST(UIControl, TheRadioFunctorWantsEqualityTheNumberFunctorABar) {
    RadioCheckValueFunctor radio;
    NumberCheckValueFunctor number;
    // The radio functor takes child == current, the number functor child <= current: child 1 under
    // current 2 passes the second and fails the first. The INT32_MIN and INT32_MAX pair needs a
    // direct comparison, as the difference of the two does not fit in 32 bits.
    const struct {
        int child, current;
        bool radio, number;
    } cases[] = {{2, 2, true, true}, {1, 2, false, true}, {3, 2, false, false},
                 {-1, 0, false, true}, {INT32_MIN, INT32_MAX, false, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(radio.Check(c.child, c.current), c.radio) << c.child << " " << c.current;
        EXPECT_EQ(number.Check(c.child, c.current), c.number) << c.child << " " << c.current;
    }
}

// The handler context over functions of one module, on the UI engine.
class UIContextTest : public qztest::UITest {
protected:
    void SetUp() override {
        // Suspend cuts the functions into steps, one for each tick, and the printed text tells
        // which step ran. C takes a parameter and serves as a function that cannot be a handler.
        WriteContent("AS\\h.as",
                     "void A() { Print('A1'); Suspend(); Print('A2'); Suspend(); Print('A3'); }\n"
                     "void B() { Print('B1'); Suspend(); Print('B2'); }\n"
                     "void C(int n) { Print('C'); }\n");
        m_module = BuildScriptModule(m_windows.GetEngine(), "AS\\h.as");
        // Stops here with the script log if the build failed; the lines below and Id need a
        // module.
        ASSERT_NE(m_module, nullptr) << Log();
        m_context.SetContext(m_windows.CreateContext(), m_module);
        m_context.SetRenderInfo(&m_info);
    }
    void TearDown() override {
        // The handler context gives up its script context and module before the module is
        // discarded, so it is not left pointing at a discarded module. The null check covers a
        // SetUp that stopped early.
        m_context.SetContext(nullptr, nullptr);
        if (m_module != nullptr) {
            m_module->Discard();
        }
    }
    // The declaration must name a function of the module: AngelScript returns null for an unknown
    // one, and the result is used unchecked.
    int Id(const char* declaration) { return m_module->GetFunctionByDecl(declaration)->GetId(); }
    // What the next tick prints.
    std::vector<std::string> Tick() {
        // The print list is shared by the whole test, so it is emptied first; the copy returned
        // holds just what this tick printed.
        Printed().clear();
        m_context.Tick();
        return Printed();
    }

    asIScriptModule* m_module = nullptr;
    CUIRenderInfo m_info;
    CUIContext m_context;
};

using Lines = std::vector<std::string>;

TEST_F(UIContextTest, NoHandlerShowsNothingAndRunsNothing) {
    // A pattern is shown first, so the -1 checked below is the work of SetHandler and not the
    // starting value.
    m_info.SetPatNo(4);
    m_context.SetHandler(-1);
    EXPECT_EQ(m_context.GetMode(), CUIContext::kIdle);
    EXPECT_EQ(m_info.pattern, -1);
    EXPECT_EQ(m_context.Tick(), 0);
}

TEST_F(UIContextTest, ADirectPatternResetsTheLookBeforeShowingItsPattern) {
    // DirectPatNo(0x7FFFFFFF) is -1, no handler.
    for (std::uint32_t n : {5u, 0u, 0x7FFFFFFEu}) {
        // Fills the look with values that differ from the defaults, so that each reset checked
        // below can be seen.
        m_info.SetOffset(3, 4, 5);
        m_info.SetScale(2, 2, 2);
        m_info.SetRotation(1, 1, 1);
        m_info.SetColor(0.5f, 0.5f, 0.5f, 0.5f);
        m_info.resourceIndex = 3;
        m_info.visible = 0;
        // The top bit marks a direct pattern and the low 31 bits are its number: 5 becomes
        // 0x80000005 and shows pattern 5. 0x7FFFFFFE becomes -2 and is the largest number usable,
        // as the next one would be -1.
        m_context.SetHandler(static_cast<std::int32_t>(n | 0x80000000u));
        EXPECT_EQ(m_context.GetMode(), CUIContext::kPattern) << n;
        EXPECT_EQ(m_info.pattern, static_cast<std::int32_t>(n)) << n;
        EXPECT_EQ(m_info.offset, D3DXVECTOR3(0, 0, 0)) << n;
        EXPECT_EQ(m_info.scale, D3DXVECTOR3(1, 1, 1)) << n;
        D3DXMATRIX identity;
        D3DXMatrixIdentity(&identity);
        EXPECT_TRUE(m_info.rotation == identity) << n;
        EXPECT_EQ(m_info.colour.y, 1.0f) << n;
        EXPECT_EQ(m_info.resourceIndex, 0) << n;
        EXPECT_EQ(m_info.visible, 0) << "the visible flag is the script's own";
        EXPECT_TRUE(Tick().empty()) << n;
    }
}

TEST_F(UIContextTest, AFunctionStartsAtTheNextTickAndAnotherAbortsIt) {
    m_context.SetHandler(Id("void A()"));
    EXPECT_EQ(m_context.GetMode(), CUIContext::kRunning);
    EXPECT_TRUE(Printed().empty()) << "nothing runs at SetHandler";
    EXPECT_EQ(Tick(), Lines{"A1"});
    EXPECT_EQ(Tick(), Lines{"A2"});
    // A is suspended before its third step at this point. B takes its place, and A3 is not printed
    // by the ticks that follow.
    m_context.SetHandler(Id("void B()"));
    EXPECT_EQ(Tick(), Lines{"B1"});
    EXPECT_EQ(Tick(), Lines{"B2"});
    EXPECT_TRUE(Tick().empty()) << "a function that returned does not run again";
    EXPECT_TRUE(Tick().empty());
    EXPECT_EQ(Log().find("ERR"), std::string::npos) << Log();
}

TEST_F(UIContextTest, NoHandlerLeavesARunningFunctionSuspendedForGood) {
    m_context.SetHandler(Id("void A()"));
    EXPECT_EQ(Tick(), Lines{"A1"});
    // Taking the handler away idles the ticks but does not abort the script context, which keeps
    // its suspended state until the next function replaces it.
    m_context.SetHandler(-1);
    EXPECT_TRUE(Tick().empty());
    EXPECT_EQ(m_context.GetContext()->GetState(), asEXECUTION_SUSPENDED);
    m_context.SetHandler(Id("void B()"));
    EXPECT_EQ(Tick(), Lines{"B1"});
}

// An id that names no parameterless function of the module: what was prepared before does
// not run in its place, and the render info stays.
TEST_F(UIContextTest, AnIdOfNoFunctionRunsNothing) {
    const int print = m_windows.GetEngine()->GetGlobalFunctionByDecl("void Print(const string &in)")
                          ->GetId();
    // Three ways to miss: a number that names no function, a function of the module that takes a
    // parameter, and a function the engine registers outside the module.
    for (int id : {123456, Id("void C(int)"), print}) {
        // A is set but not ticked, so it is ready to start when the bad id arrives. If that id
        // left the earlier function in place, the tick below would print A1.
        m_context.SetHandler(Id("void A()"));
        m_info.SetPatNo(2);
        m_context.SetHandler(id);
        // The mode says running although there is nothing to run, which is why the pattern stays 2
        // here, where -1 as handler would have set it to -1.
        EXPECT_EQ(m_context.GetMode(), CUIContext::kRunning) << id;
        EXPECT_TRUE(Tick().empty()) << id;
        EXPECT_EQ(m_info.pattern, 2) << id;
        // A suspended one is aborted too.
        m_context.SetHandler(Id("void A()"));
        EXPECT_EQ(Tick(), Lines{"A1"}) << id;
        m_context.SetHandler(id);
        EXPECT_TRUE(Tick().empty()) << id;
    }
    EXPECT_EQ(Log().find("ERR"), std::string::npos) << Log();
}

TEST_F(UIContextTest, TheWaitDelaysTheResume) {
    m_context.SetHandler(Id("void A()"));
    EXPECT_EQ(Tick(), Lines{"A1"});
    // A tick counts down first and resumes once the count reaches 0. From 3 the ticks leave 2, 1
    // and 0, and the third goes on to print A2, so a wait of n skips n - 1 ticks.
    m_info.wait = 3;
    EXPECT_TRUE(Tick().empty());
    EXPECT_EQ(m_info.wait, 2);
    EXPECT_TRUE(Tick().empty());
    EXPECT_EQ(Tick(), Lines{"A2"}) << "the third tick after the wait was set";
    EXPECT_EQ(m_info.wait, 0);
}

} // namespace
