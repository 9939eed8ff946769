/*
 * Keeps one folder string for the whole process and can derive it from the running module's path.
 */
#include "engine/file/AppFolder.h"

#include "platform/win32/Process.h"

#include <climits>

namespace {

// Made on the first call, so static initialisers elsewhere can already use it.
std::string& Folder() {
    static std::string folder;
    return folder;
}

} // namespace

const std::string& GetApplicationFolder() {
    return Folder();
}

void SetApplicationFolder(const std::string& folder) {
    Folder() = folder;
    if (!Folder().empty() && Folder().back() != '/') {
        Folder() += '/';
    }
}

void SetCurrentDirectoryToExeDir() {
    // Host paths are not bounded by the 260 bytes of a Windows path.
    char path[PATH_MAX];
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof(path));
    // A filled buffer may hold a cut path, so the folder stays unchanged.
    if (n == 0 || n >= sizeof(path)) {
        return;
    }
    std::string module(path, n);
    std::string::size_type slash = module.rfind('/');
    if (slash == std::string::npos) {
        return;
    }
    // "/opt/game/run" gives "/opt/game/".
    Folder() = module.substr(0, slash + 1);
    SetCurrentDirectoryA(Folder().c_str());
}
