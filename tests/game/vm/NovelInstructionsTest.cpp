// Every novel instruction, 44 to 131, one row each: a source line with distinct operand values,
// then the sentinel 0x5EED; a jump target yields 0x7A4E instead. The trace shows the calls with
// their arguments in the operands' order; the built components show their state.

#include "engine/core/QZSingleton.h"
#include "game/novel/MessageLogManager.h"
#include "game/state/ConfigDataManager.h"
#include "tests/game/novel/NovelTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using qztest::Trace;

// Result of a line that falls through to the next instruction. It also proves that the operands
// were consumed in full, since a wrong length would make the run miss the result instruction
// behind the line.
constexpr int32_t kOn = 0x5EED;
constexpr int32_t kJumped = 0x7A4E;
// The name under which each row's script runs. The instructions for read flags work on the running
// file, so the setups and checks use the same name.
constexpr char kFile[] = "bin\\test.bin";

// Declared ahead because Step takes the fixture by reference, Row holds Steps, and the fixture in
// turn is parameterized with Row.
class Instructions;
using Step = std::function<void(Instructions&)>;

// One test case. The line is assembled into the frame built by Source, sentinel is the expected
// result, and trace is the complete list of expected calls, so an empty trace states that no call
// is made. The optional setup runs before the trace is cleared, and check runs after the results
// have been compared.
struct Row {
    const char* line;
    int32_t sentinel;
    Trace trace;
    Step setup = nullptr;
    Step check = nullptr;
};

// GoogleTest finds this overload by the argument's type and prints the source line in its
// messages, where it would otherwise dump the bytes of the struct.
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.line;
}

// Runs one Row per test. The steps are free lambdas and not members, so the using-declarations and
// the accessors make public what they need from the fixture.
class Instructions : public qztest::NovelTest, public testing::WithParamInterface<Row> {
public:
    using NovelTest::Config;
    using NovelTest::Cpu;
    using NovelTest::System;
    qztest::FakeMembers& Members() { return m_members; }
    qztest::FakeInput& Input() { return m_input; }
    CMessageLogManager& Log() { return *CQZSingleton<CMessageLogManager>::GetInstance(); }
    using NovelTest::m_folder;
    // The offset of "jumped": where the run stopped when it did not jump.
    uint32_t jumped = 0;
};

// Puts the line ahead of two endings. Falling through gives 0x5EED and stops just before the
// label, while a jump to the label gives 0x7A4E, so the result alone tells whether the jump was
// taken.
std::string Source(const char* line) {
    return std::string("    ") + line + R"(
    result 0x5EED
    stop
jumped:
    result 0x7A4E
    stop
)";
}

// "{jumped}" in an expected call is the label's address.
Trace Expand(const Trace& trace, uint32_t jumped) {
    // Works on a copy, as the rows are constant and the address is known only after the run. With
    // jumped at 40, "Choices.SetTimeout(60, {jumped})" becomes "Choices.SetTimeout(60, 40)". The
    // first mark in a call is replaced, and no row has two in one call.
    Trace out;
    for (std::string call : trace) {
        const std::string mark = "{jumped}";
        if (size_t at = call.find(mark); at != std::string::npos) {
            call.replace(at, mark.size(), std::to_string(jumped));
        }
        out.push_back(call);
    }
    return out;
}

TEST_P(Instructions, RunToTheSentinelWithTheirCalls) {
    const Row& row = GetParam();
    if (row.setup) {
        row.setup(*this);
    }
    // Cleared after the setup, so that calls made while preparing the state do not count as calls
    // of the instruction.
    ClearTrace();
    const int32_t result = Run(Source(row.line), kFile);
    EXPECT_EQ(result, row.sentinel) << row.line;
    // Only a run that fell through has stopped right before the label, where the offset equals its
    // address. After a jump the field stays 0, so a row that expects kJumped must not use {jumped}
    // in its trace.
    if (result == kOn) {
        jumped = Cpu().GetPointer().GetOffset();
    }
    EXPECT_EQ(m_trace, Expand(row.trace, jumped)) << row.line;
    // Comes last because a check may need the label's address, as the one for setpend does.
    if (row.check) {
        row.check(*this);
    }
}

// Marks message n of kFile as read. The jread 4 row finds its message this way and jumps; the
// jnread 5 row marks 4 as well and jumps because 5 is still unread.
void ReadMessage(uint32_t n) {
    CQZSingleton<CConfigDataManager>::GetInstance()->GetReadedFlags().SetRead(kFile, n);
}

// Buffer 0 takes the text of a message and buffer 1 the name, as the msg row shows. Clearing also
// resets the characters, which msg itself does not do before it sets new text.
const Trace kClearMessage = {
    "Text[0].Begin()", "Text[0].ResetChars()", "Text[0].ClearTexture()", "Text[0].End()",
    "Text[1].Begin()", "Text[1].ResetChars()", "Text[1].ClearTexture()", "Text[1].End()",
};

const Row kRows[] = {
    // Music and loop effects.
    {"bgm_load \"m.ogg\"", kOn, {"BGM.GetOtherTrack()", "Track.LoadFile(m.ogg)"}},
    {"bgm_play 1, 0x10000, 0, 2, 500, 0, 1000",
     kOn,
     {"BGM.GetTrack(1)", "Track.SetVolumeIndices(0, 2)", "Track.Play(0, 1000, 500, 65536)"}},
    {"bgm_stop 1", kOn, {"BGM.GetTrack(1)", "Track.Stop()"}},
    {"bgm_swap", kOn, {"BGM.SwapTracks()"}},
    {"bgm_fadeout 1, 30", kOn, {"BGM.GetTrack(1)", "Track.StartFade(30, 0)"}},
    {"bgm_fadein 0, 40", kOn, {"BGM.GetTrack(0)", "Track.StartFade(40, 65536)"}},
    {"lse_load 3, \"l.ogg\"", kOn, {"Slot[3].LoadFile(l.ogg)"}},
    {"lse_play 4, 0x8000, 11, 2",
     kOn,
     {"Slot[4].SetVolumeIndices(11, 2)", "Slot[4].PlayDefault(32768)"}},
    {"lse_stop 5", kOn, {"Slot[5].Stop()"}},
    {"lse_fadeout 6, 7", kOn, {"Slot[6].StartFade(7, 0)"}},
    {"lse_fadein 15, 9", kOn, {"Slot[15].StartFade(9, 65536)"}},
    {"nop55", kOn, {}},
    {"nop56 1.5, 2.5", kOn, {}},
    {"nop57 3.5, 4.5", kOn, {}},
    {"nop58 5.5, 6.5", kOn, {}},
    {"nop59", kOn, {}},
    {"nop60", kOn, {}},

    // Waits, the pending call, commands.
    {"twait 77", kOn, {}, nullptr, [](Instructions& t) { EXPECT_EQ(t.Cpu().GetTimedWait(), 77u); }},
    {"vflags 3", kOn, {}, nullptr, [](Instructions& t) { EXPECT_EQ(t.Cpu().GetFlags(), 3u); }},
    {"setpend jumped",
     kOn,
     {},
     nullptr,
     [](Instructions& t) {
         // An ASSERT, because the target compared next has a meaning only while a call is pending.
         ASSERT_TRUE(t.Cpu().GetPointer().IsPendingCall());
         EXPECT_EQ(t.Cpu().GetPointer().GetPendingTarget(), t.jumped);
     }},
    {"clrpend",
     kOn,
     {},
     [](Instructions& t) { t.Cpu().GetPointer().SetPendingCall(8); },
     [](Instructions& t) { EXPECT_FALSE(t.Cpu().GetPointer().IsPendingCall()); }},
    {"nop65",
     kOn,
     {},
     [](Instructions& t) { t.Cpu().GetPointer().SetPendingCall(8); },
     [](Instructions& t) {
         // The counterpart of clrpend: from the same setup, this instruction has to leave the
         // pending call and its target 8 as they were.
         EXPECT_TRUE(t.Cpu().GetPointer().IsPendingCall());
         EXPECT_EQ(t.Cpu().GetPointer().GetPendingTarget(), 8u);
     }},
    {"sendcmd 1",
     kOn,
     {},
     nullptr,
     [](Instructions& t) { EXPECT_EQ(t.System().GetReadMode(), kReadAuto); }},

    // System dialogs, the mask, the application, read modes.
    {"sysdlg1 \"d1.as\"",
     kOn,
     {},
     nullptr,
     [](Instructions& t) {
         // The instructions count dialogs from 1 and the system state from 0, so sysdlg1 fills
         // entry 0.
         EXPECT_EQ(t.System().GetSystemDialog(0).script, "d1.as");
         EXPECT_EQ(t.System().GetSystemDialog(0).flag, 1);
     }},
    {"sysdlg1_off",
     kOn,
     {},
     [](Instructions& t) { t.System().SetSystemDialog(0, "k.as"); },
     [](Instructions& t) {
         // Switching off clears the flag and keeps the script name.
         EXPECT_EQ(t.System().GetSystemDialog(0).flag, 0);
         EXPECT_EQ(t.System().GetSystemDialog(0).script, "k.as");
     }},
    {"sysdlg2 \"d2.as\"",
     kOn,
     {},
     nullptr,
     [](Instructions& t) {
         EXPECT_EQ(t.System().GetSystemDialog(1).script, "d2.as");
         EXPECT_EQ(t.System().GetSystemDialog(1).flag, 1);
         // Filling entry 1 must not switch on its neighbour.
         EXPECT_EQ(t.System().GetSystemDialog(0).flag, 0);
     }},
    {"sysdlg2_off",
     kOn,
     {},
     [](Instructions& t) { t.System().SetSystemDialog(1, "k.as"); },
     [](Instructions& t) { EXPECT_EQ(t.System().GetSystemDialog(1).flag, 0); }},
    {"sysdlg3 \"d3.as\"",
     kOn,
     {},
     nullptr,
     [](Instructions& t) {
         EXPECT_EQ(t.System().GetSystemDialog(2).script, "d3.as");
         EXPECT_EQ(t.System().GetSystemDialog(2).flag, 1);
     }},
    {"sysdlg3_off",
     kOn,
     {},
     [](Instructions& t) { t.System().SetSystemDialog(2, "k.as"); },
     [](Instructions& t) { EXPECT_EQ(t.System().GetSystemDialog(2).flag, 0); }},
    {"btnmask 0x209",
     kOn,
     {},
     nullptr,
     [](Instructions& t) { EXPECT_EQ(t.System().GetButtonMask(), 0x209u); }},
    {"exitgame", kOn, {"App.RequestClose()"}},
    {"totitle", kOn, {"App.RequestReset()"}},
    {"normalmode 3",
     kOn,
     {},
     [](Instructions& t) { t.System().SetAutoMode(); },
     [](Instructions& t) { EXPECT_EQ(t.System().GetReadMode(), kReadNormal); }},
    {"savecfg", kOn, {"App.SaveConfigFile()"}},

    // Read flags of the file, the log, the snap image.
    {"setfileflag",
     kOn,
     {},
     [](Instructions&) { ReadMessage(0); },
     [](Instructions& t) { EXPECT_EQ(t.Config().GetReadedFlags().GetFileFlag(kFile), 1); }},
    {"jfileflag \"bin\\\\f.bin\", jumped",
     kJumped,
     {},
     [](Instructions& t) {
         // A message is marked first, as in the setfileflag row, so the file already has an entry
         // when its flag is set. The source line escapes the backslash twice, once for C++ and
         // once for the assembler, and so names the same file as this literal.
         t.Config().GetReadedFlags().SetRead("bin\\f.bin", 0);
         t.Config().GetReadedFlags().SetFileFlag("bin\\f.bin");
     }},
    {"jnfileflag \"bin\\\\g.bin\", jumped", kJumped, {}},
    {"clrlog",
     kOn,
     {"Text[5].Begin()", "Text[5].ClearTexture()", "Text[5].End()", "Text[5].RevealAll()",
      "Text[6].Begin()", "Text[6].ClearTexture()", "Text[6].End()", "Text[6].RevealAll()"},
     [](Instructions& t) {
         // Two entries, a row and a scroll step give the instruction something to reset. The row
         // is made of text buffers 5 and 6, which is why the trace expects exactly these two to be
         // cleared.
         t.Log().GetRing().Push().Set("n", "k", "t", "v");
         t.Log().GetRing().Push().Set("n", "k", "t", "v");
         t.Log().AddRow(5, 6);
         t.Log().ScrollBy(1);
     },
     [](Instructions& t) {
         EXPECT_EQ(t.Log().GetCount(), 0);
         EXPECT_EQ(t.Log().GetOffset(), 0);
     }},
    {"snap_screen", kOn, {"Snap.SetFileFlag(0)"}},
    {"snap_load \"s.png\"", kOn, {"Snap.LoadFromFile(s.png)"}},

    // UI windows and the dialog script.
    {"dlg_open 7, \"w.as\", 1.5, 2.5, 3.5, 2",
     kOn,
     {"Windows.OpenDialog(7, w.as, 1.5, 2.5, 3.5, 2)"}},
    {"dlg_close 7", kOn, {"Windows.CloseDialog(7)"}},
    {"dlg_move 1, 4.5, 5.5, 6.5", kOn, {"Window[1].SetPosition(4.5, 5.5, 6.5)"}},
    {"dlg_script \"ds.as\"",
     kOn,
     {},
     nullptr,
     [](Instructions& t) { EXPECT_EQ(t.System().GetDialogScript(), "ds.as"); }},

    // Render sources and the CG-shown set.
    {"tex_load 2, \"b.png\"", kOn, {"Single[2].Load(b.png, 21, none)"}},
    {"tex_load_at 3, \"c.png\", 10.5, 20.5", kOn, {"Single[3].Load(c.png, 21, 10.5, 20.5)"}},
    {"tex_load_parts 3, \"a.png\", \"a.prt\"", kOn, {"Single[3].LoadWithParts(a.png, a.prt, 21)"}},
    {"parts_load 3, \"a.png\", \"a.prt\"", kOn, {"Parts[3].Load(a.png, 21, a.prt)"}},
    {"cg_add \"cg01\"",
     kOn,
     {},
     nullptr,
     [](Instructions& t) { EXPECT_TRUE(t.Config().GetCGShownFlags().Contains("cg01")); }},
    {"jcg \"cg02\", jumped",
     kJumped,
     {},
     [](Instructions& t) { t.Config().GetCGShownFlags().Add("cg02"); }},
    {"jncg \"cg03\", jumped", kJumped, {}},
    {"tex_swap 1, 2", kOn, {"RenderSources.SwapSingle(1, 2)"}},
    {"rbuf_swap 3, 0", kOn, {"RenderSources.SwapRenderBuffers(3, 0)"}},

    // The message, read flags of messages, text buffers, the voice.
    {"msg \"N\", \"K\", \"V\", \"T\"",
     kOn,
     {"Text[0].Begin()", "Text[0].ClearTexture()", "Text[0].SetText(T, 255, 255, 255)",
      "Text[0].End()", "Text[0].SetRevealCount(1)", "Text[1].Begin()", "Text[1].ClearTexture()",
      "Text[1].SetText(N, 255, 255, 255)", "Text[1].End()", "Text[1].RevealAll()", "Voice.Load(V)",
      "Voice.Play(80, 50)"},
     nullptr,
     [](Instructions& t) {
         // The operands come as name, key, voice and text, while the log entry is compared as
         // name, key, text and voice; four different letters reveal a mix-up. The ASSERT keeps
         // At(0) from being reached with an empty ring.
         ASSERT_EQ(t.Log().GetCount(), 1);
         const CMessageLogManager::LogInfo& entry = t.Log().GetRing().At(0);
         EXPECT_EQ(entry.name, "N");
         EXPECT_EQ(entry.key, "K");
         EXPECT_EQ(entry.text, "T");
         EXPECT_EQ(entry.voice, "V");
     }},
    {"msg_clear", kOn, kClearMessage},
    {"nop99 5", kOn, {}},
    {"msgno 12",
     kOn,
     {},
     nullptr,
     [](Instructions& t) {
         // The number is held in two places, the processor and the system state, and both must
         // follow the instruction.
         EXPECT_EQ(t.Cpu().GetMessageNumber(), 12u);
         EXPECT_EQ(t.System().GetMessageNumber(), 12);
     }},
    {"setread",
     kOn,
     {},
     nullptr,
     [](Instructions& t) { EXPECT_TRUE(t.Config().GetReadedFlags().IsRead(kFile, 0)); }},
    {"jread 4, jumped", kJumped, {}, [](Instructions&) { ReadMessage(4); }},
    {"jnread 5, jumped", kJumped, {}, [](Instructions&) { ReadMessage(4); }},
    {"tb_text 2, \"abc\", 0",
     kOn,
     {"Text[2].Begin()", "Text[2].ClearTexture()", "Text[2].SetText(abc, 255, 255, 255)",
      "Text[2].End()"}},
    {"tb_clear 3",
     kOn,
     {"Text[3].Begin()", "Text[3].ResetChars()", "Text[3].ClearTexture()", "Text[3].End()"}},
    {"tb_reveal 2, 7", kOn, {"Text[2].SetRevealCount(7)"}},
    {"tb_reveal1 2",
     kOn,
     {"Text[2].SetRevealCount(4)"},
     [](Instructions& t) {
         // Three of five characters are visible, so revealing one more has to ask for a count of
         // 4.
         t.Members().buffers->At(2).charCount = 5;
         t.Members().buffers->At(2).revealCount = 3;
     }},
    {"tb_revealall 4, 9", kOn, {"Text[4].RevealAll()"}},
    {"voice \"K\", \"v.ogg\"", kOn, {"Voice.Load(v.ogg)", "Voice.Play(80, 50)"}},
    {"voice_stop", kOn, {"Voice.Stop()"}},

    // Renderers.
    {"r_src 4, 5", kOn, {"Renderer[4].SetSource(5)"}},
    {"r_table 4, 6", kOn, {"Renderer[4].SetRegistTable(6)"}},
    {"r_show 1, 1", kOn, {"Renderer[1].SetRendering(true)"}},
    {"r_pos 4, 1.5, 2.5, 3.5", kOn, {"Renderer[4].SetPosition(1.5, 2.5, 3.5)"}},
    {"r_scale 4, 0.5, 0.25, 2.0", kOn, {"Renderer[4].SetScale(0.5, 0.25, 2)"}},
    {"r_roll 4, 0.0, 180.0, -90.0", kOn, {"Renderer[4].SetRoll(0, 3.14159, -1.5708)"}},
    {"r_color 4, 0.125, 0.25, 0.375, 0.5", kOn, {"Renderer[4].SetColor(0.125, 0.25, 0.375, 0.5)"}},
    {"r_blend 4, 1", kOn, {"Renderer[4].SetBlendRenderState(1)"}},
    {"r_pat 4, 8", kOn, {"Renderer[4].SetPatNo(8)"}},

    // Direction scripts.
    {"dir_clr", kOn, {"Direction.ClearParams()"}},
    {"dir_int -3", kOn, {"Direction.PushInt(-3)"}},
    {"dir_float 2.5", kOn, {"Direction.PushFloat(2.5)"}},
    {"dir_start \"d.as\"", kOn, {"Direction.StartDynamic(d.as)"}},
    {"dir_kill", kOn, {"Direction.KillDynamic()"}},
    {"dir_fixed 2, \"f.as\"", kOn, {"Direction.StartFixed(2, f.as)"}},
    {"dir_fixed_stop 6", kOn, {"Direction.StopFixed(6)"}},

    // Choices and the movie.
    {"ch_begin \"c.as\"",
     kOn,
     {"Choices.Reset()", "Choices.LoadScript(c.as)"},
     [](Instructions& t) { t.System().SetSkipMode(); },
     [](Instructions& t) { EXPECT_EQ(t.System().GetReadMode(), kReadNormal); }},
    {"ch_add 1.5, 2.5, 3.5, 4, jumped, 5.5, 6.5, 7.5, 8.5, 9, 10, 11, 12",
     kOn,
     {"Choices.SetCreateParams(9, 10, 11, 12)",
      "Choices.AddChoice(1.5, 2.5, 3.5, 4, {jumped}, 5.5, 6.5, 7.5, 8.5)"}},
    {"ch_delete", kOn, {"Choices.DeleteNodes()"}},
    {"ch_timeout 60, jumped", kOn, {"Choices.SetTimeout(60, {jumped})"}},
    {"movie \"mv.mpg\"",
     kOn,
     {},
     nullptr,
     [](Instructions& t) { EXPECT_EQ(t.System().GetMovieName(), "mv.mpg"); }},
};

// Builds a name such as 0_bgm_load. GoogleTest wants unique names made of letters, digits and
// underscores: the index separates rows that test the same instruction, and cutting at the first
// space drops the quotes, dots and commas of the operands.
std::string RowName(const testing::TestParamInfo<Row>& info) {
    std::string name = std::to_string(info.index) + "_";
    for (const char* c = info.param.line; *c != '\0' && *c != ' '; ++c) {
        name += *c;
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Novel, Instructions, testing::ValuesIn(kRows), RowName);

TEST(NovelInstructionTable, HasOneRowPerInstruction) {
    // Both ends belong to the range, so 131 - 44 + 1 = 88 rows are expected.
    EXPECT_EQ(std::size(kRows), 131u - 44u + 1u);
}

// What names nothing does nothing, and the operands are still consumed.
const Row kNothingRows[] = {
    {"r_pos 99, 1.0, 2.0, 3.0", kOn, {}},
    {"r_src 2, 1", kOn, {}},
    {"tb_text 9, \"x\", 0", kOn, {}},
    {"tb_text -1, \"x\", 0", kOn, {}},
    {"tb_reveal 8, 1", kOn, {}},
    {"tex_load 4, \"x.png\"", kOn, {}},
    {"tex_load_at 4, \"x.png\", 1.0, 2.0", kOn, {}},
    {"tex_load_parts 9, \"x.png\", \"x.prt\"", kOn, {}},
    {"parts_load 4, \"x.png\", \"x.prt\"", kOn, {}},
    {"dlg_move 9, 1.0, 2.0, 3.0", kOn, {}},
    {"lse_load 16, \"l.ogg\"", kOn, {}},
    {"lse_play 16, 1, 2, 3", kOn, {}},
    {"lse_stop -1", kOn, {}},
    {"lse_fadeout 16, 1", kOn, {}},
    {"lse_fadein 100, 1", kOn, {}},
    // Only blend states 0 and 1 exist; the first such operand is logged.
    {"r_blend 4, 2",
     kOn,
     {},
     nullptr,
     [](Instructions& t) {
         // The bad operand counts as one fault and leaves one line in the log, yet the run goes on
         // to the sentinel and the renderer gets no call.
         EXPECT_EQ(t.Cpu().GetFaultLog().GetCount(VmFault::Operand), 1u);
         EXPECT_EQ(t.m_folder.Count("blend state 2 of renderer 4"), 1);
     }},
};

// Uses the same test body under its own prefix, which keeps names apart although the indices start
// at 0 again. Reaching 0x5EED with an empty trace shows that the operands were read and then
// dropped.
INSTANTIATE_TEST_SUITE_P(NamesNothing, Instructions, testing::ValuesIn(kNothingRows), RowName);

// While skipping, loop effects are neither loaded nor played.
const Row kSkipRows[] = {
    {"lse_load 3, \"l.ogg\"", kOn, {}},
    {"lse_play 4, 0x8000, 1, 2", kOn, {}},
    // Stopping and fading still act.
    {"lse_stop 5", kOn, {"Slot[5].Stop()"}},
};

// The rows share a setup and a check, so they are copied into a vector where both can be filled
// in, as the table itself is constant.
INSTANTIATE_TEST_SUITE_P(Skipping, Instructions, testing::ValuesIn([] {
                             std::vector<Row> rows(std::begin(kSkipRows), std::end(kSkipRows));
                             for (Row& row : rows) {
                                 row.setup = [](Instructions& t) {
                                     // Sets the fast-skip setting along with the mode, so the rows
                                     // run with both in place.
                                     t.Config().SetConfigValue(CFG_ENABLE_FAST_SKIP, 1);
                                     t.System().SetSkipMode();
                                 };
                                 row.check = [](Instructions& t) {
                                     // The mode must outlast the run; otherwise an empty trace
                                     // would not show that skipping held back the call.
                                     EXPECT_EQ(t.System().GetReadMode(), kReadSkip);
                                 };
                             }
                             return rows;
                         }()),
                         RowName);

// Edge cases of single instructions.
const Row kEdgeRows[] = {
    // Only skip mode goes back with m = 1.
    {"normalmode 1",
     kOn,
     {},
     [](Instructions& t) { t.System().SetAutoMode(); },
     [](Instructions& t) { EXPECT_EQ(t.System().GetReadMode(), kReadAuto); }},
    {"normalmode 1",
     kOn,
     {},
     [](Instructions& t) { t.System().SetSkipMode(); },
     [](Instructions& t) { EXPECT_EQ(t.System().GetReadMode(), kReadNormal); }},
    {"normalmode 2",
     kOn,
     {},
     [](Instructions& t) { t.System().SetSkipMode(); },
     [](Instructions& t) { EXPECT_EQ(t.System().GetReadMode(), kReadSkip); }},
    // All shown, and all shown by RevealAll: the count stays.
    {"tb_reveal1 2",
     kOn,
     {},
     [](Instructions& t) {
         // All five characters are already visible, so there is no step left and no call is
         // expected.
         t.Members().buffers->At(2).charCount = 5;
         t.Members().buffers->At(2).revealCount = 5;
     }},
    {"tb_reveal1 2",
     kOn,
     {},
     [](Instructions& t) {
         t.Members().buffers->At(2).charCount = 5;
         // The count that stands for everything shown. It must not be counted on: in 32 bits,
         // 0xFFFFFFFF + 1 wraps to 0.
         t.Members().buffers->At(2).revealCount = 0xFFFFFFFF;
     }},
    // Mode 5 lays out the empty text; 1 and 2 wrap.
    {"tb_text 2, \"abc\", 5",
     kOn,
     {"Text[2].Begin()", "Text[2].ClearTexture()", "Text[2].SetText(, 255, 255, 255)",
      "Text[2].End()"}},
    {"tb_text 2, \"abcdef\", 1",
     kOn,
     {"Text[2].Begin()", "Text[2].ClearTexture()", "Text[2].SetText(abcd\nef, 255, 255, 255)",
      "Text[2].End()"},
     [](Instructions& t) { t.System().SetWordWrap(2, 0, true); }},
    {"tb_text 2, \"abcdef\", 2",
     kOn,
     {"Text[2].Begin()", "Text[2].ClearTexture()",
      "Text[2].SetText(abcd\n\x81\x40"
      "ef, 255, 255, 255)",
      "Text[2].End()"},
     [](Instructions& t) { t.System().SetWordWrap(2, 0, true); }},
    {"tb_text 2, \"abcdef\", 2",
     kOn,
     {"Text[2].Begin()", "Text[2].ClearTexture()", "Text[2].SetText(abcd\nef, 255, 255, 255)",
      "Text[2].End()"},
     [](Instructions& t) { t.System().SetWordWrap(2, 0, false); }},
    {"r_roll 4, 90.0, 0.0, 0.0",
     kOn,
     {"Renderer[4].SetRoll(1.5708, 0, 0)"},
     nullptr,
     [](Instructions& t) { EXPECT_NEAR(t.Members().renderers->At(4).roll[0], 1.5707964f, 1e-6f); }},
};

// In the wrapping rows "abcdef" breaks after four letters. Mode 2 also puts the bytes 81 40, a
// full-width space in code page 932, before the rest, but only if the last argument of SetWordWrap
// is true. That literal is split because the hex escape would swallow the letters e and f. The
// r_roll row compares the stored angle as well, as the trace prints it rounded to 1.5708.
INSTANTIATE_TEST_SUITE_P(Edges, Instructions, testing::ValuesIn(kEdgeRows), RowName);

// The read flags of a nested file are its own.
class NestedFiles : public qztest::NovelTest {};

TEST_F(NestedFiles, MarkAndTestTheFileNowRunning) {
    // Message 7 is read in the outer file only. If the inner script looked at its caller's flags,
    // its jread 7 would jump to wrong.
    Config().GetReadedFlags().SetRead("bin\\outer.bin", 7);
    // The inner file marks its own message 3 and then tests it: jread 7 and jnread 3 must both
    // fall through to endfile, which returns to the caller. Either jump would end the run with
    // 0xBAD.
    m_files.Add("bin\\inner.bin", qztest::Assemble(R"(
    msgno 3
    setread
    setfileflag
    jread 7, wrong
    jnread 3, wrong
    endfile
wrong:
    result 0xBAD
    stop
)",
                                                   VmMachine::Novel));
    // 0x5EED can come only from the outer script, so the call has returned and the caller has gone
    // on behind it.
    EXPECT_EQ(Run(R"(
    callfile "bin\\inner.bin"
    result 0x5EED
    stop
)",
                  "bin\\outer.bin"),
              0x5EED);
    CReadedFlagManager& readed = Config().GetReadedFlags();
    EXPECT_TRUE(readed.IsRead("bin\\inner.bin", 3));
    // Message 3 and the file flag were set while the inner file ran, so the outer file must have
    // neither, although it started the run.
    EXPECT_FALSE(readed.IsRead("bin\\outer.bin", 3));
    EXPECT_EQ(readed.GetFileFlag("bin\\inner.bin"), 1);
    EXPECT_EQ(readed.GetFileFlag("bin\\outer.bin"), 0);
}

} // namespace
