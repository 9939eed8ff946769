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
        FrameCase{"AClickStopsTheVoiceWhenTheSettingsSaySo", AroundYield(kThreeChars, "Y_CLICK"),
                  [](SceneFrames& t) {
                      t.Settings().SetConfigValue(CFG_STOP_VOICE, 1);
                      t.Driver().Click(3);
                  },
                  4, {{"Voice.Stop()", 3}, {"mark 2", 4}}, {}},
        FrameCase{"AClickLeavesTheVoiceOtherwise", AroundYield(kThreeChars, "Y_CLICK"),
                  [](SceneFrames& t) { t.Driver().Click(3); }, 4,
                  {{"Voice.Stop()", 0}, {"mark 2", 4}}, {}},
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
        // Either Ctrl held skips a line that has been read, and only such a line.
        FrameCase{"CtrlHeldSkipsAReadLine",
                  AroundYield("    msgno 0\n" + kEightChars + "    setread\n", "Y_TEXT",
                              "    yield Y_CLICK\n" + Mark(3)),
                  [](SceneFrames& t) {
                      t.Interval(10);
                      t.Driver().Key(1, qztest::kKeyRightControl, true);
                  },
                  6, {{"Text[0].SetRevealCount(8)", 2}, {"mark 2", 3}, {"mark 3", 5}}, {}},
        FrameCase{"CtrlHeldLeavesAnUnreadLine",
                  AroundYield("    msgno 0\n" + kEightChars, "Y_TEXT",
                              "    yield Y_CLICK\n" + Mark(3)),
                  [](SceneFrames& t) {
                      t.Interval(10);
                      t.Driver().Key(1, qztest::kKeyLeftControl, true);
                  },
                  6, {{"mark 2", 0}}, {{6, kNovelTextReveal, -1}}},
        // Four frames per read line: the reveal, the story, the click wait, the story.
        FrameCase{"SkippingTakesFourFramesPerReadLine",
                  "    sendcmd CMD_SKIP\n" + kThreeChars + Mark(1) +
                      "    yield Y_TEXT\n    yield Y_CLICK\n" + kThreeChars + Mark(2) +
                      "    yield Y_TEXT\n    yield Y_CLICK\n" + kThreeChars + Mark(3) +
                      "    yield Y_TEXT\n    yield Y_CLICK\nrest:\n    yield Y_CLICK\n"
                      "    jmp rest\n",
                  [](SceneFrames& t) { t.Settings().SetConfigValue(CFG_ENABLE_FAST_SKIP, 1); },
                  10, {{"mark 1", 1}, {"mark 2", 5}, {"mark 3", 9}}, {}},
        // The first update off the screen in F; a pick with the pointer and the click, then the
        // end of its direction, then the story at the picked option.
        FrameCase{"AChoiceJumpsToThePickedOption",
                  "    ch_begin \"AS\\\\Choice.as\"\n"
                  "    ch_add 400.0, 260.0, 0.0, 0, picked, 0.0, 0.0, 10.0, 10.0, 0, 0, 0, 0\n" +
                      Mark(1) + "    yield Y_CHOICE\n" + Mark(9) + "picked:\n" + Mark(2) +
                      "rest:\n    yield Y_CLICK\n    jmp rest\n",
                  [](SceneFrames& t) {
                      t.Members().choices->answers = {false, false, true, false, true};
                      t.Driver().Pointer(1, 320, 240);
                      t.Driver().Click(3);
                  },
                  7,
                  {{"Choices.Update(1600, 1200, 0)", 1},
                   {"Choices.Update(320, 240, 0)", 2},
                   {"Windows.Input(320, 240, 1)", 3},
                   {"Choices.Update(320, 240, 1)", 3},
                   {"Choices.Update(1.17549e-38, 1.17549e-38, 0)", 4},
                   {"mark 2", 6},
                   {"mark 9", 0}},
                  {{2, kNovelChoice, -1},
                   {3, kNovelChoice, 7},
                   {4, kNovelChoiceEnd, -1},
                   {5, kNovelChoiceEnd, 1}}},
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
        FrameCase{"AStoryThatRanOffItsEndStaysRunning", Mark(1), Nothing, 3, {{"mark 1", 1}},
                  {{3, kNovelRunning, -1}}},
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

namespace {

// The player's inputs of the click wait, in frame 3: a request from the message window's
// buttons and the device's gestures, against the button mask, the system dialogs' flags and an
// armed routine.
enum Gesture : int {
    kNoGesture = 0,
    kRightClick = 1,
    kWheelAway = 2,
    kSpace = 4,
    kMiddleClick = 8,
    kReturn = 16,
};

struct SystemInputCase {
    const char* name;
    int32_t request;
    int gestures;
    uint32_t mask;
    bool dialogsOn;
    bool armed;
    // What frame 3 traces, and the transition it leaves pending.
    Texts traced;
    int pending;
};

void PrintTo(const SystemInputCase& c, std::ostream* os) {
    *os << c.name;
}

class SystemInput : public qztest::NovelSceneTest,
                    public testing::WithParamInterface<SystemInputCase> {};

constexpr uint32_t kAll = 0xFFFFFFFF;
const char kLog[] = "Dialogs.MakeLogDialog(AS\\LogDialog.as)";
const char kCG[] = "Dialogs.MakeShowCG()";

TEST_P(SystemInput, ActsOnTheFirstInputItsButtonAllows) {
    const SystemInputCase& c = GetParam();
    std::string story = "    btnmask " + std::to_string(c.mask) + "\n" +
                        "    sysdlg1 \"AS\\\\S1.as\"\n    sysdlg2 \"AS\\\\S2.as\"\n"
                        "    sysdlg3 \"AS\\\\S3.as\"\n";
    if (!c.dialogsOn) {
        story += "    sysdlg1_off\n    sysdlg2_off\n    sysdlg3_off\n";
    }
    if (c.armed) {
        story += kRoutine;
    }
    story += AroundYield("", "Y_CLICK") + kRoutineBody;
    m_driver.At(3, [this, &c] {
        System().SetPendingLoadPath("save\\q.sav");
        System().SetRequest(c.request);
    });
    if (c.gestures & kRightClick) {
        m_driver.Click(3, qztest::kRight);
    }
    if (c.gestures & kWheelAway) {
        m_driver.Wheel(3, 1);
    }
    if (c.gestures & kSpace) {
        m_driver.Press(3, qztest::kKeySpace);
    }
    if (c.gestures & kMiddleClick) {
        m_driver.Click(3, qztest::kMiddle);
    }
    if (c.gestures & kReturn) {
        m_driver.Press(3, qztest::kKeyReturn);
    }
    Start(story);
    m_driver.Frames(3);
    EXPECT_EQ(m_driver.InFrame(3), c.traced);
    EXPECT_EQ(Scene().GetPendingTransition(), c.pending);
    EXPECT_EQ(System().GetRequest(), kRequestNone) << "every request is taken";
}

INSTANTIATE_TEST_SUITE_P(
    NovelScene, SystemInput,
    testing::Values(
        SystemInputCase{"Nothing", kRequestNone, kNoGesture, kAll, true, true, {}, -1},
        SystemInputCase{"TheCGRequest", kRequestCG, kNoGesture, kButtonCG, true, false, {kCG}, -1},
        SystemInputCase{"TheCGRequestWithoutItsButton", kRequestCG, kNoGesture, kAll & ~kButtonCG,
                        true, false, {}, -1},
        SystemInputCase{"TheLogRequest", kRequestLog, kNoGesture, kButtonLog, true, false, {kLog},
                        -1},
        SystemInputCase{"TheLogRequestWithoutItsButton", kRequestLog, kNoGesture,
                        kAll & ~kButtonLog, true, false, {}, -1},
        SystemInputCase{"SystemDialog1", kRequestSystemDialog1, kNoGesture, kButtonSystemDialog1, true, false,
                        {"Dialogs.MakeUIDialog(AS\\S1.as)"}, -1},
        SystemInputCase{"SystemDialog1WithoutItsButton", kRequestSystemDialog1, kNoGesture,
                        kAll & ~kButtonSystemDialog1, true, false, {}, -1},
        SystemInputCase{"SystemDialog1Off", kRequestSystemDialog1, kNoGesture, kAll, false, false,
                        {}, -1},
        SystemInputCase{"SystemDialog2", kRequestSystemDialog2, kNoGesture, kButtonSystemDialog2, true, false,
                        {"Dialogs.MakeUIDialog(AS\\S2.as)"}, -1},
        SystemInputCase{"SystemDialog2WithoutItsButton", kRequestSystemDialog2, kNoGesture,
                        kAll & ~kButtonSystemDialog2, true, false, {}, -1},
        SystemInputCase{"SystemDialog2Off", kRequestSystemDialog2, kNoGesture, kAll, false, false,
                        {}, -1},
        SystemInputCase{"SystemDialog3", kRequestSystemDialog3, kNoGesture, kButtonSystemDialog3, true, false,
                        {"Dialogs.MakeUIDialog(AS\\S3.as)"}, -1},
        SystemInputCase{"SystemDialog3WithoutItsButton", kRequestSystemDialog3, kNoGesture,
                        kAll & ~kButtonSystemDialog3, true, false, {}, -1},
        SystemInputCase{"SystemDialog3Off", kRequestSystemDialog3, kNoGesture, kAll, false, false,
                        {}, -1},
        SystemInputCase{"TheLoadRequest", kRequestLoad, kNoGesture, 0, true, false,
                        {"Save.CanLoadGame(save\\q.sav)"}, 8},
        // A request that is not acted on leaves the gestures their turn.
        SystemInputCase{"AnUnusableRequestLetsTheRightClickCall", kRequestSystemDialog1,
                        kRightClick, kAll, false, true, {}, 1},
        SystemInputCase{"ARequestActedOnTakesTheFrame", kRequestSystemDialog1, kRightClick, kAll,
                        true, true, {"Dialogs.MakeUIDialog(AS\\S1.as)"}, -1},
        SystemInputCase{"ARightClickCallsTheArmedRoutine", kRequestNone, kRightClick, 0, true,
                        true, {}, 1},
        SystemInputCase{"ARightClickWithoutARoutineDoesNothing", kRequestNone, kRightClick, kAll,
                        true, false, {}, -1},
        SystemInputCase{"TheWheelAwayOpensTheLog", kRequestNone, kWheelAway, kButtonLog, true, true,
                        {kLog}, -1},
        SystemInputCase{"TheWheelAwayWithoutTheLogButton", kRequestNone, kWheelAway,
                        kAll & ~kButtonLog, true, true, {}, -1},
        SystemInputCase{"TheLogComesBeforeTheCGView", kRequestCG, kWheelAway | kSpace, kAll, true,
                        false, {kLog}, -1},
        SystemInputCase{"SpaceHidesTheWindows", kRequestNone, kSpace, kButtonCG, true, true, {kCG},
                        -1},
        SystemInputCase{"SpaceWithoutTheCGButton", kRequestNone, kSpace, kAll & ~kButtonCG, true,
                        true, {}, -1},
        SystemInputCase{"TheMiddleButtonHidesTheWindows", kRequestNone, kMiddleClick, kButtonCG,
                        true, true, {kCG}, -1},
        SystemInputCase{"TheMiddleButtonWithoutTheCGButton", kRequestNone, kMiddleClick,
                        kAll & ~kButtonCG, true, true, {}, -1},
        // Not a system input: the click wait advances.
        SystemInputCase{"ReturnAdvances", kRequestNone, kReturn, kAll, true, true, {}, 1}),
    [](const testing::TestParamInfo<SystemInputCase>& info) {
        return std::string(info.param.name);
    });

} // namespace

namespace {

using qztest::NovelSceneTest;

// Auto or skip mode and one input in a wait: states 0 to 4 go back to normal, the choice does
// not. The fourth mouse button counts as any other input.
struct CancelCase {
    const char* name;
    std::string story;
    int32_t mode;
    int inputAt;
    int32_t modeAfter;
};

void PrintTo(const CancelCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadModeCancel : public NovelSceneTest, public testing::WithParamInterface<CancelCase> {};

TEST_P(ReadModeCancel, AnyInputEndsAutoAndSkipModeInStatesZeroToFour) {
    const CancelCase& c = GetParam();
    SetCharInterval(10);
    Config().SetConfigValue(CFG_ENABLE_FAST_SKIP, 1);
    m_members.direction->dynamicRunning = true;
    c.mode == kReadAuto ? System().SetAutoMode() : System().SetSkipMode();
    if (c.inputAt > 0) {
        m_driver.Click(c.inputAt, qztest::kFourth);
    }
    Start(c.story);
    m_driver.Frames(4);
    EXPECT_EQ(System().GetReadMode(), c.modeAfter);
}

INSTANTIATE_TEST_SUITE_P(
    NovelScene, ReadModeCancel,
    testing::Values(
        CancelCase{"Running", AroundYield(kThreeChars, "Y_CLICK"), kReadAuto, 1, kReadNormal},
        CancelCase{"TextReveal", AroundYield(kEightChars, "Y_TEXT"), kReadAuto, 3, kReadNormal},
        CancelCase{"ClickWait", AroundYield(kThreeChars, "Y_CLICK"), kReadAuto, 3, kReadNormal},
        CancelCase{"TimedWait", AroundYield("    twait 100\n", "Y_TIMED"), kReadSkip, 3,
                   kReadNormal},
        CancelCase{"DirectionWait", AroundYield("", "Y_DIRECTION"), kReadSkip, 3, kReadNormal},
        CancelCase{"TimedWaitWithoutInput", AroundYield("    twait 100\n", "Y_TIMED"), kReadSkip,
                   0, kReadSkip},
        CancelCase{"Choice", AroundYield("", "Y_CHOICE"), kReadAuto, 3, kReadAuto}),
    [](const testing::TestParamInfo<CancelCase>& info) { return std::string(info.param.name); });

// The order of the scene's calls: entry, one frame's update, exit.
TEST_F(NovelSceneTest, EntryUpdateAndExitCallInOrder) {
    Start(AroundYield("", "Y_END"));
    m_driver.Frame();
    EXPECT_EQ(m_driver.InFrame(1, true),
              (Texts{"RenderProcess.Install()", "Renderers.Clear()", "Windows.Reset()",
                     "TextBuffers.Clear()", "Direction.Init()",
                     "NovelSetting.Run(AS\\InitNovel.as)", "Choices.InitEngine()",
                     "Movie.Create()", "Windows.Input(0, 0, 0)", "mark 1", "Direction.Update()",
                     "RenderProcess.SetMovieObject(0)", "Renderers.DrawAll()", "Windows.Render()",
                     "Choices.Render()", "Direction.Draw()"}));
    ASSERT_NE(CQZSingleton<CSEManager>::PeekInstance(), nullptr);
    EXPECT_EQ(CQZSingleton<CSEManager>::PeekInstance()->GetChannelCount(),
              CSceneNovel::kSoundEffectChannels);
    m_driver.Frames(2);
    EXPECT_EQ(m_driver.InFrame(3, true),
              (Texts{"Voice.Stop()", "Renderers.Clear()", "Direction.Shutdown()",
                     "RenderProcess.Remove()", "Movie.destroyed"}));
}

// A click is handed to the windows only in the click wait and the choice; one they take does
// not advance the text.
TEST_F(NovelSceneTest, AClickTheWindowsTakeDoesNotAdvanceTheText) {
    m_members.windows->takeClicks = true;
    m_driver.Click(1);
    m_driver.Click(3);
    m_driver.At(5, [this] { m_members.windows->takeClicks = false; });
    m_driver.Click(5);
    Start(AroundYield(kThreeChars, "Y_CLICK"));
    m_driver.Frames(6);
    EXPECT_EQ(m_driver.FramesOf("Windows.Input(0, 0, 1)"), (std::vector<int>{3, 5}));
    EXPECT_EQ(m_driver.MarkFrame(2), 6);
}

// Each novel scene starts from an empty log, a fresh set of effect channels and no request,
// whatever the one before left.
TEST_F(NovelSceneTest, ASecondStoryStartsClean) {
    const std::string burst = qztest::ReadFile(qztest::SoundFixtureDir() + "burst100.wav");
    m_driver.Folder().Put("se/a.wav", qztest::Bytes(burst.begin(), burst.end()));
    m_driver.AddCode("bin\\first.bin",
                     kThreeChars + "    se_load 0, \"se\\\\a.wav\"\n    sendcmd CMD_LOG\n" +
                         Mark(1) + "    yield Y_END\n",
                     VmMachine::Novel);
    m_driver.AddCode("bin\\second.bin", Mark(2) + "rest:\n    yield Y_CLICK\n    jmp rest\n",
                     VmMachine::Novel);
    m_driver.Start(*m_factory, R"(
    scene first
    yield 1
    scene second
    yield 1
rest:
    yield 0
    jmp rest
first:
    .word SCENE_NOVEL, "bin\\first.bin"
second:
    .word SCENE_NOVEL, "bin\\second.bin"
)");
    m_driver.Frames(2);
    CMessageLogManager& log = *CQZSingleton<CMessageLogManager>::GetInstance();
    EXPECT_EQ(log.GetCount(), 1);
    EXPECT_EQ(System().GetRequest(), kRequestLog);
    EXPECT_EQ(CQZSingleton<CSEManager>::GetInstance()->GetChannel(0)->GetFileName(), "se\\a.wav");
    // The pop at 3; the flow names the next story in the frame after it.
    m_driver.Frames(3);
    ASSERT_EQ(m_driver.FramesOf("RenderProcess.Install()"), (std::vector<int>{1, 5}));
    ASSERT_EQ(m_driver.MarkFrame(2), 5);
    EXPECT_EQ(log.GetCount(), 0);
    EXPECT_EQ(System().GetRequest(), kRequestNone);
    EXPECT_EQ(CQZSingleton<CSEManager>::GetInstance()->GetChannel(0)->GetFileName(), "");
    m_driver.Frame();
    EXPECT_EQ(m_driver.Scene()->GetState(), kNovelClickWait);
}

// A load that cannot happen gives nothing up: one line names the file, and the log, the music
// and the wait stay as they were. So without save games at all.
class UnloadableGame : public NovelSceneTest, public testing::WithParamInterface<bool> {};

TEST_P(UnloadableGame, IsDroppedWithOneLineAndNothingChanged) {
    const bool withPort = GetParam();
    m_save.canLoad = false;
    if (!withPort) {
        m_ports.saveGame = nullptr;
    }
    const std::string tone = qztest::ReadFile(qztest::SoundFixtureDir() + "tone500.ogg");
    m_driver.Folder().Put("bgm/t.ogg", qztest::Bytes(tone.begin(), tone.end()));
    m_driver.At(3, [this] {
        System().SetPendingLoadPath("save\\q.sav");
        System().SetRequest(kRequestLoad);
    });
    Start(AroundYield("    bgm_load \"bgm\\\\t.ogg\"\n"
                      "    bgm_play 1, 0x10000, CFG_VOLUME_SE, 0, 0, 0, 0\n"
                      "    bgm_swap\n" +
                          kThreeChars,
                      "Y_CLICK", "    yield Y_LOAD\n" + Mark(3)));
    m_driver.Frames(40);
    CBGMManager& music = *CQZSingleton<CBGMManager>::GetInstance();
    EXPECT_TRUE(music.GetCurrentTrack()->IsPlaying());
    EXPECT_EQ(CQZSingleton<CMessageLogManager>::GetInstance()->GetCount(), 1);
    EXPECT_EQ(m_driver.Scene()->GetState(), kNovelClickWait);
    EXPECT_EQ(m_driver.FrameOf("Direction.StartDynamic(AS\\FadeLoad_000.as)"), 0);
    const char line[] = "The saved game [save\\q.sav] cannot be loaded; the load is dropped";
    EXPECT_EQ(m_driver.Folder().Count(line), 1);

    // Yield 6 likewise: the story runs on after it.
    m_driver.Click(41);
    m_driver.Frames(3);
    EXPECT_EQ(m_driver.MarkFrame(3), 43);
    EXPECT_EQ(m_driver.Folder().Count(line), 2);
    EXPECT_TRUE(music.GetCurrentTrack()->IsPlaying());
}

INSTANTIATE_TEST_SUITE_P(NovelScene, UnloadableGame, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "SaveGamesSayNo" : "NoSaveGames");
                         });

// The accept flag through the load sequence is what transitions 8 and 9 leave: that of the
// wait the request came in, so the windows keep the player's clicks during the fades.
TEST_F(NovelSceneTest, TheLoadSequenceKeepsTheAcceptFlagOfItsWait) {
    m_driver.At(3, [this] {
        System().SetPendingLoadPath("save\\q.sav");
        System().SetRequest(kRequestLoad);
    });
    m_driver.Click(20);
    m_driver.Click(50);
    Start(AroundYield("", "Y_CLICK"));
    for (int frame = 1; frame <= 63; ++frame) {
        m_driver.Frame();
        if (frame >= 4) {
            ASSERT_TRUE(Scene().AcceptsUIClicks()) << frame;
        }
    }
    EXPECT_EQ(m_driver.FramesOf("Windows.Input(0, 0, 1)"), (std::vector<int>{20, 50}));
}

TEST_F(NovelSceneTest, ALoadFromTheStoryKeepsClicksFromTheWindows) {
    Start(AroundYield("    clrpend\n", "Y_LOAD"));
    m_driver.Click(20);
    for (int frame = 1; frame <= 40; ++frame) {
        m_driver.Frame();
        if (frame >= 2) {
            ASSERT_FALSE(Scene().AcceptsUIClicks()) << frame;
        }
    }
    EXPECT_EQ(m_driver.FrameOf("Direction.StartDynamic(AS\\FadeLoad_000.as)"), 2);
    EXPECT_EQ(m_driver.FrameOf("Windows.Input(0, 0, 1)"), 0);
}

// The load first, then the fade-in: the direction record the load restores would end a
// fade-in started before it.
TEST_F(NovelSceneTest, TheFadeInStartsAfterTheLoad) {
    Start(AroundYield("", "Y_LOAD"));
    m_driver.Frames(32);
    const Texts frame = m_driver.InFrame(32);
    ASSERT_EQ(frame.size(), 3u);
    EXPECT_EQ(frame[0], "Save.LoadGame()");
    EXPECT_EQ(frame[1], "Direction.StartDynamic(AS\\FadeLoad_001.as)");
    EXPECT_EQ(frame[2], "Choices.Update(3.40282e+38, 3.40282e+38, 0)");
}

// Counters that start at 0 or below, or from a word above INT32_MAX, still count down.
TEST_F(NovelSceneTest, AnIntervalSetToZeroDuringARevealShowsACharacterAFrame) {
    SetCharInterval(5);
    m_driver.At(3, [this] { SetCharInterval(0); });
    Start(AroundYield(kEightChars, "Y_TEXT"));
    m_driver.Frames(16);
    // One character at F + 5 = 6, then one a frame; all eight shown at 12, the story at 14.
    EXPECT_EQ(m_driver.FrameOf("Text[0].SetRevealCount(2)"), 6);
    EXPECT_EQ(m_driver.FrameOf("Text[0].SetRevealCount(8)"), 12);
    EXPECT_EQ(m_driver.MarkFrame(2), 14);
}

TEST_F(NovelSceneTest, ATimedWaitAboveTheLargestCountWaitsThatLong) {
    Start(AroundYield("    twait 0xFFFFFFFF\n", "Y_TIMED"));
    m_driver.Frames(3);
    EXPECT_EQ(Scene().GetState(), kNovelTimedWait);
    EXPECT_EQ(Scene().GetCounter(), INT32_MAX - 2);
}

// The scene's own effects: channels from its entry, plays at the end of its frame; a play
// asked for before its update is dropped by its first step.
TEST_F(NovelSceneTest, SoundEffectsPlayAtTheEndOfTheScenesFrame) {
    const std::string burst = qztest::ReadFile(qztest::SoundFixtureDir() + "burst100.wav");
    m_driver.Folder().Put("se/a.wav", qztest::Bytes(burst.begin(), burst.end()));
    m_driver.At(3, [] {
        CQZSingleton<CSEManager>::GetInstance()->Play(1, "se\\a.wav", CFG_VOLUME_SE, 1);
    });
    Start(AroundYield("    se_play 0, \"se\\\\a.wav\", CFG_VOLUME_SE, 1\n", "Y_CLICK"));
    m_driver.Frame();
    EXPECT_EQ(qzxaudio2::fake::CallsOf("Start").size(), 1u);
    m_driver.Frames(2);
    EXPECT_EQ(qzxaudio2::fake::CallsOf("Start").size(), 1u);
}

} // namespace

namespace {

using qztest::NovelSceneTest;

// Without the dialog scenes nothing opens, and nothing pretends to: the input that asked for
// one is not taken, so the frame's Return still advances the text.
TEST_F(NovelSceneTest, AnInputWhoseDialogCannotBeMadeIsNotTaken) {
    m_dialogs.makes = false;
    m_driver.Wheel(3, 1);
    m_driver.Press(3, qztest::kKeyReturn);
    Start("    btnmask 0xFFFF\n" + AroundYield("", "Y_CLICK"));
    m_driver.Frames(4);
    EXPECT_EQ(m_driver.InFrame(3), (Texts{kLog}));
    EXPECT_EQ(m_driver.MarkFrame(2), 4);
}

} // namespace
