/*
 * Opens a web link by starting xdg-open. ShellExecuteA first asks ShellOpenRefusal for a reason to
 * refuse, then passes the argument list to the installed spawner, or to SpawnDetached when there
 * is none. The result tells only whether the program started; how xdg-open itself fares is not
 * reported.
 */
#include "platform/win32/Shell.h"

#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

namespace {

bool StartsWithNoCase(const char* text, const char* prefix) {
    return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

bool SpawnDetached(const std::vector<std::string>& argv) {
    if (argv.empty()) {
        return false;
    }
    std::vector<char*> args;
    // The pointers borrow argv's strings, which outlive the spawn call; posix_spawnp wants char*
    // but does not write through it.
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) {
        return false;
    }
    // Nobody waits for the browser; this thread only keeps the child from staying a zombie.
    std::thread([pid] {
        int status = 0;
        // A signal can interrupt the wait, so it is tried again; any other error ends the thread.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

qzplatform::ShellSpawner& Spawner() {
    static qzplatform::ShellSpawner spawner;
    return spawner;
}

HINSTANCE Result(intptr_t code) {
    return reinterpret_cast<HINSTANCE>(code);
}

} // namespace

namespace qzplatform {

const char* ShellOpenRefusal(const char* operation, const char* file) {
    if (operation == nullptr || strcasecmp(operation, "open") != 0) {
        return "only the verb open is supported";
    }
    if (file == nullptr) {
        return "no file";
    }
    size_t length = std::strlen(file);
    if (length > kMaxShellLink) {
        return "longer than 2048 bytes";
    }
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(file[i]);
        // Refuses the space (0x20), control bytes, DEL (0x7F) and everything from 0x80 up, so
        // other characters must come percent-encoded.
        if (c < 0x21 || c > 0x7E) {
            return "holds a byte that is not printable ASCII";
        }
    }
    size_t scheme = StartsWithNoCase(file, "http://")    ? 7
                    : StartsWithNoCase(file, "https://") ? 8
                                                         : 0;
    if (scheme == 0) {
        return "not an http:// or https:// link";
    }
    if (length == scheme) {
        return "a link without a host";
    }
    return nullptr;
}

ShellSpawner SetShellSpawner(ShellSpawner spawner) {
    ShellSpawner previous = std::move(Spawner());
    Spawner() = std::move(spawner);
    return previous;
}

} // namespace qzplatform

HINSTANCE ShellExecuteA(HWND, const char* operation, const char* file, const char*, const char*,
                        int) {
    if (qzplatform::ShellOpenRefusal(operation, file) != nullptr) {
        return Result(SE_ERR_ACCESSDENIED);
    }
    // The link is an argument of its own, so '&' or ';' in it has no special meaning, and as it
    // starts with its scheme it cannot pass for an option.
    std::vector<std::string> argv = {"xdg-open", file};
    bool started = Spawner() ? Spawner()(argv) : SpawnDetached(argv);
    // Callers test for a result above 32; 42 is simply such a value.
    return Result(started ? 42 : SE_ERR_FNF);
}
