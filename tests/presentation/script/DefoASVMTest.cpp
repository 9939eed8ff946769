/*
 * Runs small AngelScript programs and checks how they stop, resume, fail and end. Text is built
 * into a module, a function is found by its declaration, and a context is prepared with it before
 * anything executes. The first group then advances the script with one Tick per frame, while the
 * second calls the context functions directly. What a script did is read back from the lines
 * Printed holds and from the text Log returns, so a test that reuses them must clear them or
 * compare against an earlier copy.
 */
#include "presentation/script/DefoASVM.h"
#include "tests/presentation/script/ScriptTestSupport.h"

#include "presentation/script/ScriptLoader.h"

#include <algorithm>

namespace {

using qztest::Printed;
using qztest::ScriptTest;

// Adds only a public default constructor, so a test can hold a machine as a local variable.
class TestVM : public CDefoASVM {
public:
    TestVM() = default;
};

class DefoASVM : public ScriptTest {
protected:
    // A machine running `declaration` of the module, ready for its first tick.
    void Start(TestVM& vm, asIScriptModule* module, const char* declaration = "void main()") {
        // A failed ASSERT leaves only Start, not the test that called it. The log is shown because
        // a null module means the script did not build.
        ASSERT_NE(module, nullptr) << Log();
        // The context must be set before it can be prepared, and Reset puts the machine in its
        // running state with no wait left.
        vm.SetContext(m_engine->CreateContext());
        vm.Reset();
        ASSERT_EQ(PrepareScriptContext(vm.GetContext(), module->GetFunctionByDecl(declaration)),
                  asSUCCESS);
    }
    // Matches whole lines only, at any position in the output.
    bool PrintedLine(const std::string& line) const {
        return std::find(Printed().begin(), Printed().end(), line) != Printed().end();
    }
};

// Issued in frame 10, each call lets the script go on in the frame given.
TEST_F(DefoASVM, WaitsResumeOnTheNthFrame) {
    struct Case {
        const char* call;
        int resumeFrame;
    };
    // Wait(0), Wait(1) and Suspend() all mean the next frame. Wait(3) issued in frame 10 prints
    // nothing in frames 11 and 12 and goes on in 13.
    for (const Case& c : {Case{"Wait(0)", 11}, Case{"Wait(1)", 11}, Case{"Wait(3)", 13},
                          Case{"Suspend()", 11}, Case{"Wait(2)", 12}}) {
        // Lines left by the previous case would make PrintedLine succeed too early.
        Printed().clear();
        asIScriptModule* module =
            BuildText("AS\\Dir.as", std::string("void main() { Print('start'); ") + c.call +
                                        "; Print('resumed'); Wait(0); Print('end'); }\n");
        TestVM vm;
        Start(vm, module);
        int resumed = -1;
        // Stops after the tick that printed 'resumed'. If none does by frame 19, resumed stays -1
        // and the comparison below fails.
        for (int frame = 10; frame < 20 && resumed < 0; ++frame) {
            int running = vm.Tick();
            if (frame == 10) {
                EXPECT_TRUE(PrintedLine("start")) << c.call;
            }
            if (PrintedLine("resumed")) {
                resumed = frame;
            }
            // Holds in the resuming tick too, because the script then stops at its own Wait(0)
            // before 'end'.
            EXPECT_NE(running, 0) << c.call << " frame " << frame;
        }
        EXPECT_EQ(resumed, c.resumeFrame) << c.call;
        EXPECT_EQ(vm.Tick(), 0) << c.call;
        EXPECT_TRUE(PrintedLine("end")) << c.call;
        EXPECT_FALSE(vm.IsRunning()) << c.call;
        // The script has finished and vm is not ticked again, so nothing runs this module's code
        // afterwards.
        module->Discard();
    }
    EXPECT_EQ(Log(), "");
}

TEST_F(DefoASVM, AReturnEndsTheScriptAndLaterTicksRunNothing) {
    TestVM vm;
    Start(vm, BuildText("AS\\Ret.as", "void main() { Print('once'); }\n"));
    EXPECT_EQ(vm.Tick(), 0);
    EXPECT_FALSE(vm.IsRunning());
    // The single printed line shows that none of these ticks starts main again.
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(vm.Tick(), 0);
    }
    EXPECT_EQ(Printed(), std::vector<std::string>{"once"});
    EXPECT_EQ(Log(), "");
}

TEST_F(DefoASVM, AnExceptionEndsTheScriptWithALogLine) {
    TestVM vm;
    Start(vm, BuildText("AS\\Exc.as", "void main() {\n  array<int> a;\n  a[1] = 0;\n}\n"));
    EXPECT_EQ(vm.Tick(), 0);
    EXPECT_FALSE(vm.IsRunning());
    // The position is that of a[1] in the script: third line, third column, after two spaces. The
    // array is empty, so index 1 is out of bounds.
    EXPECT_EQ(Log(), "AS\\Exc.as(3,3) : ERR  : Script exception 'Index out of bounds' in 'void "
                     "main()'\n");
}

TEST_F(DefoASVM, AContextThatCannotRunEndsTheScriptSilently) {
    // Has a context that was never given a function, while the second machine below has no context
    // at all. Both end on their first tick with nothing logged.
    TestVM unprepared;
    unprepared.SetContext(m_engine->CreateContext());
    unprepared.Reset();
    EXPECT_EQ(unprepared.Tick(), 0);
    EXPECT_FALSE(unprepared.IsRunning());

    TestVM none;
    none.Reset();
    EXPECT_EQ(none.Tick(), 0);
    EXPECT_EQ(Log(), "");
}

// Down has no end condition, so only the engine's stack limit stops it. The argument is evaluated
// before Print is called, which is why nothing is printed.
TEST_F(DefoASVM, RunawayRecursionEndsTheScript) {
    TestVM vm;
    Start(vm, BuildText("AS\\Deep.as", "int Down(int n) { return Down(n + 1) + 1; }\n"
                                       "void main() { Print('' + Down(0)); }\n"));
    EXPECT_EQ(vm.Tick(), 0);
    EXPECT_FALSE(vm.IsRunning());
    EXPECT_TRUE(Printed().empty());
    EXPECT_NE(Log().find("ERR  : Script exception 'Stack overflow'"), std::string::npos) << Log();
}

TEST_F(DefoASVM, SetContextMakesTheMachineItsOwner) {
    TestVM vm;
    asIScriptContext* context = m_engine->CreateContext();
    vm.SetContext(context);
    // The owner is stored in the context's user data under the machine's own key. The window's key
    // stays empty, so code looking at a context can tell the two owners apart.
    EXPECT_EQ(context->GetUserData(kDefoASVMUserData), &vm);
    EXPECT_EQ(context->GetUserData(kUIWindowUserData), nullptr);
    // A pending wait must not survive Reset, or a newly started script would begin late.
    vm.SetWait(7);
    EXPECT_EQ(vm.GetWait(), 7u);
    vm.Reset();
    EXPECT_EQ(vm.GetWait(), 0u);
    EXPECT_TRUE(vm.IsRunning());
}

// Supplies one context and three functions: main finishes in one run, stop suspends between two
// prints, and take has a parameter, so it cannot serve as an entry.
class ScriptContext : public ScriptTest {
protected:
    void SetUp() override {
        m_module = BuildText("AS\\Ctx.as", "void main() { Print('ran'); }\n"
                                           "void stop() { Print('a'); Suspend(); Print('b'); }\n"
                                           "void take(int) {}\n");
        ASSERT_NE(m_module, nullptr) << Log();
        m_context = m_engine->CreateContext();
    }
    void TearDown() override { m_context->Release(); }

    asIScriptFunction* Function(const char* declaration) const {
        return m_module->GetFunctionByDecl(declaration);
    }

    // Belongs to the engine, unlike m_context, whose reference TearDown gives back.
    asIScriptModule* m_module = nullptr;
    asIScriptContext* m_context = nullptr;
};

// A finished context is not run again, and the library is never asked (it would log).
TEST_F(ScriptContext, AFinishedContextResumedAHundredTimesLeavesTheLogAlone) {
    ASSERT_EQ(PrepareScriptContext(m_context, Function("void main()")), asSUCCESS);
    EXPECT_EQ(ResumeScriptContext(m_context), asEXECUTION_FINISHED);
    // Taken after the successful run, so the comparison covers just the repeated resumes and the
    // null context.
    const std::string before = Log();
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(ResumeScriptContext(m_context), asCONTEXT_NOT_PREPARED);
    }
    EXPECT_EQ(ResumeScriptContext(nullptr), asCONTEXT_NOT_PREPARED);
    EXPECT_EQ(Log(), before);
    EXPECT_EQ(Printed().size(), 1u);
}

// An abort that arrives after the end must not stay pending, or the second run would stop before
// printing its 'ran'.
TEST_F(ScriptContext, AbortOfAFinishedContextDoesNotStopItsNextRun) {
    ASSERT_EQ(PrepareScriptContext(m_context, Function("void main()")), asSUCCESS);
    ASSERT_EQ(ResumeScriptContext(m_context), asEXECUTION_FINISHED);
    AbortScriptContext(m_context);
    ASSERT_EQ(PrepareScriptContext(m_context, Function("void main()")), asSUCCESS);
    EXPECT_EQ(ResumeScriptContext(m_context), asEXECUTION_FINISHED);
    EXPECT_EQ(Printed(), (std::vector<std::string>{"ran", "ran"}));
}

TEST_F(ScriptContext, AbortStopsASuspendedContext) {
    ASSERT_EQ(PrepareScriptContext(m_context, Function("void stop()")), asSUCCESS);
    ASSERT_EQ(ResumeScriptContext(m_context), asEXECUTION_SUSPENDED);
    AbortScriptContext(m_context);
    // The state changes at the abort itself, without another resume. The later resume is refused,
    // so 'b' is not printed.
    EXPECT_EQ(m_context->GetState(), asEXECUTION_ABORTED);
    EXPECT_EQ(ResumeScriptContext(m_context), asCONTEXT_NOT_PREPARED);
    EXPECT_EQ(Printed(), std::vector<std::string>{"a"});
}

TEST_F(ScriptContext, PrepareRefusesNoFunctionAndABusyContext) {
    EXPECT_EQ(PrepareScriptContext(m_context, nullptr), asNO_FUNCTION);
    EXPECT_EQ(PrepareScriptContext(nullptr, Function("void main()")), asNO_FUNCTION);
    ASSERT_EQ(PrepareScriptContext(m_context, Function("void stop()")), asSUCCESS);
    ASSERT_EQ(ResumeScriptContext(m_context), asEXECUTION_SUSPENDED);
    // Refusing a suspended context protects its position: the next resume still prints 'b' from
    // stop, not 'ran' from main.
    EXPECT_EQ(PrepareScriptContext(m_context, Function("void main()")), asCONTEXT_ACTIVE);
    // Still where it stopped.
    EXPECT_EQ(ResumeScriptContext(m_context), asEXECUTION_FINISHED);
    EXPECT_EQ(Printed(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(Log(), "");
}

TEST_F(ScriptContext, OnlyParameterlessScriptFunctionsOfTheModuleCountAsEntries) {
    const int main = GetScriptFunctionId(m_module, "void main()");
    EXPECT_EQ(GetScriptEntryById(m_module, main), Function("void main()"));
    EXPECT_EQ(GetScriptFunctionId(m_module, "void missing()"), asNO_FUNCTION);
    EXPECT_EQ(GetScriptFunctionId(nullptr, "void main()"), asNO_FUNCTION);

    asIScriptModule* other = BuildText("AS\\Other.as", "void main() {}\n");
    ASSERT_NE(other, nullptr);
    // A native has a valid id in the engine but belongs to no script module, so it must not be
    // accepted as an entry.
    const int nativeId = m_engine->GetGlobalFunctionByDecl("void Print(const string &in)")->GetId();
    // The lookup's own failure code is among these ids, so an unchecked result of
    // GetScriptFunctionId ends in a null entry.
    for (int id : {nativeId, GetScriptFunctionId(m_module, "void take(int)"),
                   GetScriptFunctionId(other, "void main()"), int{asNO_FUNCTION}, 0, 1 << 30}) {
        EXPECT_EQ(GetScriptEntryById(m_module, id), nullptr) << id;
    }
    EXPECT_EQ(GetScriptEntryById(nullptr, main), nullptr);
}

// Each owner builds its own module from one file: the globals are its own, and another
// owner's rebuild leaves a suspended script running.
TEST_F(ScriptContext, OwnersOfOneFileKeepTheirGlobals) {
    const std::string text = "int g = 0;\n"
                             "void main() { g++; Print('' + g); Suspend(); g++; Print('' + g); }\n";
    asIScriptModule* first = BuildText("AS\\Shared.as", text);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(PrepareScriptContext(m_context, first->GetFunctionByDecl("void main()")), asSUCCESS);
    ASSERT_EQ(ResumeScriptContext(m_context), asEXECUTION_SUSPENDED);

    // Built while the first owner is suspended halfway through main, which is the moment a shared
    // module would be disturbed.
    asIScriptModule* second = Build("AS\\Shared.as");
    ASSERT_NE(second, nullptr);
    asIScriptContext* other = m_engine->CreateContext();
    ASSERT_EQ(PrepareScriptContext(other, second->GetFunctionByDecl("void main()")), asSUCCESS);
    EXPECT_EQ(ResumeScriptContext(other), asEXECUTION_SUSPENDED);
    EXPECT_EQ(ResumeScriptContext(m_context), asEXECUTION_FINISHED);
    EXPECT_EQ(ResumeScriptContext(other), asEXECUTION_FINISHED);
    other->Release();
    // Each module counts its own g from 0 to 1 and then 2. One shared g would have printed 1, 2,
    // 3, 4.
    EXPECT_EQ(Printed(), (std::vector<std::string>{"1", "1", "2", "2"}));
    EXPECT_EQ(Log(), "");
}

// While a native runs, the active context is the one whose script called it, so this releases its
// own caller.
void ReleaseRunningContext() {
    ReleaseScriptContext(asGetActiveContext());
}

// Released from inside its own run, a context stops at the end of the native and stays
// allocated for its runner, which then releases it.
TEST_F(ScriptContext, ReleaseOfAnExecutingContextAbortsItInstead) {
    // Must precede the build, since the script names ReleaseMe. Registration returns a negative
    // code on failure.
    ASSERT_GE(m_engine->RegisterGlobalFunction("void ReleaseMe()",
                                               asFUNCTION(ReleaseRunningContext), asCALL_CDECL),
              0);
    asIScriptModule* module =
        BuildText("AS\\Rel.as", "void main() { Print('a'); ReleaseMe(); Print('b'); }\n");
    ASSERT_NE(module, nullptr) << Log();
    ASSERT_EQ(PrepareScriptContext(m_context, module->GetFunctionByDecl("void main()")), asSUCCESS);
    // The run ends when ReleaseMe returns, before Print('b'). m_context is still valid here and
    // TearDown releases it.
    EXPECT_EQ(ResumeScriptContext(m_context), asEXECUTION_ABORTED);
    EXPECT_EQ(Printed(), std::vector<std::string>{"a"});
}

} // namespace
