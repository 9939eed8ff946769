/*
 * Checks the native functions that scripts call for waiting, random numbers, logging, mouse input,
 * sound effects, settings, flags and parameters. A case builds a small script, runs it in a
 * context and looks at what it returned or changed, or calls the C++ function directly where no
 * script is needed. The managers are singletons shared by the whole process, so the fixture drops
 * them before and after a test. In the sound cases a script call only leaves a request on a
 * channel, and the effect manager's update then plays or drops it.
 */
#include "presentation/script/SystemAPI.h"
#include "tests/presentation/script/ScriptTestSupport.h"

#include "engine/core/QZSingleton.h"
#include "game/app/AppCommonInfo.h"
#include "game/sound/SEManager.h"
#include "game/state/ConfigDataManager.h"
#include "game/state/GameFlagsManager.h"
#include "game/state/GameParameterManager.h"
#include "platform/xaudio2/fake/FakeXAudio2.h"
#include "presentation/script/DefoASVM.h"
#include "presentation/script/ScriptHost.h"
#include "tests/support/FakeClock.h"
#include "tests/support/SoundFixtures.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

using qztest::ScriptTest;

class TestVM : public CDefoASVM {};

class SystemScriptAPI : public ScriptTest {
protected:
    SystemScriptAPI() { ReleaseManagers(); }
    ~SystemScriptAPI() override { ReleaseManagers(); }

    // The effect manager is not in this list: the sound fixture creates it and releases it in its
    // own TearDown.
    static void ReleaseManagers() {
        CQZSingleton<CAppCommonInfo>::Release();
        CQZSingleton<CConfigDataManager>::Release();
        CQZSingleton<CGameFlagsManager>::Release();
        CQZSingleton<CGameParameterManager>::Release();
    }

    CAppCommonInfo& Common() { return *CQZSingleton<CAppCommonInfo>::GetInstance(); }

    // Runs a "float f()" of a one-line script.
    float Float(const std::string& expression) {
        asIScriptModule* module =
            BuildText("AS\\Float.as", "float f() { return " + expression + "; }\n");
        EXPECT_NE(module, nullptr) << Log();
        // An ASSERT macro returns without a value and so cannot stand in a function returning
        // float; the failure is recorded above and 0 ends the helper early.
        if (module == nullptr) {
            return 0.0f;
        }
        asIScriptContext* context = m_engine->CreateContext();
        context->Prepare(module->GetFunctionByDecl("float f()"));
        EXPECT_EQ(context->Execute(), asEXECUTION_FINISHED) << expression;
        // The return value lives in the context, so it is read before the context is released.
        float value = context->GetReturnFloat();
        context->Release();
        module->Discard();
        return value;
    }
    // Reads the result as 32 raw bits, so an int native needs a conversion in the expression, as
    // in uint(GetRandInt(5, 5)).
    std::uint32_t Uint(const std::string& expression) {
        asIScriptModule* module =
            BuildText("AS\\Uint.as", "uint f() { return " + expression + "; }\n");
        EXPECT_NE(module, nullptr) << Log();
        asIScriptContext* context = m_engine->CreateContext();
        context->Prepare(module->GetFunctionByDecl("uint f()"));
        EXPECT_EQ(context->Execute(), asEXECUTION_FINISHED) << expression;
        std::uint32_t value = context->GetReturnDWord();
        context->Release();
        module->Discard();
        return value;
    }
};

TEST_F(SystemScriptAPI, WaitSetsTheCounterOfItsMachine) {
    asIScriptModule* module = BuildText("AS\\W.as", "void main() { Wait(7); Print('on'); }\n");
    ASSERT_NE(module, nullptr);
    TestVM vm;
    // Wait takes no machine as argument and has to find it from the running context, so the
    // context is handed to the machine before the script starts.
    vm.SetContext(m_engine->CreateContext());
    vm.Reset();
    PrepareScriptContext(vm.GetContext(), module->GetFunctionByDecl("void main()"));
    EXPECT_NE(vm.Tick(), 0);
    EXPECT_EQ(vm.GetWait(), 7u);
    EXPECT_EQ(vm.GetContext()->GetState(), asEXECUTION_SUSPENDED);
    // Nothing printed means that the script stopped inside Wait(7), before the Print that follows
    // it.
    EXPECT_TRUE(qztest::Printed().empty());
}

// A context owned by something else, or by nothing, is only suspended.
TEST_F(SystemScriptAPI, WaitOnlySuspendsOtherOwners) {
    asIScriptModule* module = BuildText("AS\\W.as", "void main() { Wait(7); Print('on'); }\n");
    ASSERT_NE(module, nullptr);
    struct ChoiceOwner {
        std::uint32_t untouched = 0xC0FFEEu;
    } choice;
    // The first round marks the context with an owner that is not a script machine, the second
    // leaves it without an owner.
    for (bool owned : {true, false}) {
        asIScriptContext* context = m_engine->CreateContext();
        if (owned) {
            context->SetUserData(&choice, kAlternativeManagerUserData);
        }
        context->Prepare(module->GetFunctionByDecl("void main()"));
        // The first Execute stops at Wait and the second resumes behind it, so each round prints
        // "on" once and two rounds give two entries.
        EXPECT_EQ(context->Execute(), asEXECUTION_SUSPENDED);
        EXPECT_EQ(context->Execute(), asEXECUTION_FINISHED);
        context->Release();
    }
    // Had Wait taken this owner for a machine and stored its 7 there, the marker value could not
    // have survived.
    EXPECT_EQ(choice.untouched, 0xC0FFEEu);
    EXPECT_EQ(qztest::Printed(), (std::vector<std::string>{"on", "on"}));
}

TEST_F(SystemScriptAPI, WaitAndSuspendWithoutAScriptDoNothing) {
    // Called straight from C++, outside a running script, so both natives have to cope with there
    // being no active context.
    SystemAPI::Wait(3);
    SystemAPI::Suspend();
    EXPECT_EQ(asGetActiveContext(), nullptr);
}

TEST_F(SystemScriptAPI, RadiansInSinglePrecision) {
    // Comparing bit patterns leaves no tolerance: a result one step away in the last place already
    // fails.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(Float("GetRadianFromAngle(180)")),
              std::bit_cast<std::uint32_t>(3.1415927f));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(Float("GetRadianFromAngle(90)")),
              std::bit_cast<std::uint32_t>(1.5707964f));
    EXPECT_EQ(SystemAPI::GetRadianFromAngle(0.0f), 0.0f);
}

TEST_F(SystemScriptAPI, EqualBoundsReturnWithoutADraw) {
    Common().GetRand().Seed(12345);
    // The copy has the same state as the seeded generator. If either call with equal bounds took a
    // number, the shared generator would be one step ahead and the two draws at the end would
    // differ.
    CQZRand before = Common().GetRand();
    EXPECT_EQ(Uint("uint(GetRandInt(5, 5))"), 5u);
    EXPECT_EQ(Float("GetRandFloat(1, 1)"), 1.0f);
    EXPECT_EQ(Common().GetRand().Draw(), before.Draw());
}

// Bounds the script gets wrong still give an answer.
TEST_F(SystemScriptAPI, ReversedAndNotANumberBoundsReturn) {
    // The results are random, so the ranges are checked over 50 rounds. The integer may reach both
    // bounds, 1 and 10, while the float must stay below 5.
    for (int i = 0; i < 50; ++i) {
        int n = SystemAPI::GetRandInt(10, 1);
        EXPECT_GE(n, 1);
        EXPECT_LE(n, 10);
        float f = SystemAPI::GetRandFloat(5.0f, 1.0f);
        EXPECT_GE(f, 1.0f);
        EXPECT_LT(f, 5.0f);
    }
    // With a bound that is not a number the first bound comes back: NaN for (NaN, 1) and 2 for (2,
    // NaN).
    EXPECT_TRUE(std::isnan(SystemAPI::GetRandFloat(NAN, 1.0f)));
    EXPECT_EQ(SystemAPI::GetRandFloat(2.0f, NAN), 2.0f);
    // Ten to the power of 100 is beyond the range of a float, so the upper bound arrives as
    // infinity, and again the first bound is the answer.
    EXPECT_EQ(Float("GetRandFloat(3, pow(10.0f, 100.0f))"), 3.0f);
}

TEST_F(SystemScriptAPI, LogWritesTheBytesAsTheyAre) {
    asIScriptModule* module =
        BuildText("AS\\Log.as", "void main() { Log('100%'); Log('a'); Log('b'); Log('%s%n'); }\n");
    ASSERT_EQ(Run(module, "void main()"), asEXECUTION_FINISHED);
    // Percent signs come through unchanged, which fails if the text is ever used as a format
    // string. The four calls also run together, because Log adds no line break.
    EXPECT_EQ(Log(), "100%ab%s%n");
}

TEST_F(SystemScriptAPI, MouseTrigIsThePressEdgeOnly) {
    Common().SetMouseButtons(0x01, 0x01);
    EXPECT_EQ(Uint("GetMouseTrig()"), 1u);
    // The second mask still has its bit set, but with the first mask at 0 the script sees no
    // press.
    Common().SetMouseButtons(0x00, 0x01);
    EXPECT_EQ(Uint("GetMouseTrig()"), 0u);
    Common().SetMouseButtons(0xFF, 0xFF);
    // Of eight set bits only the lower four reach the script.
    EXPECT_EQ(Uint("GetMouseTrig()"), 0x0Fu);
}

// The effect natives on the effect manager's 64 channels, on the scripted voice engine, with
// the player's effect volume at 80 of 100.
class EffectNatives : public SystemScriptAPI {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_sound.Started());
        // Copied into the test's content under the relative name that the scripts use.
        WriteContent("se\\ramp500.wav",
                     qztest::ReadFile(qztest::SoundFixtureDir() + "ramp500.wav"));
        CConfigDataManager* config = CQZSingleton<CConfigDataManager>::GetInstance();
        config->InitConfigValue(CFG_VOLUME_SE, 80);
        // Three entries make the volume indices 0 to 2 usable; the channel test plays with index
        // 2.
        for (int i = 0; i < 3; ++i) {
            config->AddMaxVolume(100.0f);
        }
        m_effects = CQZSingleton<CSEManager>::GetInstance();
        m_effects->Alloc(64);
        // Comes last, so that calls made while setting up do not count in a test.
        qzxaudio2::fake::ClearCalls();
    }
    // Runs before the fixture's members are destroyed, so the manager and its channels go while
    // the fake engine still exists.
    void TearDown() override { CQZSingleton<CSEManager>::Release(); }

    // A failed ASSERT leaves only this helper; the calling test carries on with its next line.
    void RunMain(const std::string& body) {
        asIScriptModule* module = BuildText("AS\\Se.as", "void main() {\n" + body + "\n}\n");
        ASSERT_EQ(Run(module, "void main()"), asEXECUTION_FINISHED) << Log();
    }
    static std::size_t Plays() { return qzxaudio2::fake::CallsOf("Submit").size(); }

    // The scripted engine's waits run on this clock, not on real time.
    qztest::FakeClock m_clock;
    // Members are built in order and destroyed in reverse: the clock must exist before it is
    // installed, and the fake sound goes while the clock is still in place.
    qztest::ScopedClock m_scopedClock{&m_clock};
    qztest::ScopedFakeSound m_sound;
    CSEManager* m_effects = nullptr;
};

TEST_F(EffectNatives, ReachTheChannels) {
    // The path is escaped twice, once for C++ and once for the script: four backslashes here are
    // two in the script and one in the file name.
    RunMain("PlaySE(0, 'se\\\\ramp500.wav', CFG_VOLUME_SE, 0);\n"
            "LoadSEBuffer(2, 'se\\\\ramp500.wav');\n"
            "PlaySEBuffer(2, CFG_VOLUME_SE, 2);");
    EXPECT_EQ(qzxaudio2::fake::CallsOf("CreateSourceVoice").size(), 2u);
    EXPECT_EQ(m_effects->GetChannel(0)->GetFileName(), "se\\ramp500.wav");
    EXPECT_EQ(m_effects->GetChannel(0)->GetPending(), 1);
    EXPECT_EQ(m_effects->GetChannel(2)->GetPending(), 1);
    EXPECT_EQ(m_effects->GetChannel(2)->GetMaxVolumeIndex(), 2u);
    EXPECT_EQ(m_effects->GetChannel(1)->GetFileName(), "");
    // The requests are still pending up to here; the update submits one buffer for channel 0 and
    // one for channel 2.
    m_effects->Update();
    EXPECT_EQ(Plays(), 2u);
    ASSERT_EQ(m_effects->GetChannel(2)->GetVoice()->GetState(), QZXAudio2::SourceVoice::kPlaying);
    RunMain("StopSE(2);");
    // No update lies between StopSE and this check, so the stop has to take effect at once.
    EXPECT_NE(m_effects->GetChannel(2)->GetVoice()->GetState(), QZXAudio2::SourceVoice::kPlaying);
}

// The player turned effects off: the request is dropped at the manager's update.
TEST_F(EffectNatives, AVolumeSettingOfZeroPlaysNothing) {
    CQZSingleton<CConfigDataManager>::GetInstance()->SetConfigValue(CFG_VOLUME_SE, 0);
    RunMain("PlaySE(0, 'se\\\\ramp500.wav', CFG_VOLUME_SE, 0);");
    // The script's request is accepted even at volume 0; it is the update below that discards it.
    EXPECT_EQ(m_effects->GetChannel(0)->GetPending(), 1);
    m_effects->Update();
    EXPECT_EQ(Plays(), 0u);
}

TEST_F(EffectNatives, Channel64IsIgnored) {
    // The channels are 0 to 63, so 64 is the first number past the end. Loading must refuse it as
    // well, hence no voice is created.
    RunMain("PlaySE(64, 'se\\\\ramp500.wav', CFG_VOLUME_SE, 0);\n"
            "LoadSEBuffer(64, 'se\\\\ramp500.wav');\n"
            "PlaySEBuffer(64, CFG_VOLUME_SE, 0);\n"
            "StopSE(64);");
    m_effects->Update();
    EXPECT_TRUE(qzxaudio2::fake::CallsOf("CreateSourceVoice").empty());
    EXPECT_EQ(Plays(), 0u);
}

TEST_F(SystemScriptAPI, ConfigValuesOnlyForInitialisedIndices) {
    CConfigDataManager* config = CQZSingleton<CConfigDataManager>::GetInstance();
    config->InitConfigValue(CFG_VOLUME_SE, 80);
    asIScriptModule* module =
        BuildText("AS\\Cfg.as", "string f() {\n"
                                "  SetConfigValue(CFG_VOLUME_SE, 30);\n"
                                "  SetConfigValue(USER_CFG_INDEX + 5, 9);\n"
                                "  return '' + GetConfigValue(CFG_VOLUME_SE) + ',' +\n"
                                "         GetConfigValue(USER_CFG_INDEX + 5);\n"
                                "}\n");
    // The initialised setting takes the 30, while the unknown index ignores the 9 and reads as 0.
    EXPECT_EQ(Returned(module, "string f()"), "30,0");
    // The refused write must not have created the entry either.
    EXPECT_FALSE(config->HasConfigValue(USER_CFG_INDEX + 5));
    // The manager's own line for the index nobody initialised.
    EXPECT_NE(Log().find("CConfigDataManager::GetConfigValue :: "), std::string::npos) << Log();
}

TEST_F(SystemScriptAPI, FlagsAndParametersBeyondTheirCounts) {
    CQZSingleton<CGameFlagsManager>::GetInstance()->Alloc(10);
    CQZSingleton<CGameParameterManager>::GetInstance()->Alloc(3);
    asIScriptModule* module =
        BuildText("AS\\Flags.as", "string f() {\n"
                                  "  SetGameFlag(9, true);\n"
                                  "  SetGameFlag(10, true);\n"
                                  "  SetGameParameter(2, -7);\n"
                                  "  SetGameParameter(3, 5);\n"
                                  "  return '' + GetGameFlag(9) + GetGameFlag(10) + ',' +\n"
                                  "         GetGameParameter(2) + ',' + GetGameParameter(3);\n"
                                  "}\n");
    // Index 9 of 10 flags and index 2 of 3 parameters are the last valid ones. One step further
    // the writes are ignored and the reads give false and 0.
    EXPECT_EQ(Returned(module, "string f()"), "truefalse,-7,0");
    EXPECT_FALSE(CQZSingleton<CGameFlagsManager>::GetInstance()->Get(10));
}

// The global functions of a system-API engine, as the engine reads them back.
TEST_F(SystemScriptAPI, Manifest) {
    qztest::ExpectManifest(&RegisterSystemAPI, qztest::SystemAPIDeclarations());
}

} // namespace
