/*
 * Runs assembled scripts on a CBaseAppVCPU and checks which port calls they cause. Recorder stands
 * behind all four ports and writes into a single list, so the order of calls across ports is
 * checked along with their arguments. Where a script yields, Run returns the yielded number, which
 * tells the branch taken, and a further Run goes on from there. The same source also runs with no
 * port set, to show that the stack stays balanced.
 */
#include "game/vm/BaseAppVCPU.h"
#include "tests/game/vm/VmTestSupport.h"

#include <gtest/gtest.h>

namespace {

using qztest::Assemble;

// Every port call, as one line in the order made.
class Recorder : public ISEManagerPort,
                 public IGameParameterPort,
                 public IConfigValuePort,
                 public IAppPort {
public:
    void Play(uint32_t c, std::string_view file, uint32_t k, uint32_t d) override {
        Add("Play " + std::to_string(c) + " " + std::string(file) + " " + std::to_string(k) + " " +
            std::to_string(d));
    }
    void Stop(uint32_t c) override { Add("Stop " + std::to_string(c)); }
    void StopAll() override { Add("StopAll"); }
    void LoadBuffer(uint32_t c, std::string_view file) override {
        Add("LoadBuffer " + std::to_string(c) + " " + std::string(file));
    }
    void PlayBuffer(uint32_t c, uint32_t k, uint32_t d) override {
        Add("PlayBuffer " + std::to_string(c) + " " + std::to_string(k) + " " + std::to_string(d));
    }
    // The answer depends on the index, and the base differs from that of GetConfigValue, so a
    // value that turns up in a later Set call shows its origin: param:3 gives 43 and cfg:5 gives
    // 75.
    int32_t Get(uint32_t index) override {
        Add("Get " + std::to_string(index));
        return 40 + int32_t(index);
    }
    void Set(uint32_t index, int32_t value) override {
        Add("Set " + std::to_string(index) + " " + std::to_string(value));
    }
    int32_t GetConfigValue(int32_t index) override {
        Add("GetConfigValue " + std::to_string(index));
        return 70 + index;
    }
    void SetConfigValue(int32_t index, int32_t value) override {
        Add("SetConfigValue " + std::to_string(index) + " " + std::to_string(value));
    }
    void SetCaption(std::string_view text) override { Add("SetCaption " + std::string(text)); }
    bool IsFullScreen() override {
        Add("IsFullScreen");
        return fullScreen;
    }
    void SetScreenMode(int mode) override { Add("SetScreenMode " + std::to_string(mode)); }
    bool CheckFileExists(std::string_view name) override {
        Add("CheckFileExists " + std::string(name));
        // The one name that exists. In kPortSource the first jexist therefore falls through and
        // the second jumps.
        return name == "se\\here.ogg";
    }
    void ShellOpen(std::string_view file) override { Add("ShellOpen " + std::string(file)); }
    void RequestClose() override { Add("RequestClose"); }
    void RequestReset() override { Add("RequestReset"); }
    void SaveConfigFile() override { Add("SaveConfigFile"); }

    void Add(std::string call) { calls.push_back(std::move(call)); }

    std::vector<std::string> calls;
    // True lets the windowed instruction go on to SetScreenMode; with false it stops after the
    // query.
    bool fullScreen = true;
};

// In this raw string a double backslash reaches the assembler as two characters and ends up as one
// in the recorded name. The label bad directly follows the second jexist, so a wrong answer for
// se\here.ogg yields 1 instead of 2. The operands of one instruction mostly differ, which makes a
// swapped pair visible in the trace.
const char kPortSource[] = R"(
    capfmt "Title", -3, "chapter"
    caption "Plain"
    capfmt 0x7FFFFFF0, 12, 0x7FFFFFF0
    se_play 4, "se\\a.ogg", 1, 2
    se_stop 5
    se_stopall
    se_load 6, "se\\b.ogg"
    se_playbuf 7, 8, 9
    open "https://example.org/"
    windowed
    jexist "se\\gone.ogg", bad
    jexist "se\\here.ogg", good
bad:
    yield 1
good:
    push param:3
    pop cfg:2
    push cfg:5
    pop param:6
    yield 2
)";

// The third capfmt passes 0x7FFFFFF0 where strings are expected. Both come out as empty text while
// the number 12 is kept, hence the caption "(12): ".
TEST(CorePorts, InstructionsReachTheirPortsWithTheirOperandsInOrder) {
    Recorder recorder;
    CBaseAppVCPU cpu;
    cpu.SetSEManagerPort(&recorder);
    cpu.SetGameParameterPort(&recorder);
    cpu.SetConfigValuePort(&recorder);
    cpu.SetAppPort(&recorder);
    cpu.SetCode(qztest::Code(Assemble(kPortSource)));
    cpu.Jump(0);
    // The result 2 proves that the jump to good was taken and that the pushes and pops ran to the
    // last yield.
    EXPECT_EQ(cpu.Run(), 2);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{
                                  "SetCaption Title(-3): chapter",
                                  "SetCaption Plain",
                                  "SetCaption (12): ",
                                  "Play 4 se\\a.ogg 1 2",
                                  "Stop 5",
                                  "StopAll",
                                  "LoadBuffer 6 se\\b.ogg",
                                  "PlayBuffer 7 8 9",
                                  "ShellOpen https://example.org/",
                                  "IsFullScreen",
                                  "SetScreenMode 0",
                                  "CheckFileExists se\\gone.ogg",
                                  "CheckFileExists se\\here.ogg",
                                  "Get 3",
                                  "SetConfigValue 2 43",
                                  "GetConfigValue 5",
                                  "Set 6 75",
                              }));
}

TEST(CorePorts, WindowedOnlyLeavesFullScreen) {
    Recorder recorder;
    recorder.fullScreen = false;
    CBaseAppVCPU cpu;
    cpu.SetAppPort(&recorder);
    cpu.SetCode(qztest::Code(Assemble("windowed\nstop\n")));
    cpu.Jump(0);
    cpu.Run();
    // Already windowed, so the query is the sole call and no SetScreenMode 0 follows.
    EXPECT_EQ(recorder.calls, std::vector<std::string>{"IsFullScreen"});
}

TEST(CorePorts, UnsetPortsStillConsumeTheOperands) {
    CBaseAppVCPU cpu;
    cpu.SetCode(qztest::Code(Assemble(std::string(kPortSource) + "\n")));
    cpu.Jump(0);
    // No file exists without the application port: the second jexist falls through.
    EXPECT_EQ(cpu.Run(), 1);
    // Goes on after yield 1, which leads straight into good: its two pushes and two pops now run
    // without a parameter or config port.
    EXPECT_EQ(cpu.Run(), 2);
    // A push skipped for want of a port, or a pop that left its value, would show up as a depth
    // other than 0.
    EXPECT_EQ(cpu.GetStack().GetDepth(), 0u);
}

} // namespace
