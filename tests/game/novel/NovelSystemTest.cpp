/*
 * Exercises the novel system through its public calls: messages become wrapped text, log lines and
 * voices, while read mode, read flags and waits decide when to go on. The fixtures run it with a
 * scenario machine and fake members that write their calls into one trace, so a test compares the
 * exact call sequence as well as the state left behind. The trace keeps growing until ClearTrace,
 * so setup that leaves entries must be followed by it. The message log is a singleton that tests
 * and system share. The record tests hold the saved layout to a byte sequence built by hand.
 */
#include "game/novel/NovelSystem.h"
#include "engine/core/QZSingleton.h"
#include "game/novel/MessageLogManager.h"
#include "game/state/ConfigDataManager.h"
#include "tests/game/novel/NovelTestSupport.h"
#include "tests/game/state/StateTestSupport.h"
#include "tools/save/PayloadBuilder.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using qztest::Bytes;
using qztest::Trace;

constexpr char kFile[] = "bin\\test.bin";

// The same instance the system writes to, so a line shown through the system can be read back
// here, and a line added here is what the system replays.
CMessageLogManager& Log() {
    return *CQZSingleton<CMessageLogManager>::GetInstance();
}

// Puts a line straight into the log's ring, past ShowMessage, so nothing is wrapped, drawn or
// played and no auto wait is added.
void AddLogLine(std::string name, std::string key, std::string text, std::string voice) {
    Log().GetRing().Push().Set(name, key, text, voice);
}

// Base fixture for the tests below. It adds only shortcuts for the two inputs that many cases
// vary: the current file and the wait tables.
class NovelSystem : public qztest::NovelTest {
protected:
    // The machine runs the file: the current message is (that file, the system's number).
    void SetCurrentFile(const std::string& name) {
        // One zero word is enough, since only the name attached to the code matters for looking up
        // read flags. The helper does not run the code.
        Cpu().SetCode(qztest::Code(qztest::Words({0}), name));
        Cpu().Jump(0);
    }
    // Both tables are emptied before their single entry is added, so a second call in the same
    // test replaces the earlier values instead of appending to them.
    void SetTables(uint32_t interval, uint32_t autoWait) {
        Config().InitIntervalRenderingText();
        Config().AddIntervalRenderingText(interval);
        Config().InitWaitFrameAutoSkipMode();
        Config().AddWaitFrameAutoSkipMode(autoWait);
    }
};

// Auto wait: interval I, wrapped bytes L, auto-mode wait A, voice frames V.

struct AutoWaitCase {
    uint32_t interval;
    size_t length;
    uint32_t autoWait;
    int32_t voiceFrames; // -1: no voice
    bool voiceOff;
    // Counter value set up before the message is shown; 0 means no earlier wait is requested at
    // all.
    int32_t before;
    int32_t after;
};

// GoogleTest finds PrintTo by argument-dependent lookup and uses it in failure output; without it
// a case would be shown as raw bytes.
void PrintTo(const AutoWaitCase& c, std::ostream* out) {
    *out << "I=" << c.interval << " L=" << c.length << " A=" << c.autoWait << " V=" << c.voiceFrames
         << (c.voiceOff ? " off" : "") << " before=" << c.before;
}

class AutoWait : public NovelSystem, public testing::WithParamInterface<AutoWaitCase> {};

TEST_P(AutoWait, TakesTheLongestOfTextAndVoiceAndNeverShortens) {
    const AutoWaitCase& c = GetParam();
    // The auto wait is 0 while the earlier value is set, so that A cannot be added to it; the
    // case's own A goes in afterwards.
    SetTables(c.interval, 0);
    if (c.before != 0) {
        System().ExtendAutoWait(c.before);
    }
    SetTables(c.interval, c.autoWait);
    Config().SetConfigValue(10, c.voiceOff ? 0 : 1);
    m_members.voice->lengthFrames = c.voiceFrames;
    System().ShowMessage(std::string(c.length, 'a'), "K", "", c.voiceFrames < 0 ? "" : "v.ogg");
    EXPECT_EQ(System().GetAutoCounter(), c.after);
}

// All zeros still give the minimum of 10. With I=2 and A=30, 40 bytes give 20 * 2 + 30 = 70, and
// 41 bytes also halve to 20 and give 70. A voice of 100 frames beats the text's 10 and gives 130,
// but with the voice off only 10 + 30 = 40 remains. An earlier 200 outlasts a new wait of 10. An
// interval of 0xFFFFFFFF over 200 bytes goes far past 32 bits and has to stop at INT32_MAX instead
// of wrapping round.
INSTANTIATE_TEST_SUITE_P(Table, AutoWait,
                         testing::Values(AutoWaitCase{0, 0, 0, -1, false, 0, 10},
                                         AutoWaitCase{2, 40, 30, -1, false, 0, 70},
                                         AutoWaitCase{2, 41, 30, -1, false, 0, 70},
                                         AutoWaitCase{1, 10, 0, -1, false, 200, 200},
                                         AutoWaitCase{1, 20, 30, 100, false, 0, 130},
                                         AutoWaitCase{2, 40, 30, 5, false, 0, 70},
                                         AutoWaitCase{1, 20, 30, 100, true, 0, 40},
                                         AutoWaitCase{0xFFFFFFFF, 200, 0, -1, false, 0,
                                                      INT32_MAX}));

TEST_F(NovelSystem, AutoWaitCountsTheWrappedBytesIndentsIncluded) {
    SetTables(10, 0);
    System().SetWordWrap(2, 0, true);
    // "abcd\n" + full-width space + "ef": 9 bytes, 4 characters' worth.
    System().ShowMessage("abcdef", "", "N", "");
    // 9 / 2 is 4, and 4 * 10 gives 40. Counting the 6 bytes before wrapping, or the 7 with the
    // line break but no indent, would give 30, so the value shows which text is measured.
    EXPECT_EQ(System().GetAutoCounter(), 40);
}

TEST_F(NovelSystem, AutoModeStartsAtZeroAndTheCounterStopsThere) {
    // A request below 10 is raised to 10, which leaves a nonzero counter for the switch to auto
    // mode to clear.
    System().ExtendAutoWait(2);
    EXPECT_EQ(System().GetAutoCounter(), 10);
    System().SendCommand(1);
    EXPECT_EQ(System().GetReadMode(), kReadAuto);
    EXPECT_EQ(System().GetAutoCounter(), 0);
    // A negative request is raised to the same minimum; it does not shorten anything.
    System().ExtendAutoWait(-8);
    EXPECT_EQ(System().GetAutoCounter(), 10);
    std::vector<int32_t> counts;
    // Ten updates bring the counter from 10 to 0; the two further ones show that it stays there
    // and does not turn negative.
    for (int frame = 0; frame < 12; ++frame) {
        System().UpdateAutoWait();
        counts.push_back(System().GetAutoCounter());
    }
    EXPECT_EQ(counts, (std::vector<int32_t>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, 0}));
}

// Skipping and read flags.

struct SkipCase {
    int32_t fastSkip;
    bool read;
    int32_t mode;
    bool ctrl;
    // Expected answer of IsSkipActive.
    bool active;
    // Read mode after the question has been asked, which can differ from the mode before it.
    int32_t after;
};

void PrintTo(const SkipCase& c, std::ostream* out) {
    *out << "fast=" << c.fastSkip << " read=" << c.read << " mode=" << c.mode << " ctrl=" << c.ctrl;
}

class Skip : public NovelSystem, public testing::WithParamInterface<SkipCase> {};

// Skipping needs skip mode or the held key, and in both cases either a read message or fast skip.
TEST_P(Skip, StopsAtUnreadTextUnlessFastSkipIsOn) {
    const SkipCase& c = GetParam();
    Config().SetConfigValue(CFG_ENABLE_FAST_SKIP, c.fastSkip);
    SetCurrentFile(kFile);
    System().SetMessageNumber(3);
    if (c.read) {
        Config().GetReadedFlags().SetRead(kFile, 3);
    }
    // Another file's read message is not this one.
    Config().GetReadedFlags().SetRead("bin\\other.bin", 3);
    if (c.mode == kReadSkip) {
        System().SetSkipMode();
    } else if (c.mode == kReadAuto) {
        System().SetAutoMode();
    }
    m_input.skipHeld = c.ctrl;
    // The question has a side effect: in skip mode on text that may not be skipped it puts the
    // mode back to normal. The mode therefore has to be checked after this call.
    EXPECT_EQ(System().IsSkipActive(), c.active);
    EXPECT_EQ(System().GetReadMode(), c.after);
}

// Only skip mode is dropped on unread text. In the third row the key is held in auto mode: nothing
// is skipped, yet auto mode survives. In the last row fast skip lets the key pass over unread text
// while the mode stays normal.
INSTANTIATE_TEST_SUITE_P(Table, Skip,
                         testing::Values(SkipCase{0, false, kReadSkip, false, false, kReadNormal},
                                         SkipCase{0, false, kReadNormal, true, false, kReadNormal},
                                         SkipCase{0, false, kReadAuto, true, false, kReadAuto},
                                         SkipCase{0, true, kReadSkip, false, true, kReadSkip},
                                         SkipCase{0, true, kReadNormal, true, true, kReadNormal},
                                         SkipCase{0, true, kReadAuto, false, false, kReadAuto},
                                         SkipCase{1, false, kReadSkip, false, true, kReadSkip},
                                         SkipCase{1, false, kReadNormal, true, true, kReadNormal}));

// The steps build on each other: the input, the counter and the read flags carry over from one
// block to the next.
TEST_F(NovelSystem, AdvanceFollowsTheReadMode) {
    SetCurrentFile(kFile);
    // Normal: the input's request.
    EXPECT_FALSE(System().IsAdvanceRequested());
    m_input.next = true;
    EXPECT_TRUE(System().IsAdvanceRequested());
    // Auto: the counter alone.
    System().SetAutoMode();
    // The counter is 0 at this point, so auto mode asks to go on at once.
    EXPECT_TRUE(System().IsAdvanceRequested());
    // Even a request of 0 frames raises the counter to 10. The input's request is still set here,
    // so the false that follows shows that auto mode ignores it.
    System().ExtendAutoWait(0);
    EXPECT_FALSE(System().IsAdvanceRequested());
    m_input.next = false;
    EXPECT_FALSE(System().IsAdvanceRequested());
    // Skip on read text: always; on unread text it falls back to normal, without a request.
    Config().GetReadedFlags().SetRead(kFile, 0);
    System().SetSkipMode();
    EXPECT_TRUE(System().IsAdvanceRequested());
    // Message 1 has no read flag, so the call ends skip mode. The input's request was withdrawn
    // above, so normal mode has nothing to report either.
    System().SetMessageNumber(1);
    EXPECT_FALSE(System().IsAdvanceRequested());
    EXPECT_EQ(System().GetReadMode(), kReadNormal);
    // Skipping by the key, in normal mode on read text.
    System().SetMessageNumber(0);
    m_input.skipHeld = true;
    EXPECT_TRUE(System().IsAdvanceRequested());
}

// CanSkipWait needs active skipping and also bit 0 of the machine's flags. Skipping over read text
// is not enough by itself.
TEST_F(NovelSystem, WaitsAreCutShortOnlyWithTheScenariosLeave) {
    SetCurrentFile(kFile);
    Config().GetReadedFlags().SetRead(kFile, 0);
    System().SetSkipMode();
    EXPECT_FALSE(System().CanSkipWait());
    // The direction wait is over while no one-shot direction runs.
    EXPECT_TRUE(System().IsDirectionWaitOver());
    m_members.direction->dynamicRunning = true;
    EXPECT_FALSE(System().IsDirectionWaitOver());
    // The script runs under the same file name, so the message still counts as read and only the
    // flags change. 2 leaves bit 0 clear; 3 sets it.
    Run("vflags 2\nstop\n", kFile);
    EXPECT_FALSE(System().CanSkipWait());
    Run("vflags 3\nstop\n", kFile);
    EXPECT_TRUE(System().CanSkipWait());
    // The one-shot direction is still running, so the wait is over only because it may be skipped.
    // Back in normal mode the same call returns false again.
    EXPECT_TRUE(System().IsDirectionWaitOver());
    System().SetNormalMode();
    EXPECT_FALSE(System().CanSkipWait());
    EXPECT_FALSE(System().IsDirectionWaitOver());
}

// Read flags are looked up by the file the machine is in now, together with the message number.
// After callfile that is the called file, not the one that started it.
TEST_F(NovelSystem, ANestedFilesReadMessageCountsNotItsCallers) {
    Config().SetConfigValue(CFG_ENABLE_FAST_SKIP, 0);
    Config().GetReadedFlags().SetRead("bin\\inner.bin", 2);
    m_files.Add("bin\\inner.bin", qztest::Assemble("msgno 2\nstop\n", VmMachine::Novel));
    // The doubled backslashes are for two readers: C++ turns four into two, and the assembler
    // turns those into the one in the file name.
    Run("msgno 5\ncallfile \"bin\\\\inner.bin\"\nstop\n", "bin\\outer.bin");
    EXPECT_EQ(System().GetCurrentFileName(), "bin\\inner.bin");
    System().SetSkipMode();
    EXPECT_TRUE(System().IsSkipActive());
    Config().GetReadedFlags().SetRead("bin\\outer.bin", 5);
    Run("msgno 5\nstop\n", "bin\\outer.bin");
    EXPECT_TRUE(System().IsSkipActive());
    // Number 2 is read in the inner file only, so in the outer file it is unread and skipping
    // stops.
    Run("msgno 2\nstop\n", "bin\\outer.bin");
    EXPECT_FALSE(System().IsSkipActive());
}

// Without code (a first load that failed) the current file is "".
TEST_F(NovelSystem, WithoutCodeTheCurrentFileIsEmpty) {
    // This factory supplies no members, so the system has to manage without windows, buffers or a
    // voice.
    INovelMemberFactory none;
    CNovelSystem bare(none);
    EXPECT_EQ(bare.GetCurrentFileName(), "");
    Config().GetReadedFlags().SetRead("", 0);
    bare.SetSkipMode();
    EXPECT_TRUE(bare.IsSkipActive());
    bare.SetMessageNumber(1);
    EXPECT_FALSE(bare.IsSkipActive());
    EXPECT_EQ(bare.GetReadMode(), kReadNormal);
    // There is no message window to drive; the call only has to return.
    bare.ApplyButtonMask(0xFF);
}

// Voices through the speaker's settings.

struct VoiceCase {
    const char* name;
    const char* key;
    int32_t enable;
    int32_t volume;
    // Whether a default setting is registered for keys that have none of their own.
    bool defaultSet;
    const char* file;
    Trace trace;
    // Whether the voice's 100 frames are expected to reach the auto counter.
    bool extended;
};

void PrintTo(const VoiceCase& c, std::ostream* out) {
    *out << c.name;
}

class VoiceGate : public NovelSystem, public testing::WithParamInterface<VoiceCase> {};

TEST_P(VoiceGate, PlaysOnlyWhatTheSettingsAllow) {
    const VoiceCase& c = GetParam();
    CCharacterInfoManager& characters = System().GetCharacterInfo();
    if (c.defaultSet) {
        characters.SetDefaultCharSetting(7, 2, 8);
    }
    // The first number is the config entry with the volume, the third the one with the on/off
    // switch. Both keys share these two entries and differ only in the middle number.
    characters.SetCharSetting("hero", 9, 3, 10);
    characters.SetCharSetting("tiny", 9, 4, 10);
    Config().InitConfigValue(7, 60);
    Config().InitConfigValue(8, 1);
    // Entries 9 and 10 matter only to these two keys. An unknown key takes its volume from entry 7
    // and its switch from entry 8, both set just above.
    if (std::strcmp(c.key, "hero") == 0 || std::strcmp(c.key, "tiny") == 0) {
        Config().SetConfigValue(10, c.enable);
        Config().SetConfigValue(9, c.volume);
    }
    m_members.voice->lengthFrames = 100;
    ClearTrace();
    System().PlayVoice(c.key, c.file);
    EXPECT_EQ(m_trace, c.trace);
    EXPECT_EQ(System().GetAutoCounter(), c.extended ? 100 : 0);
}

// Only a switch value of exactly 1 lets a voice through; 2 counts as off. A switch that is off or
// a volume of 0 stops the call before the load, hence the empty traces. An empty or missing file
// does reach Load, but neither Play nor the wait follows. A key without settings uses the default,
// and without a default nothing is loaded.
INSTANTIATE_TEST_SUITE_P(
    Table, VoiceGate,
    testing::Values(
        VoiceCase{"hero",
                  "hero",
                  1,
                  80,
                  true,
                  "v.ogg",
                  {"Voice.Load(v.ogg)", "Voice.Play(80, 50)"},
                  true},
        VoiceCase{"switched_off", "hero", 0, 80, true, "v.ogg", {}, false},
        VoiceCase{"switch_not_1", "hero", 2, 80, true, "v.ogg", {}, false},
        VoiceCase{"volume_0", "hero", 1, 0, true, "v.ogg", {}, false},
        VoiceCase{"default",
                  "who",
                  1,
                  60,
                  true,
                  "v.ogg",
                  {"Voice.Load(v.ogg)", "Voice.Play(60, 100)"},
                  true},
        VoiceCase{"no_voice", "hero", 1, 80, true, "", {"Voice.Load()"}, false},
        VoiceCase{
            "missing", "hero", 1, 80, true, "missing.ogg", {"Voice.Load(missing.ogg)"}, false},
        VoiceCase{"max_below_1",
                  "tiny",
                  1,
                  80,
                  true,
                  "v.ogg",
                  {"Voice.Load(v.ogg)", "Voice.Play(80, 0)"},
                  true},
        VoiceCase{"default_never_set", "who", 1, 60, false, "v.ogg", {}, false}),
    [](const testing::TestParamInfo<VoiceCase>& info) { return std::string(info.param.name); });

TEST_F(NovelSystem, ReplayPlaysTheNewestLinesVoiceWithoutExtending) {
    // With an empty log the call has nothing to replay and only has to return; its trace is
    // cleared before the first comparison.
    System().ReplayVoice();
    AddLogLine("N", "K", "old", "old.ogg");
    AddLogLine("N", "K", "new", "");
    m_members.voice->lengthFrames = 100;
    ClearTrace();
    // The newest line has no voice.
    System().ReplayVoice();
    // The older line's old.ogg is not used as a fallback.
    EXPECT_EQ(m_trace, Trace{});
    AddLogLine("N", "K", "newest", "r.ogg");
    System().ReplayVoice();
    EXPECT_EQ(m_trace, (Trace{"Voice.Load(r.ogg)", "Voice.Play(80, 50)"}));
    // The voice is 100 frames long, yet a replay leaves the counter alone, unlike PlayVoice.
    EXPECT_EQ(System().GetAutoCounter(), 0);
    // Through the same switches.
    Config().SetConfigValue(10, 0);
    ClearTrace();
    System().ReplayVoice();
    EXPECT_EQ(m_trace, Trace{});
}

TEST_F(NovelSystem, LogVoicesPlayWhateverTheSwitchesSay) {
    AddLogLine("N", "K", "one", "one.ogg");
    AddLogLine("N", "K", "two", "");
    Log().AddRow(5, 6);
    Log().AddRow(2, 3);
    Config().SetConfigValue(10, 0);
    m_members.voice->lengthFrames = 100;
    ClearTrace();
    // Index 0 is the newest line, which has no voice, and 7 is past the lines there are. Neither
    // may load anything.
    System().PlayLogVoice(0);
    System().PlayLogVoice(7);
    EXPECT_EQ(m_trace, Trace{});
    // Plays although entry 10, the switch for this key, is 0. ReplayVoice stays silent under the
    // same setting.
    System().PlayLogVoice(1);
    EXPECT_EQ(m_trace, (Trace{"Voice.Load(one.ogg)", "Voice.Play(80, 50)"}));
    EXPECT_EQ(System().GetAutoCounter(), 0);
    // A key whose settings were never set keeps the voice off.
    AddLogLine("N", "nobody", "three", "three.ogg");
    ClearTrace();
    System().PlayLogVoice(0);
    EXPECT_EQ(m_trace, Trace{});
}

TEST_F(NovelSystem, StopVoiceStopsTheBuffersVoice) {
    System().StopVoice();
    EXPECT_EQ(m_trace, Trace{"Voice.Stop()"});
}

// Buttons and requests.

struct CommandCase {
    uint32_t code;
    // The system is passed in because these lambdas are written in a table outside the fixture and
    // cannot use its members.
    std::function<void(CNovelSystem&)> check;
};

class Command : public NovelSystem, public testing::WithParamInterface<CommandCase> {};

// Four lines, one row and an offset of 1 leave the log room to scroll both ways, so either scroll
// command shows as a change.
TEST_P(Command, DoesWhatItsButtonMeans) {
    for (int n = 0; n < 4; ++n) {
        AddLogLine("N", "K", "t" + std::to_string(n), "c.ogg");
    }
    Log().AddRow(5, 6);
    Log().ScrollBy(1);
    ClearTrace();
    System().SendCommand(GetParam().code);
    GetParam().check(System());
}

int32_t Offset() {
    return Log().GetOffset();
}

// Commands 8 and 9 move the log offset from 1 to 0 and to 2. The codes 10 and 0xFFFFFFFF belong to
// no command and must leave request, read mode and offset as they were. Command 0 checks only the
// stored mode; the read flags come in when IsSkipActive is asked.
INSTANTIATE_TEST_SUITE_P(
    Table, Command,
    testing::Values(
        CommandCase{0, [](CNovelSystem& s) { EXPECT_EQ(s.GetReadMode(), kReadSkip); }},
        CommandCase{1, [](CNovelSystem& s) { EXPECT_EQ(s.GetReadMode(), kReadAuto); }},
        CommandCase{2, [](CNovelSystem& s) { EXPECT_EQ(s.GetRequest(), kRequestLog); }},
        CommandCase{3,
                    [](CNovelSystem& s) {
                        EXPECT_EQ(s.GetRequest(), kRequestNone);
                        EXPECT_EQ(s.GetAutoCounter(), 0);
                    }},
        CommandCase{4, [](CNovelSystem& s) { EXPECT_EQ(s.GetRequest(), kRequestSystemDialog1); }},
        CommandCase{5, [](CNovelSystem& s) { EXPECT_EQ(s.GetRequest(), kRequestCG); }},
        CommandCase{6, [](CNovelSystem& s) { EXPECT_EQ(s.GetRequest(), kRequestSystemDialog2); }},
        CommandCase{7, [](CNovelSystem& s) { EXPECT_EQ(s.GetRequest(), kRequestSystemDialog3); }},
        CommandCase{8, [](CNovelSystem&) { EXPECT_EQ(Offset(), 0); }},
        CommandCase{9, [](CNovelSystem&) { EXPECT_EQ(Offset(), 2); }},
        CommandCase{10,
                    [](CNovelSystem& s) {
                        EXPECT_EQ(s.GetRequest(), kRequestNone);
                        EXPECT_EQ(s.GetReadMode(), kReadNormal);
                        EXPECT_EQ(Offset(), 1);
                    }},
        CommandCase{0xFFFFFFFF,
                    [](CNovelSystem& s) {
                        EXPECT_EQ(s.GetRequest(), kRequestNone);
                        EXPECT_EQ(s.GetReadMode(), kReadNormal);
                        EXPECT_EQ(Offset(), 1);
                    }}),
    [](const testing::TestParamInfo<CommandCase>& info) {
        // GoogleTest allows only letters, digits and underscores in these names, and they must be
        // unique, so the code itself serves as the suffix.
        return "code_" + std::to_string(info.param.code);
    });

TEST_F(NovelSystem, ReplayCommandReplaysTheVoice) {
    AddLogLine("N", "K", "t", "c.ogg");
    System().SendCommand(3);
    EXPECT_EQ(m_trace, (Trace{"Voice.Load(c.ogg)", "Voice.Play(80, 50)"}));
}

// SendCommand and SetRequest write to the same slot, so the load request replaces the dialog
// request. TakeRequest empties the slot as it returns the value, while GetRequest only looks.
TEST_F(NovelSystem, OneRequestSlotTheLastWriteWins) {
    EXPECT_EQ(System().TakeRequest(), kRequestNone);
    System().SendCommand(4);
    System().SetRequest(kRequestLoad);
    EXPECT_EQ(System().TakeRequest(), kRequestLoad);
    EXPECT_EQ(System().TakeRequest(), kRequestNone);
    EXPECT_EQ(System().GetRequest(), kRequestNone);
}

TEST_F(NovelSystem, ButtonsAreEnabledByTheMask) {
    // 0x209 has bits 9, 3 and 0 set. A query succeeds when at least one of its bits is set: 0x31
    // passes through bit 0 alone, and 0 can match nothing.
    System().SetButtonMask(0x209);
    EXPECT_TRUE(System().IsButtonEnabled(0x200));
    EXPECT_TRUE(System().IsButtonEnabled(8));
    EXPECT_TRUE(System().IsButtonEnabled(0x30 | 1));
    EXPECT_FALSE(System().IsButtonEnabled(0x10));
    EXPECT_FALSE(System().IsButtonEnabled(0));
}

// Builds the trace of one full pass: all 32 controls of window 0 in ascending order, each with its
// own bit, so disabled controls are expected to be set as well.
Trace Controls(uint32_t bits) {
    Trace trace;
    for (int i = 0; i < 32; ++i) {
        trace.push_back("Window[0].EnableControl(" + std::to_string(i) + ", " +
                        std::to_string(bits >> i & 1u) + ")");
    }
    return trace;
}

TEST_F(NovelSystem, ApplyButtonMaskDrivesTheMessageWindowsControls) {
    SetCurrentFile(kFile);
    System().SetButtonMask(0x8000000F);
    Config().GetReadedFlags().SetRead(kFile, 0);
    // The argument is combined with the stored mask: 0x8000010B & 0x8000000F is 0x8000000B. Bit 8
    // drops out because the stored mask lacks it.
    System().ApplyButtonMask(0x8000010B);
    EXPECT_EQ(m_trace, Controls(0x8000000B));
    // Unread text with fast skip off: no skip button.
    System().SetMessageNumber(1);
    ClearTrace();
    System().ApplyButtonMask(0x8000010B);
    // Bit 1 is cleared on top of the combined mask, turning 0xB into 0x9 in the low digits. Fast
    // skip brings it back below without the message being read.
    EXPECT_EQ(m_trace, Controls(0x80000009));
    Config().SetConfigValue(CFG_ENABLE_FAST_SKIP, 1);
    ClearTrace();
    System().ApplyButtonMask(0x8000010B);
    EXPECT_EQ(m_trace, Controls(0x8000000B));
    // Without window 0 nothing is applied.
    m_members.windows->Remove(0);
    ClearTrace();
    System().ApplyButtonMask(0xFF);
    EXPECT_EQ(m_trace, Trace{});
}

// The text path.

TEST_F(NovelSystem, ShowMessageLaysOutLogsAndVoicesInThatOrder) {
    System().SetWordWrap(2, 0, true);
    System().ShowMessage("abcdef", "K", "Nm", "v.ogg");
    // The literal is split because a hex escape takes in every hex digit that follows; joined up,
    // the e and f would become part of \x40.
    const std::string wrapped = "abcd\n\x81\x40"
                                "ef";
    // Buffer 0 takes the message and starts with one character revealed; buffer 1 takes the name
    // and shows it whole at once. The voice comes after both.
    EXPECT_EQ(m_trace,
              (Trace{"Text[0].Begin()", "Text[0].ClearTexture()",
                     "Text[0].SetText(" + wrapped + ", 255, 255, 255)", "Text[0].End()",
                     "Text[0].SetRevealCount(1)", "Text[1].Begin()", "Text[1].ClearTexture()",
                     "Text[1].SetText(Nm, 255, 255, 255)", "Text[1].End()", "Text[1].RevealAll()",
                     "Voice.Load(v.ogg)", "Voice.Play(80, 50)"}));
    ASSERT_EQ(Log().GetCount(), 1);
    EXPECT_EQ(Log().GetName(0), "Nm");
    EXPECT_EQ(Log().GetRing().At(0).key, "K");
    // The log keeps the text as wrapped, with line break and indent, so it can be shown again in
    // the same layout.
    EXPECT_EQ(Log().GetText(0), wrapped);
    EXPECT_EQ(Log().GetVoice(0), "v.ogg");
}

TEST_F(NovelSystem, OnlyANamedLineWithTheFlagOnGetsTheIndent) {
    System().SetWordWrap(2, 0, true);
    // The flag is on but the name is empty, so the second line starts at the margin. The next call
    // turns this round: a name, but no flag.
    System().ShowMessage("abcdef", "", "", "");
    EXPECT_EQ(Log().GetText(0), "abcd\nef");
    System().SetWordWrap(2, 0, false);
    System().ShowMessage("abcdef", "", "Nm", "");
    EXPECT_EQ(Log().GetText(0), "abcd\nef");
    // WrapNamedText takes no name and follows the flag alone.
    EXPECT_EQ(System().WrapNamedText("abcdef"), "abcd\nef");
    System().SetWordWrap(2, 0, true);
    EXPECT_EQ(System().WrapNamedText("abcdef"), "abcd\n\x81\x40"
                                                "ef");
}

TEST_F(NovelSystem, SetWordWrapDoublesTheWidths) {
    EXPECT_TRUE(System().IsNamedWrap());
    // Widths are given in full-width characters and kept in bytes: 20 becomes 40, and the
    // pull-back limit is (20 + 2) * 2 = 44.
    System().SetWordWrap(20, 2, false);
    EXPECT_EQ(System().GetWordWrap().GetLineWidth(), 40);
    EXPECT_EQ(System().GetWordWrap().GetPullBackWidth(), 44);
    EXPECT_FALSE(System().IsNamedWrap());
    // The list is emptied first, so that the count of 2 comes from the two characters of "ab"
    // alone.
    System().ClearNotHeadString();
    System().AddNotHeadString("ab");
    EXPECT_EQ(System().GetWordWrap().GetNotHeadCount(), 2u);
    System().ClearNotTailString();
    EXPECT_EQ(System().GetWordWrap().GetNotTailCount(), 0u);
}

TEST_F(NovelSystem, RevealingStopsAtTheCharacterCount) {
    // The buffer counts 3 characters here, as the space is not one of them. The first is revealed
    // at once, so two more steps succeed and the third reports the end.
    System().SetMessageText("ab c", "");
    qztest::FakeTextBuffer& message = m_members.buffers->At(0);
    EXPECT_EQ(message.revealCount, 1u);
    EXPECT_TRUE(System().RevealNextChar());
    EXPECT_TRUE(System().RevealNextChar());
    EXPECT_FALSE(System().RevealNextChar());
    EXPECT_EQ(message.revealCount, 3u);
    System().SetMessageText("abcdef", "");
    System().RevealAllChars();
    EXPECT_EQ(message.revealCount, 6u);
    // This sets the count to 0xFFFFFFFF, past any character count. Neither call may bring it back
    // down to 6.
    message.RevealAll();
    EXPECT_FALSE(System().RevealNextChar());
    System().RevealAllChars();
    EXPECT_EQ(message.revealCount, 0xFFFFFFFFu);
    // A message buffer that does not exist.
    System().SetTextBufferForMessageWindow(40, 41);
    EXPECT_FALSE(System().RevealNextChar());
    ClearTrace();
    System().SetMessageText("x", "y");
    System().ClearMessage();
    EXPECT_EQ(m_trace, Trace{});
}

TEST_F(NovelSystem, ClearMessageEmptiesBothBuffers) {
    System().ClearMessage();
    EXPECT_EQ(m_trace, (Trace{"Text[0].Begin()", "Text[0].ResetChars()", "Text[0].ClearTexture()",
                              "Text[0].End()", "Text[1].Begin()", "Text[1].ResetChars()",
                              "Text[1].ClearTexture()", "Text[1].End()"}));
}

// Scenario and scene.

TEST_F(NovelSystem, LoadScenarioStartsTheFileAndResetsOnlyTheSystemsNumber) {
    m_files.Add("bin\\story.bin", qztest::Assemble("result 9\nstop\n", VmMachine::Novel));
    // Leaves both message numbers at 7 and two different waits running, so it can be seen which of
    // them the load resets.
    Run("msgno 7\nwait 5\ntwait 3\nstop\n", kFile);
    ASSERT_EQ(Cpu().GetWait(), 5u);
    ASSERT_TRUE(System().LoadScenario("bin\\story.bin"));
    EXPECT_EQ(System().GetCurrentFileName(), "bin\\story.bin");
    EXPECT_EQ(Cpu().GetPointer().GetOffset(), 0u);
    EXPECT_EQ(Cpu().GetWait(), 0u);
    EXPECT_EQ(System().GetMessageNumber(), 0);
    EXPECT_EQ(System().GetScenarioName(), "bin\\story.bin");
    // The machine keeps its own message number and its timed wait across the load; only the
    // ordinary wait and the system's number go back to 0.
    EXPECT_EQ(Cpu().GetMessageNumber(), 7u);
    EXPECT_EQ(Cpu().GetTimedWait(), 3u);
    // Comes last because it moves the machine on; the result 9 proves that the new file's code is
    // what runs.
    EXPECT_EQ(Cpu().Run(), 9);
}

TEST_F(NovelSystem, AFailedLoadScenarioChangesNothing) {
    Run("msgno 7\nwait 5\nstop\nstop\n", kFile);
    const uint32_t offset = Cpu().GetPointer().GetOffset();
    EXPECT_FALSE(System().LoadScenario("bin\\missing.bin"));
    EXPECT_EQ(System().GetCurrentFileName(), kFile);
    EXPECT_EQ(Cpu().GetPointer().GetOffset(), offset);
    EXPECT_EQ(Cpu().GetWait(), 5u);
    EXPECT_EQ(System().GetMessageNumber(), 7);
    // No scenario has been loaded through the system: Run gives the machine its code without
    // setting this name.
    EXPECT_EQ(System().GetScenarioName(), "");
}

TEST_F(NovelSystem, ResetClearsTheSceneMembersAndLeavesTheStoryState) {
    System().AddRenderBufferLayer(3, 0);
    System().AddRenderBufferLayer(5, 1);
    ASSERT_EQ(System().GetRenderBufferLayerCount(), 2u);
    EXPECT_EQ(System().GetRenderBufferLayer(1)->layer, 5u);
    EXPECT_EQ(System().GetRenderBufferLayer(1)->buffer, 1u);
    // An index equal to the count gives an empty optional, not the last layer.
    EXPECT_FALSE(System().GetRenderBufferLayer(2).has_value());
    System().SetRequest(kRequestLog);
    System().SetAutoMode();
    System().SetWaitKind(kWaitChoice);
    System().SetButtonMask(0x19);
    System().SetSystemDialog(1, "sys2.as");
    System().Reset();
    // The trace was not cleared before, so this also shows that the setters above reach no member.
    EXPECT_EQ(m_trace, (Trace{"Renderers.Clear()", "Windows.Reset()", "TextBuffers.Clear()"}));
    EXPECT_EQ(System().GetRenderBufferLayerCount(), 0u);
    EXPECT_FALSE(System().GetRenderBufferLayer(0).has_value());
    EXPECT_EQ(System().GetRequest(), kRequestNone);
    EXPECT_EQ(System().GetReadMode(), kReadAuto);
    EXPECT_EQ(System().GetWaitKind(), kWaitChoice);
    EXPECT_EQ(System().GetButtonMask(), 0x19u);
    EXPECT_EQ(System().GetSystemDialog(1).script, "sys2.as");
    EXPECT_EQ(System().GetSystemDialog(1).flag, 1);
    // The buffers are gone until the settings script makes new ones.
    EXPECT_EQ(Log().GetTextBufferManagerPort(), System().GetTextBuffers());
    ClearTrace();
    System().SetMessageText("a", "b");
    EXPECT_EQ(m_trace, Trace{});
    ClearTrace();
    System().ClearMessage();
    System().ClearRenderBufferLayers();
    EXPECT_EQ(m_trace, Trace{});
}

TEST_F(NovelSystem, MembersAndTheLogAreWiredAtConstruction) {
    EXPECT_EQ(Log().GetTextBufferManagerPort(), m_members.buffers);
    EXPECT_EQ(System().GetVoiceBufferPort(), m_members.voice);
    EXPECT_EQ(CSavedObjectRegistry<_tagSaveData>::Get().Find(CSaveDataKey("NovelSystem", 0)),
              &System());
    // Destroying the system has to detach it from both the log and the save registry, since these
    // outlive it and would keep dangling pointers. The checks that follow go through those two
    // only.
    m_system.reset();
    EXPECT_EQ(Log().GetTextBufferManagerPort(), nullptr);
    EXPECT_EQ(CSavedObjectRegistry<_tagSaveData>::Get().Find(CSaveDataKey("NovelSystem", 0)),
              nullptr);
}

// Persistence.

const char kStateCode[] = "twait 9\nvflags 1\nmsgno 4\npush imm:6\nsetpend 0x10\nstop\n";

// Starts each test from a system whose fields hold values that can be told apart, so that swapped
// or skipped fields show up in the bytes.
class NovelRecord : public NovelSystem {
protected:
    NovelRecord() {
        m_files.Add(kFile, qztest::Assemble(kStateCode, VmMachine::Novel));
        EXPECT_TRUE(System().LoadScenario(kFile));
        EXPECT_EQ(Cpu().Run(), 0);
        System().SetWaitKind(kWaitChoice);
        // The script's msgno 4 reaches the system's number as well. Setting -2 after the run makes
        // it differ from the machine's 4 and also covers a negative value.
        System().SetMessageNumber(-2);
        System().SetButtonMask(0x209);
        System().SetSystemDialog(0, "s1.as");
        System().SetSystemDialog(1, "s2.as");
        // Clears only the flag; the script name stays and is still saved.
        System().DisableSystemDialog(1);
        System().SetSystemDialog(2, "s3.as");
    }

    Bytes Record(CNovelSystem& system) {
        SaveDataLoader3::save_ostream out;
        system.Save(out);
        // Copies the bytes out, because the stream and its buffer end with this function.
        return Bytes(out.GetData(), out.GetData() + out.GetSize());
    }

    // Fields 1 to 11 as the record has them, then the members' tags.
    static Bytes Expected() {
        qztools::PayloadBuilder b;
        b.U32(kWaitChoice).U32(uint32_t(-2)).Str(kFile).U32(0x209);
        b.Str("s1.as").Byte(1).Str("s2.as").Byte(0).Str("s3.as").Byte(1);
        // The machine: one level, its name, offset past the stop (2 + 2 + 2 + 3 + 2 + 1
        // words), no return offsets, the pending call at 0x10, reserved, armed.
        b.U32(1).Str(kFile).U32(48).U32(0).U32(0x10).U32(0).Byte(1);
        // The wait counter and the whole stack.
        b.U32(0).U32(6);
        for (int i = 1; i < 256; ++i) {
            b.U32(0);
        }
        // Timed wait, message number, flags.
        b.U32(9).U32(4).U32(1);
        // Renderers, render sources, direction scripts, choices.
        b.U32(0xAAAA).U32(0xBBBB).U32(0xD1D1).U32(0xC4C4);
        return b.Get();
    }

    // The size is separate from the record so that a test can offer just the first bytes of a
    // valid one.
    void Load(CNovelSystem& system, const Bytes& record, uint32_t size) {
        SaveDataLoader3::save_istream in;
        in.Attach(record.data(), size);
        system.Load(in, 0);
    }
};

TEST_F(NovelRecord, MatchesTheHandBuiltRecord) {
    ClearTrace();
    EXPECT_EQ(Record(System()), Expected());
    EXPECT_EQ(m_trace, (Trace{"Renderers.Save()", "RenderSources.Save()", "Direction.Save()",
                              "Choices.Save()"}));
}

TEST_F(NovelRecord, RoundTripsIntoAnotherSystem) {
    // The second system gets its own trace and members, so its loads do not mix with the calls of
    // the fixture's system.
    Trace trace;
    qztest::FakeMembers members(trace);
    CNovelSystem other(members);
    Load(other, Expected(), uint32_t(Expected().size()));
    EXPECT_EQ(trace, (Trace{"Renderers.Load(0xAAAA)", "RenderSources.Load(0xBBBB)",
                            "Direction.Load(0xD1D1)", "Choices.Load(0xC4C4)"}));
    EXPECT_EQ(other.GetWaitKind(), kWaitChoice);
    EXPECT_EQ(other.GetMessageNumber(), -2);
    EXPECT_EQ(other.GetScenarioName(), kFile);
    EXPECT_EQ(other.GetButtonMask(), 0x209u);
    EXPECT_EQ(other.GetSystemDialog(0).script, "s1.as");
    EXPECT_EQ(other.GetSystemDialog(1).flag, 0);
    EXPECT_EQ(other.GetSystemDialog(2).flag, 1);
    EXPECT_EQ(other.GetVCPU().GetTimedWait(), 9u);
    EXPECT_EQ(other.GetVCPU().GetMessageNumber(), 4u);
    EXPECT_EQ(other.GetVCPU().GetFlags(), 1u);
    EXPECT_TRUE(other.GetVCPU().GetPointer().IsPendingCall());
    EXPECT_EQ(other.GetCurrentFileName(), kFile);
    // Saving again has to give the same bytes, which also covers fields without a getter checked
    // above.
    EXPECT_EQ(Record(other), Expected());
}

TEST_F(NovelRecord, WithoutMembersOnlyTheSystemsOwnFieldsAreStored) {
    INovelMemberFactory none;
    CNovelSystem bare(none);
    Bytes expected = Expected();
    // Drops the four member tags at the end, 4 bytes each. A system without members neither reads
    // nor writes them.
    expected.resize(expected.size() - 16);
    Load(bare, expected, uint32_t(expected.size()));
    EXPECT_EQ(bare.GetScenarioName(), kFile);
    EXPECT_EQ(Record(bare), expected);
}

TEST_F(NovelRecord, ATruncatedRecordFailsAndKeepsTheFields) {
    const Bytes full = Expected();
    Trace trace;
    qztest::FakeMembers members(trace);
    CNovelSystem other(members);
    // Values unlike both the defaults and the record's, so a partly applied load or a reset to
    // defaults would show.
    other.SetWaitKind(kWaitTimed);
    other.SetButtonMask(7);
    other.SetSystemDialog(2, "old.as");
    const Bytes before = Record(other);
    // Tries every shorter length, so the data ends once at each byte of each field. No field may
    // take a new value until the whole read has succeeded, since a failed load must leave the
    // state as it was.
    for (uint32_t size = 0; size < full.size(); ++size) {
        EXPECT_THROW(Load(other, full, size), SaveDataLoader3::read_error) << size;
        ASSERT_EQ(Record(other), before) << size;
    }
    EXPECT_EQ(other.GetWaitKind(), kWaitTimed);
    EXPECT_EQ(other.GetSystemDialog(2).script, "old.as");
}

TEST_F(NovelRecord, StringsEndInsideThePayload) {
    // The scenario name runs to the end without its 0 byte.
    qztools::PayloadBuilder b;
    // Stand for the wait kind and the message number, so that reading gets as far as the scenario
    // name.
    b.U32(0).U32(0);
    for (char c : std::string("bin\\unterminated")) {
        b.Byte(uint8_t(c));
    }
    EXPECT_THROW(Load(System(), b.Get(), uint32_t(b.Get().size())), SaveDataLoader3::read_error);
    EXPECT_EQ(System().GetScenarioName(), kFile);
}

TEST_F(NovelSystem, AfterLoadShowsTheNewestLineWholeInNormalMode) {
    AddLogLine("Old", "K", "old line", "");
    AddLogLine("Nm", "K", "new text", "");
    System().SetAutoMode();
    ClearTrace();
    System().AfterLoad();
    EXPECT_EQ(System().GetReadMode(), kReadNormal);
    // The text goes through the usual path, which reveals one character, and is then revealed to
    // the end: 7 characters, as the space in "new text" is not counted. No voice is played.
    EXPECT_EQ(m_trace,
              (Trace{"Renderers.ReapplyAll()", "Text[0].Begin()", "Text[0].ClearTexture()",
                     "Text[0].SetText(new text, 255, 255, 255)", "Text[0].End()",
                     "Text[0].SetRevealCount(1)", "Text[1].Begin()", "Text[1].ClearTexture()",
                     "Text[1].SetText(Nm, 255, 255, 255)", "Text[1].End()", "Text[1].RevealAll()",
                     "Text[0].SetRevealCount(7)"}));
    EXPECT_EQ(m_members.buffers->At(0).revealCount, m_members.buffers->At(0).charCount);
}

TEST_F(NovelSystem, AfterLoadOfAnEmptyLogClearsBothBuffers) {
    System().SetSkipMode();
    System().AfterLoad();
    EXPECT_EQ(System().GetReadMode(), kReadNormal);
    // With no line to show, the same calls as in ClearMessage follow the renderers, so no text
    // from before the load stays on screen.
    EXPECT_EQ(m_trace, (Trace{"Renderers.ReapplyAll()", "Text[0].Begin()", "Text[0].ResetChars()",
                              "Text[0].ClearTexture()", "Text[0].End()", "Text[1].Begin()",
                              "Text[1].ResetChars()", "Text[1].ClearTexture()", "Text[1].End()"}));
}

// A message number from the code indexes a bit vector: one near 2^32 is refused.
TEST_F(NovelSystem, AHugeMessageNumberIsNotMarkedRead) {
    // Has to exist before the run in order to see its allocations. A bit vector reaching this
    // number would need about 512 MiB, far above the 1 MiB limit checked below.
    qztest::ScopedAllocationProbe probe;
    Run("msgno 0xFFFFFFF0\nsetread\njread 0xFFFFFFF0, read\nresult 1\nstop\nread:\nresult 2\n"
        "stop\n",
        kFile);
    EXPECT_LT(probe.Largest(), 1u << 20);
    // 1 means that jread did not jump: the message still counts as unread after setread. The jump
    // would have given 2.
    EXPECT_EQ(Cpu().GetResult(), 1);
    // The refusal comes before an entry for the file is made, so no empty node is left behind.
    EXPECT_EQ(Config().GetReadedFlags().FindNode(kFile), nullptr);
    EXPECT_EQ(m_folder.Count("CReadedFlagManager::SetRead: message 4294967280"), 1);
}

} // namespace
