// The sample game's first story, as the build assembled it, on the novel machine with
// recording ports: the scene's part is played by hand, jumping to the first option at the
// choice.

#include "engine/core/QZSingleton.h"
#include "game/novel/MessageLogManager.h"
#include "game/state/ConfigDataManager.h"
#include "game/state/GameParameterManager.h"
#include "game/state/StatePorts.h"
#include "platform/win32/CodePage.h"
#include "tests/game/novel/NovelTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using qztest::Trace;

// The same string names the file in the fixture's file store, loads the scenario and looks up its
// read flags, so all three uses have to match.
constexpr char kStory[] = "bin\\story01.bin";

// The story's text reaches the ports as CP932, while the expected strings in these tests are
// UTF-8, so traced calls are converted before they are compared.
std::string Utf8(const std::string& cp932) {
    return qzplatform::Cp932ToUtf8(cp932);
}

// Each test gets the built story file, two configured speakers and a fresh set of game parameters.
// Play() drives a whole run, while the tests about single moments call Cpu().Run() themselves and
// stop at a chosen yield.
class DemoStory : public qztest::NovelTest {
protected:
    DemoStory() {
        const std::string bytes = qztest::ReadFile(std::string(QZ_DEMO_DIR) + "/bin/story01.bin");
        m_files.Add(kStory, qztest::Bytes(bytes.begin(), bytes.end()));
        CConfigDataManager& config = Config();
        // Both characters name config value 20 as their volume index, which is why 70 is the first
        // argument of both Voice.Play calls in the full play-through.
        config.InitConfigValue(20, 70);
        config.InitConfigValue(21, 1);
        System().GetCharacterInfo().SetCharSetting("yuki", 20, 2, 21);
        System().GetCharacterInfo().SetCharSetting("haru", 20, 3, 21);
        // The parameters live in a singleton that outlasts the fixture unless it is released. They
        // are allocated before any script runs, because the story writes parameter 0.
        CQZSingleton<CGameParameterManager>::GetInstance()->Alloc(4);
        Cpu().SetGameParameterPort(&m_parameters);
        // The novel settings' renderers 0 to 5.
        for (uint32_t id : {0u, 2u, 3u, 5u}) {
            m_members.renderers->Add(id);
        }
    }
    // Dropping the singleton keeps parameter 0, which the story sets to 1, from leaking into the
    // next test.
    ~DemoStory() override { CQZSingleton<CGameParameterManager>::Release(); }

    static int32_t Parameter(uint32_t index) {
        return CQZSingleton<CGameParameterManager>::GetInstance()->Get(index);
    }

    // Runs the story to its end; at the choice the first option is taken.
    std::vector<int32_t> Play() {
        EXPECT_TRUE(System().LoadScenario(kStory));
        std::vector<int32_t> yields;
        // The limit keeps a story that never reaches its end from hanging the test. The result
        // then has 100 yields and no longer equals the expected list.
        for (int frame = 0; frame < 100; ++frame) {
            const int32_t code = Cpu().Run();
            yields.push_back(code);
            // Yield 4 is the choice. The value recorded for the first option is used as the script
            // address to continue from, and at(0) throws if the script offered no option.
            if (code == 4) {
                Cpu().GetPointer().Jump(uint32_t(m_members.choices->values.at(0)));
            }
            // Yield 5 ends the story. It has already been pushed, so it is the last element of the
            // result.
            if (code == 5) {
                break;
            }
        }
        return yields;
    }

    // The calls the text buffers saw, as UTF-8, with the voice's.
    Trace Lines() const {
        Trace lines;
        for (const std::string& call : m_trace) {
            // SetText is searched for anywhere in the call because the buffer's index stands
            // before it, whereas rfind(..., 0) == 0 accepts a match only at the start of the
            // string.
            if (call.find(".SetText(") != std::string::npos || call.rfind("Voice.", 0) == 0 ||
                call.rfind("Choices.", 0) == 0) {
                lines.push_back(Utf8(call));
            }
        }
        return lines;
    }

    CDefoGameParameterPort m_parameters;
};

TEST_F(DemoStory, PlaysToItsEndThroughTheFirstOption) {
    // Each of the three lines yields 3 and then 1, its click wait. The 2 after the first line and
    // the 2 before the end are timed waits, 4 is the choice and 5 the end.
    EXPECT_EQ(Play(), (std::vector<int32_t>{3, 1, 2, 3, 1, 4, 3, 1, 2, 5}));
    EXPECT_EQ(
        Lines(),
        (Trace{"Text[0].SetText(おはよう。今日はいい天気だね。, 255, 255, 255)",
               "Text[1].SetText(ユキ, 255, 255, 255)", "Voice.Load(voice\\yuki_0001.ogg)",
               "Voice.Play(70, 100)", "Text[0].SetText(うん。散歩にでも行こうか。, 255, 255, 255)",
               "Text[1].SetText(ハル, 255, 255, 255)", "Voice.Load(voice\\haru_0001.ogg)",
               "Voice.Play(70, 50)", "Choices.Reset()", "Choices.LoadScript(AS\\Choice.as)",
               "Choices.SetCreateParams(0, 0, 0, 0)",
               "Choices.AddChoice(400, 260, 0, 0, " +
                   std::to_string(m_members.choices->values.at(0)) + ", -160, -24, 320, 48)",
               "Choices.SetCreateParams(1, 0, 0, 0)",
               "Choices.AddChoice(400, 340, 0, 1, " +
                   std::to_string(m_members.choices->values.at(1)) + ", -160, -24, 320, 48)",
               "Choices.DeleteNodes()", "Text[0].SetText(二人は公園へ向かった。, 255, 255, 255)",
               "Text[1].SetText(, 255, 255, 255)"}));
    // The closing wait lets the music fade out.
    EXPECT_EQ(Cpu().GetTimedWait(), 60u);
    EXPECT_EQ(System().GetButtonMask(), 8u);
    CMessageLogManager& log = *CQZSingleton<CMessageLogManager>::GetInstance();
    // Entry 0 is the newest, so with three lines logged entry 1 is the second one, spoken by ハル.
    // The assertion stops the test before entries that may not exist are examined.
    ASSERT_EQ(log.GetCount(), 3);
    EXPECT_EQ(Utf8(log.GetName(1)), "ハル");
    EXPECT_EQ(log.GetVoice(1), "voice\\haru_0001.ogg");
    CReadedFlagManager& readed = Config().GetReadedFlags();
    // The path through the first option passes messages 0 to 2 and marks each as read under the
    // story's file name. Message 3 is not on that path and has to stay unread.
    for (uint32_t message : {0u, 1u, 2u}) {
        EXPECT_TRUE(readed.IsRead(kStory, message)) << message;
    }
    EXPECT_FALSE(readed.IsRead(kStory, 3));
}

// A save at the second line differs from a fresh start at the first.
TEST_F(DemoStory, GameParameter0BecomesOneBetweenTheTwoLines) {
    ASSERT_TRUE(System().LoadScenario(kStory));
    EXPECT_EQ(Cpu().Run(), 3);
    EXPECT_EQ(Cpu().Run(), 1);
    // The parameter is written after this wait, so it changes only when the next Run() carries the
    // script past the click.
    EXPECT_EQ(Parameter(0), 0) << "at the first line's click wait";
    EXPECT_EQ(Cpu().Run(), 2);
    EXPECT_EQ(Parameter(0), 1) << "set after the first line";
    EXPECT_EQ(Cpu().Run(), 3);
    EXPECT_EQ(Cpu().Run(), 1);
    EXPECT_EQ(Parameter(0), 1);
    CMessageLogManager& log = *CQZSingleton<CMessageLogManager>::GetInstance();
    // The second line is already the newest log entry while the script still waits for its click.
    EXPECT_EQ(log.GetVoice(0), "voice\\haru_0001.ogg");
}

// The calls to the renderers and render sources, up to the first that is not one, from `from`.
Trace Screen(const Trace& trace, size_t from = 0) {
    Trace calls;
    for (size_t i = from; i < trace.size(); ++i) {
        const std::string& call = trace[i];
        // Only an unbroken run of screen calls is collected, so a call to another port between two
        // of them cuts the result short and makes the comparison fail.
        if (call.rfind("Renderer[", 0) != 0 && call.rfind("Single[", 0) != 0 &&
            call.rfind("Parts[", 0) != 0) {
            break;
        }
        calls.push_back(call);
    }
    return calls;
}

TEST_F(DemoStory, BeforeItsFirstLineItSetsUpTheRoomYukiAndHerFace) {
    EXPECT_TRUE(System().LoadScenario(kStory));
    EXPECT_EQ(Cpu().Run(), 3);
    // The message window opens first, over the screen.
    ASSERT_FALSE(m_trace.empty());
    // This call is not a screen call, so the comparison below starts at index 1. Starting at 0
    // would stop at once and return an empty list.
    EXPECT_EQ(m_trace[0], "Windows.OpenDialog(0, AS\\MsgWindow.as, 0, 0, 0, 1)");
    EXPECT_EQ(Screen(m_trace, 1), (Trace{
                                   "Single[0].Load(bg\\room.png, 21, none)",
                                   "Renderer[0].SetSource(0)",
                                   "Renderer[0].SetPosition(400, 300, 0)",
                                   "Renderer[0].SetRendering(true)",
                                   "Single[1].Load(ch\\yuki.png, 21, none)",
                                   "Renderer[1].SetSource(1)",
                                   "Renderer[1].SetRegistTable(5)",
                                   "Renderer[1].SetPosition(600, 300, 0)",
                                   "Renderer[1].SetRendering(true)",
                                   "Renderer[2].SetSource(0)",
                                   "Renderer[2].SetRegistTable(1)",
                                   "Renderer[2].SetPosition(400, 300, 0)",
                                   "Renderer[2].SetRendering(true)",
                                   "Renderer[3].SetRegistTable(1)",
                                   "Parts[0].Load(ch\\face.png, 21, ch\\face.parts)",
                                   "Renderer[4].SetSource(0)",
                                   "Renderer[4].SetPatNo(1)",
                                   "Renderer[4].SetRegistTable(5)",
                                   "Renderer[4].SetPosition(600, 144, -1)",
                                   "Renderer[4].SetRendering(true)",
                                   "Renderer[5].SetRegistTable(2)",
                               }));
    // The polygon shows only after the timed wait.
    EXPECT_EQ(Cpu().Run(), 1);
    EXPECT_EQ(Cpu().Run(), 2);
    // The trace keeps growing across runs, so its length is noted here to compare only what the
    // run after the timed wait adds.
    const size_t after = m_trace.size();
    EXPECT_EQ(Cpu().Run(), 3);
    EXPECT_EQ(Screen(m_trace, after),
              (Trace{"Renderer[5].SetColor(0, 0, 0.25, 0.5)", "Renderer[5].SetRendering(true)"}));
}

TEST_F(DemoStory, TheThemeStartsFirstAndFadesOutAtTheEnd) {
    Play();
    Trace music;
    for (const std::string& call : m_trace) {
        if (call.rfind("BGM.", 0) == 0 || call.rfind("Track", 0) == 0) {
            music.push_back(call);
        }
    }
    // front() and back() below are undefined on an empty vector, so too short a list has to end
    // the test here.
    ASSERT_GE(music.size(), 4u);
    EXPECT_EQ(music.front(), "BGM.GetOtherTrack()");
    EXPECT_NE(std::find(music.begin(), music.end(), "BGM.SwapTracks()"), music.end());
    // The fade length of 60 equals the closing timed wait checked in the full play-through, so the
    // music reaches silence as the wait runs out. Only part of the call is matched, which leaves
    // open which track it is made on.
    EXPECT_NE(music.back().find("StartFade(60, 0)"), std::string::npos) << music.back();
}

TEST_F(DemoStory, TheSecondLineKnowsItWasReadBefore) {
    Play();
    // The first play is there only to set the read flags. Its calls are dropped so that index 4
    // below counts from the start of the second play.
    ClearTrace();
    Play();
    const Trace lines = Lines();
    ASSERT_GE(lines.size(), 5u);
    // Indices 0 to 3 are the first line's text, name, voice load and voice play, so index 4 is the
    // second line's text. It differs from the うん。 wording of a first play because the message is
    // now marked as read.
    EXPECT_EQ(lines[4], "Text[0].SetText(またこの話？　散歩にでも行こうか。, 255, 255, 255)");
}

} // namespace
