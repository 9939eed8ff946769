/*
 * Sets up a game folder, starts the program in a child process and follows it through /proc and
 * waitpid. Start comes first, WaitReady tells when a signal will be handled, and Wait collects the
 * exit status. The pid and the reaped flag are shared by these steps: once the child is reaped its
 * pid may belong to another process, so it is not signalled again.
 */
#include "tests/e2e/GameProcess.h"

#include "tests/e2e/FrameReadback.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace qztest {

GameFolder::GameFolder(const std::string& program)
    : m_name(std::filesystem::path(program).filename().string()) {
    std::filesystem::copy_file(program, Exe());
    // The owner gets every permission, so the copy can be executed and later deleted.
    std::filesystem::permissions(Exe(), std::filesystem::perms::owner_all);
}

void GameFolder::Write(const std::string& name, const std::string& bytes) const {
    WriteFile(m_dir / name, bytes);
}

void GameFolder::CopySampleGame() const {
    for (const auto& entry : std::filesystem::directory_iterator(QZ_DEMO_DIR)) {
        // The constructor has already put the folder's program in place, and copying over an
        // existing file would throw.
        if (entry.path().filename() != "qzgame") {
            std::filesystem::copy(entry.path(), m_dir / entry.path().filename().string(),
                                  std::filesystem::copy_options::recursive);
        }
    }
}

// A test that stops early leaves its child running; it is killed and then waited for, so that no
// zombie stays behind.
GameProcess::~GameProcess() {
    if (m_pid > 0 && !m_reaped) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
}

bool GameProcess::Start(const std::string& exe, const std::map<std::string, std::string>& env,
                        const std::string& cwd) {
    // A map keeps one value per name, so an entry from env replaces the inherited one instead of
    // standing beside it.
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry(*e);
        std::string::size_type eq = entry.find('=');
        if (eq != std::string::npos) {
            vars[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
    }
    for (const auto& [key, value] : env) {
        if (value.empty()) {
            vars.erase(key);
        } else {
            vars[key] = value;
        }
    }
    std::vector<std::string> entries;
    for (const auto& [key, value] : vars) {
        entries.push_back(key + "=" + value);
    }
    // These pointers reach into the strings of entries, which must not change or grow until execve
    // has used them.
    std::vector<char*> envp;
    for (std::string& entry : entries) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::string errPath = m_logs / "stderr.txt";
    std::vector<char*> argv{const_cast<char*>(exe.c_str()), nullptr};

    // Everything is prepared before the fork; the child only redirects and execs.
    m_pid = fork();
    if (m_pid < 0) {
        return false;
    }
    if (m_pid == 0) {
        int fd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            dup2(fd, 2);
            close(fd);
        }
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) {
            // _exit skips the exit handlers and stream buffers the child inherited from the test.
            // Status 126 means the working folder could not be entered, 127 below that the program
            // could not be executed.
            _exit(126);
        }
        execve(exe.c_str(), argv.data(), envp.data());
        _exit(127);
    }
    return true;
}

bool GameProcess::WaitReady(int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string statusPath = "/proc/" + std::to_string(m_pid) + "/status";
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream status(statusPath);
        std::string line;
        while (std::getline(status, line)) {
            if (line.rfind("SigCgt:", 0) == 0) {
                // The seven characters of the label are cut off and the rest is read as
                // hexadecimal. Signal n has bit n - 1: SIGTERM is 15 on Linux, so the bit tested
                // is 0x4000.
                unsigned long long mask = std::stoull(line.substr(7), nullptr, 16);
                if (mask & (1ull << (SIGTERM - 1))) {
                    return true;
                }
            }
        }
        int status2 = 0;
        // A child that ended before it was ready is noticed at once, not at the deadline. Its
        // status is consumed here, so a later Wait returns nothing.
        if (waitpid(m_pid, &status2, WNOHANG) == m_pid) {
            m_reaped = true;
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void GameProcess::Signal(int sig) {
    if (m_pid > 0 && !m_reaped) {
        kill(m_pid, sig);
    }
}

std::optional<int> GameProcess::Wait(int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!m_reaped) {
        int status = 0;
        // The child is checked before the deadline, so even a time-out of 0 collects one that has
        // already ended.
        pid_t r = waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid) {
            m_reaped = true;
            if (WIFEXITED(status)) {
                return WEXITSTATUS(status);
            }
            // A child killed by SIGKILL gives -9, which cannot be mistaken for an exit status of 0
            // to 255.
            return -WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
}

std::string GameProcess::Stderr() const {
    return ReadFile(m_logs / "stderr.txt");
}

// The checks are EXPECTs because a function that returns a value cannot use ASSERT; after a
// failure the remaining steps still run.
std::string RunUntilFramesCome(const GameFolder& game, const TempDir& runtime) {
    GameProcess process;
    std::string dump = game / "frame.ppm";
    EXPECT_TRUE(process.Start(game.Exe(), {{"XDG_RUNTIME_DIR", runtime.Path()},
                                           {"QZ_FRAME_DUMP", dump}}));
    EXPECT_TRUE(process.WaitReady()) << process.Stderr();
    Frame frame;
    EXPECT_TRUE(WaitForFrame(dump, 20000, &frame)) << process.Stderr();
    // With the first dump deleted, the second wait can succeed only on a file written afterwards.
    std::remove(dump.c_str());
    EXPECT_TRUE(WaitForFrame(dump, 20000, &frame)) << process.Stderr();
    process.Signal(SIGTERM);
    EXPECT_EQ(process.Wait(), 0) << process.Stderr();
    // The log is read after the wait, so that it includes the lines written while closing.
    return ReadFile(game / "log.txt");
}

} // namespace qztest
