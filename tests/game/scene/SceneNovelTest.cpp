// The novel scene frame by frame on the frame driver: assembled stories mark the frame they run
// in with push imm:K, pop param:0 ("mark K" on the trace), and the scene's ports are recording
// fakes on the same trace. F is the frame of the yield; the flow starts the story in frame 1.

#include "engine/core/QZSingleton.h"
#include "game/app/AppSetting.h"
#include "game/novel/MessageLogManager.h"
#include "game/novel/NovelSystem.h"
#include "game/scene/SceneManager.h"
#include "game/scene/SceneNovel.h"
#include "game/sound/BGMManager.h"
#include "game/sound/SEManager.h"
#include "game/state/ConfigDataManager.h"
#include "platform/xaudio2/fake/FakeXAudio2.h"
#include "tests/game/scene/NovelSceneSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <string>
#include <vector>

namespace {

using qztest::FrameDriver;
using Texts = std::vector<std::string>;

std::string Mark(int k) {
    return "    push imm:" + std::to_string(k) + "\n    pop param:0\n";
}

// A story whose first stop is the given yield, marked 1 before it and 2 after it; then it
// rests in a click wait.
std::string AroundYield(const std::string& before, const std::string& yield,
                        const std::string& after = "") {
    return before + Mark(1) + "    yield " + yield + "\n" + Mark(2) + after +
           "rest:\n    yield Y_CLICK\n    jmp rest\n";
}

class SceneFrames;

// The scene's state and pending transition after a frame.
struct StateAt {
    int frame;
    int state;
    int pending;
};

struct FrameCase {
    const char* name;
    std::string story;
    // Input and settings, before frame 1.
    void (*setup)(SceneFrames&);
    int frames;
    // Each text's first frame; 0: it never comes.
    std::vector<std::pair<std::string, int>> firsts;
    std::vector<StateAt> states;
};

void PrintTo(const FrameCase& c, std::ostream* os) {
    *os << c.name;
}

class SceneFrames : public qztest::NovelSceneTest, public testing::WithParamInterface<FrameCase> {
public:
    FrameDriver& Driver() { return m_driver; }
    CNovelSystem& Novel() { return System(); }
    CConfigDataManager& Settings() { return Config(); }
    qztest::FakeMembers& Members() { return m_members; }
    bool& MovieOpens() { return m_movieOpens; }
    qztest::FakeSaveGame& Save() { return m_save; }
    void Interval(uint32_t frames) { SetCharInterval(frames); }
};

void Nothing(SceneFrames&) {}

// Request 5 at F = 3, in the click wait; the load restores a game stopped in the wait kind,
// with a voiced line at the head of the log.
template <int32_t kKind>
void LoadAtThree(SceneFrames& t) {
    t.Novel().GetCharacterInfo().FindOrCreateInfo("K").Set(9, 1, 10);
    t.Settings().InitConfigValue(9, 80);
    t.Settings().InitConfigValue(10, 1);
    t.Save().onLoad = [&t] {
        t.Novel().SetWaitKind(kKind);
        CQZSingleton<CMessageLogManager>::GetInstance()->GetRing().Push().Set("", "K", "line",
                                                                            "v.ogg");
    };
    t.Driver().At(3, [&t] {
        t.Novel().SetPendingLoadPath("save\\q.sav");
        t.Novel().SetRequest(kRequestLoad);
    });
}

// The frames of the load sequence from request 5 at F = 3.
std::vector<std::pair<std::string, int>> LoadFrames() {
    return {{"Save.CanLoadGame(save\\q.sav)", 3},
            {"Direction.StartDynamic(AS\\FadeLoad_000.as)", 4},
            {"Voice.Stop()", 33},
            {"Save.LoadGame(save\\q.sav)", 34},
            {"Direction.StartDynamic(AS\\FadeLoad_001.as)", 34},
            {"Voice.Load(v.ogg)", 63}};
}

std::vector<StateAt> LoadStates(int restored, int pendingAfter) {
    return {{3, kNovelClickWait, 8},
            {4, kNovelLoadFadeOut, -1},
            {33, kNovelLoadFadeOut, 9},
            {34, kNovelLoadFadeIn, -1},
            {62, kNovelLoadFadeIn, -1},
            {64, restored, pendingAfter}};
}

TEST_P(SceneFrames, TheStoryRunsInTheFramesTheWaitsGive) {
    const FrameCase& c = GetParam();
    const bool playMovie = g_AppSetting.playMovie;
    c.setup(*this);
    Start(c.story);
    std::map<int, StateAt> seen;
    for (int frame = 1; frame <= c.frames; ++frame) {
        m_driver.Frame();
        if (CSceneNovel* scene = m_driver.Scene()) {
            seen[frame] = {frame, scene->GetState(), scene->GetPendingTransition()};
        }
    }
    g_AppSetting.playMovie = playMovie;
    for (const auto& [text, frame] : c.firsts) {
        EXPECT_EQ(m_driver.FrameOf(text), frame) << text;
    }
    for (const StateAt& want : c.states) {
        ASSERT_EQ(seen.count(want.frame), 1u) << "no scene after frame " << want.frame;
        const StateAt& got = seen[want.frame];
        EXPECT_EQ(got.state, want.state) << "state after frame " << want.frame;
        EXPECT_EQ(got.pending, want.pending) << "pending after frame " << want.frame;
    }
}

const std::string kThreeChars = "    msg \"\", \"\", \"\", \"abc\"\n";
const std::string kEightChars = "    msg \"\", \"\", \"\", \"abcdefgh\"\n";
const std::string kRoutine = "    setpend routine\n";
const std::string kRoutineBody = "routine:\n" + Mark(5) + "    yield Y_RETURN\n";
// Skipping goes on over any text while fast skip is on.
void SkipMode(SceneFrames& t) {
    t.Settings().SetConfigValue(CFG_ENABLE_FAST_SKIP, 1);
    t.Novel().SetSkipMode();
}

INSTANTIATE_TEST_SUITE_P(
    NovelScene, SceneFrames,
    testing::Values(
        // Reveal 2 and 3 at F + 1 and F + 2, none left at F + 3, the story at F + 4; the click
        // wait from F + 5, and a click at F + 6 runs the story at F + 7.
        FrameCase{"ThreeCharactersAtIntervalOne",
                  AroundYield(kThreeChars, "Y_TEXT", "    yield Y_CLICK\n" + Mark(3)),
                  [](SceneFrames& t) { t.Driver().Click(7); },
                  9,
                  {{"mark 1", 1},
                   {"mark 2", 5},
                   {"mark 3", 8},
                   {"Text[0].SetRevealCount(2)", 2},
                   {"Text[0].SetRevealCount(3)", 3}},
                  {{2, kNovelTextReveal, -1},
                   {4, kNovelTextReveal, 1},
                   {5, kNovelRunning, 3},
                   {6, kNovelClickWait, -1},
                   {7, kNovelClickWait, 1}}},
        FrameCase{"IntervalZeroRevealsAllAndRunsOnInTheNextFrame",
                  AroundYield(kThreeChars, "Y_TEXT"), [](SceneFrames& t) { t.Interval(0); },
                  3,
                  {{"mark 2", 2}, {"Text[0].SetRevealCount(3)", 2}},
                  {{2, kNovelRunning, 3}}},
        FrameCase{"ReturnInARevealShowsTheLineAndCallsNoRoutine",
                  AroundYield(kRoutine + kEightChars, "Y_TEXT") + kRoutineBody,
                  [](SceneFrames& t) {
                      t.Interval(10);
                      t.Driver().Press(3, qztest::kKeyReturn);
                  },
                  5,
                  {{"Text[0].SetRevealCount(8)", 3}, {"mark 2", 4}, {"mark 5", 0}},
                  {}},
        FrameCase{"ARightClickInARevealShowsTheLineAndCallsNoRoutine",
                  AroundYield(kRoutine + kEightChars, "Y_TEXT") + kRoutineBody,
                  [](SceneFrames& t) {
                      t.Interval(10);
                      t.Driver().Click(3, qztest::kRight);
                  },
                  5,
                  {{"Text[0].SetRevealCount(8)", 3}, {"mark 2", 4}, {"mark 5", 0}},
                  {}},
        FrameCase{"SkippingShowsTheWholeLineAtOnce", AroundYield(kEightChars, "Y_TEXT"),
                  [](SceneFrames& t) {
                      t.Interval(10);
                      SkipMode(t);
                  },
                  3,
                  {{"Text[0].SetRevealCount(8)", 2}, {"mark 2", 3}},
                  {}},
        // Transition 4 and the first count in F + 1; the story n + 1 frames after the yield.
        FrameCase{"ATimedWaitOfFiveFrames", AroundYield("    twait 5\n", "Y_TIMED"), Nothing, 8,
                  {{"mark 2", 7}},
                  {{2, kNovelTimedWait, -1}, {6, kNovelTimedWait, 1}}},
        FrameCase{"ATimedWaitOfZeroFramesActsAsOne", AroundYield("    twait 0\n", "Y_TIMED"),
                  Nothing, 4, {{"mark 2", 3}}, {{2, kNovelTimedWait, 1}}},
        FrameCase{"ATimedWaitCutShortBySkipping",
                  AroundYield("    vflags 1\n    twait 100\n", "Y_TIMED"), SkipMode, 4,
                  {{"mark 2", 3}}, {}},
        FrameCase{"ADirectionWaitWithoutADirectionRunning", AroundYield("", "Y_DIRECTION"),
                  Nothing, 4, {{"mark 2", 3}}, {{2, kNovelDirectionWait, 1}}},
        FrameCase{"ADirectionWaitLastsWhileTheDirectionRuns", AroundYield("", "Y_DIRECTION"),
                  [](SceneFrames& t) {
                      t.Members().direction->dynamicRunning = true;
                      t.Driver().At(5, [&t] { t.Members().direction->dynamicRunning = false; });
                  },
                  7, {{"mark 2", 6}}, {}},
        // Four frames per read line: the reveal, the story, the click wait, the story.
        FrameCase{"SkippingTakesFourFramesPerReadLine",
                  "    sendcmd CMD_SKIP\n" + kThreeChars + Mark(1) +
                      "    yield Y_TEXT\n    yield Y_CLICK\n" + kThreeChars + Mark(2) +
                      "    yield Y_TEXT\n    yield Y_CLICK\n" + kThreeChars + Mark(3) +
                      "    yield Y_TEXT\n    yield Y_CLICK\nrest:\n    yield Y_CLICK\n"
                      "    jmp rest\n",
                  [](SceneFrames& t) { t.Settings().SetConfigValue(CFG_ENABLE_FAST_SKIP, 1); },
                  10, {{"mark 1", 1}, {"mark 2", 5}, {"mark 3", 9}}, {}},
        // The first update off the screen in F; a pick, then the end of its direction, then the
        // story at the picked option.
        FrameCase{"AChoiceJumpsToThePickedOption",
                  "    ch_begin \"AS\\\\Choice.as\"\n"
                  "    ch_add 400.0, 260.0, 0.0, 0, picked, 0.0, 0.0, 10.0, 10.0, 0, 0, 0, 0\n" +
                      Mark(1) + "    yield Y_CHOICE\n" + Mark(9) + "picked:\n" + Mark(2) +
                      "rest:\n    yield Y_CLICK\n    jmp rest\n",
                  [](SceneFrames& t) {
                      t.Members().choices->answers = {false, true, false, true};
                  },
                  6,
                  {{"Choices.Update(1600, 1200, 0)", 1},
                   {"Choices.Update(0, 0, 0)", 2},
                   {"Choices.Update(1.17549e-38, 1.17549e-38, 0)", 3},
                   {"mark 2", 5},
                   {"mark 9", 0}},
                  {{2, kNovelChoice, 7}, {3, kNovelChoiceEnd, -1}, {4, kNovelChoiceEnd, 1}}},
        // A right click at R = 3 in the click wait; the routine at R + 1 returns to the click
        // wait with no transition run, and a click then runs the story on.
        FrameCase{"ARightClickInAClickWaitCallsTheArmedRoutine",
                  AroundYield(kRoutine, "Y_CLICK") + kRoutineBody,
                  [](SceneFrames& t) {
                      t.Driver().Click(3, qztest::kRight);
                      t.Driver().Click(6);
                  },
                  8, {{"mark 5", 4}, {"mark 2", 7}},
                  {{3, kNovelClickWait, 1}, {4, kNovelClickWait, -1}, {5, kNovelClickWait, -1}}},
        FrameCase{"AReturnWithoutACallRunsTheStoryOn", AroundYield("", "Y_RETURN"), Nothing, 3,
                  {{"mark 2", 2}}, {{1, kNovelRunning, -1}}},
        // The dialog is entered at F + 1 over the suspended scene and ends itself there; the
        // scene resumes and runs the story at F + 2.
        FrameCase{"ADialogSuspendsTheStoryUntilItEnds",
                  AroundYield("    dlg_script \"AS\\\\Dialog.as\"\n", "Y_DIALOG"), Nothing, 4,
                  {{"Dialogs.MakeUIDialog(AS\\Dialog.as)", 1},
                   {"UIDialog(AS\\Dialog.as) Enter", 2},
                   {"UIDialog(AS\\Dialog.as) Exit", 3},
                   {"mark 2", 3}},
                  {}},
        FrameCase{"TheEndStopsTheVoiceAndPopsTheScene", AroundYield("", "Y_END"), Nothing, 4,
                  {{"Voice.Stop()", 2}, {"RenderProcess.Remove()", 3}, {"mark 2", 0}},
                  {{2, kNovelEnd, -1}}},
        // The movie plays from F + 1 until a click at F + 3; the story goes on at F + 4.
        FrameCase{"AMovieShowsInPlaceOfTheStoryUntilAClick",
                  AroundYield("    movie \"mv\\\\op.mpg\"\n", "Y_MOVIE"),
                  [](SceneFrames& t) { t.Driver().Click(4); }, 6,
                  {{"Movie.Open(mv\\op.mpg)", 2},
                   {"Movie.Play()", 2},
                   {"RenderProcess.SetMovieObject(65543)", 2},
                   {"Movie.Stop()", 4},
                   {"mark 2", 5}},
                  {{2, kNovelMovie, -1}, {4, kNovelMovie, 1}}},
        FrameCase{"WithMoviesOffTheStoryGoesOn",
                  AroundYield("    movie \"mv\\\\op.mpg\"\n", "Y_MOVIE"),
                  [](SceneFrames&) { g_AppSetting.playMovie = false; }, 3,
                  {{"Movie.Open(mv\\op.mpg)", 0}, {"mark 2", 2}}, {}},
        FrameCase{"AMovieThatDoesNotOpenIsPassedOver",
                  AroundYield("    movie \"mv\\\\op.mpg\"\n", "Y_MOVIE"),
                  [](SceneFrames& t) { t.MovieOpens() = false; }, 3,
                  {{"Movie.Open(mv\\op.mpg)", 2}, {"Movie.Play()", 0}, {"mark 2", 2}}, {}},
        // Transition 8 at F + 1, the clearing at F + 30, the load then the fade-in at F + 31,
        // the voice replayed at F + 60 and the restored wait at F + 61.
        FrameCase{"ALoadRestoresAClickWait", AroundYield("", "Y_CLICK"), LoadAtThree<kWaitClick>,
                  64, LoadFrames(), LoadStates(kNovelClickWait, -1)},
        FrameCase{"ALoadRestoresATimedWait", AroundYield("", "Y_CLICK"), LoadAtThree<kWaitTimed>,
                  64, LoadFrames(), LoadStates(kNovelTimedWait, 1)},
        FrameCase{"ALoadRestoresAChoice", AroundYield("", "Y_CLICK"), LoadAtThree<kWaitChoice>, 64,
                  LoadFrames(), LoadStates(kNovelChoice, -1)},
        FrameCase{"ALoadOfAnUnknownWaitKindRunsTheStory", AroundYield("", "Y_CLICK"),
                  LoadAtThree<7>, 64, LoadFrames(), LoadStates(kNovelRunning, 3)}),
    [](const testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

} // namespace
