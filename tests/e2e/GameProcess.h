#pragma once
// Runs a copy of the game program in a fresh folder, the way a player starts it, and watches
// it from outside: readiness, signals, exit status, stderr and the files it leaves.

#include "tests/support/TempDir.h"

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>

namespace qztest {

// A game folder holding its own copy of the program (a link would not do: the program finds
// its folder through /proc/self/exe, which resolves links): qzgame, or qzgame_scripted
// (kScriptedGame) for a run driven by an input script.
class GameFolder {
public:
    explicit GameFolder(const std::string& program = QZ_GAME_EXE);
    const std::string& Path() const { return m_dir.Path(); }
    std::string operator/(const std::string& name) const { return m_dir / name; }
    std::string Exe() const { return m_dir / m_name; }
    // Drops a file beside the program, as a player or an installer would.
    void Write(const std::string& name, const std::string& bytes) const;
    // The whole sample game as the build wrote it, beside the program.
    void CopySampleGame() const;

private:
    TempDir m_dir;
    std::string m_name;
};

inline const char kScriptedGame[] = QZ_SCRIPTED_GAME_EXE;

class GameProcess {
public:
    GameProcess() = default;
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    // Starts exe with the test's environment plus `env` (an empty value unsets a variable),
    // stderr captured to a file, in the working folder `cwd` (empty: the exe's folder's parent
    // is not assumed; the current one is kept).
    bool Start(const std::string& exe, const std::map<std::string, std::string>& env = {},
               const std::string& cwd = "");
    // Ready once SIGTERM is caught: the video start-up installs that handler, so a signal from
    // then on takes the close path.
    bool WaitReady(int timeoutMs = 30000);
    void Signal(int sig);
    // The exit status, -signal for a signal death, or nothing on time-out.
    std::optional<int> Wait(int timeoutMs = 30000);
    std::string Stderr() const;
    pid_t Pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    bool m_reaped = false;
    TempDir m_logs;
};

// Runs the game in its folder until it has presented twice (the frames keep coming), closes
// it with SIGTERM, checks that it exited with 0, and returns its log.
std::string RunUntilFramesCome(const GameFolder& game, const TempDir& runtime);

} // namespace qztest
