// One run of the settings' life in a game folder, for the two-run round trip: the defaults
// the system settings script sets, LoadConfigFile, the changes asked for, SaveConfigFile.
// What loaded is printed, one fact a line, and so is every display-mode request.
//   qz_config_driver FOLDER [--init I=V]... [--set I=V]... [--fullscreen] [--read FILE:N]...
//                    [--flag FILE]... [--cg NAME]...
// --init comes before the load, the rest after it.

#include "engine/app/QZApp.h"
#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/file/AppFolder.h"
#include "game/app/AppCommonInfo.h"
#include "game/state/ConfigDataManager.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Turns a display-mode request into a line of output, so its place among the other lines shows
// when it was made. The last two arguments are dropped.
class RecordingApp : public CQZApp {
public:
    void Frame() override {}
    void RequestDisplayModeChange(int fullScreen, int, int) override {
        std::printf("request %d\n", fullScreen);
    }
};

// Splits at the last separator, so a name that contains one itself stays whole: "bin\a.bin:3"
// gives "bin\a.bin" and "3". Without a separator it returns false and leaves both outputs as they
// were.
bool Pair(const std::string& text, char separator, std::string& left, std::string& right) {
    const std::string::size_type at = text.rfind(separator);
    if (at == std::string::npos) {
        return false;
    }
    left = text.substr(0, at);
    right = text.substr(at + 1);
    return true;
}

// Reads a leading decimal number and ignores what follows it, so "12x" is 12. Text that does not
// start with a number gives 0.
int Number(const std::string& text) {
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

// The output format is a contract with ConfigFileTest, which compares it as a whole. A read line
// holds the name, the bit length, the numbers of the set bits and the file flag, as in "read
// bin\a.bin 64 3 flag 0".
void PrintState(CConfigDataManager& config) {
    for (const auto& [index, value] : config.GetValues()) {
        std::printf("value %d %d\n", index, value);
    }
    for (const auto& [file, node] : config.GetReadedFlags().GetNodes()) {
        std::printf("read %s %zu", file.c_str(), node->GetLength());
        for (std::size_t i = 0; i < node->GetLength(); ++i) {
            if (node->TestBit(static_cast<std::uint32_t>(i))) {
                std::printf(" %zu", i);
            }
        }
        std::printf(" flag %d\n", node->GetFileFlag());
    }
    for (const std::string& name : config.GetCGShownFlags().GetNames()) {
        std::printf("cg %s\n", name.c_str());
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: qz_config_driver FOLDER [options]\n");
        return 2;
    }
    // Comes before the log and the config file are opened, as neither is given a path of its own.
    SetApplicationFolder(argv[1]);
    CQZSingleton<CQZLogManager>::GetInstance()->Open("log.txt");
    // Must exist before the load: a stored full-screen mode makes its request while the file is
    // being read.
    RecordingApp app;
    CConfigDataManager& config = *CQZSingleton<CConfigDataManager>::GetInstance();
    // The defaults a system settings script sets.
    const int defaults[][2] = {{CFG_VOLUME_BGM, 100},        {CFG_VOLUME_SE, 100},
                               {CFG_VOLUME_VOICE, 100},      {CFG_CHAR_DRAW_INTERVAL, 1},
                               {CFG_AUTOMODE_WAIT_FRAME, 1}, {CFG_ENABLE_FAST_SKIP, 0},
                               {CFG_STOP_VOICE, 1}};
    // These go in before the options are parsed, and InitConfigValue keeps what is there. So
    // --init can add an index such as 9 but cannot replace a default: "--init 0=5" leaves 100.
    for (const auto& d : defaults) {
        config.InitConfigValue(d[0], d[1]);
    }
    config.AddMaxVolume(100.0f);
    // Options to replay after the load, stored flat: --fullscreen stands alone, and any other
    // option is followed by its value. The second loop depends on this shape.
    std::vector<std::string> after;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--fullscreen") {
            after.push_back(option);
        } else if (i + 1 < argc) {
            const std::string value = argv[++i];
            std::string left;
            std::string right;
            if (option == "--init" && Pair(value, '=', left, right)) {
                config.InitConfigValue(Number(left), Number(right));
            } else {
                // An --init whose value has no '=' also lands here, and the second loop then
                // rejects it as a bad option.
                after.push_back(option);
                after.push_back(value);
            }
        }
    }
    // The load runs before printf writes anything, so a request it causes is printed ahead of this
    // line.
    std::printf("loaded %d\n", LoadConfigFile() ? 1 : 0);
    // Shows the state between load and changes. The effect of --set, --read, --flag and --cg can
    // therefore only be seen in the next run.
    PrintState(config);
    for (std::size_t i = 0; i < after.size(); ++i) {
        const std::string& option = after[i];
        if (option == "--fullscreen") {
            CQZSingleton<CAppCommonInfo>::GetInstance()->SetScreenMode(1);
            continue;
        }
        // Steps over the value, so the loop's own increment reaches the next option.
        const std::string& value = after[++i];
        std::string left;
        std::string right;
        if (option == "--set" && Pair(value, '=', left, right)) {
            config.SetConfigValue(Number(left), Number(right));
        } else if (option == "--read" && Pair(value, ':', left, right)) {
            config.GetReadedFlags().SetRead(left, static_cast<std::uint32_t>(Number(right)));
        } else if (option == "--flag") {
            config.GetReadedFlags().SetFileFlag(value);
        } else if (option == "--cg") {
            config.GetCGShownFlags().Add(value);
        } else {
            std::fprintf(stderr, "qz_config_driver: bad option %s %s\n", option.c_str(),
                         value.c_str());
            // Leaves before SaveConfigFile, so a bad option never results in a written file, even
            // if earlier changes were applied in memory.
            return 2;
        }
    }
    std::printf("saved %d\n", SaveConfigFile() ? 1 : 0);
    return 0;
}
