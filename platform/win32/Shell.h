#pragma once
// Opening a document or link with the desktop's handler. Only http and https links are
// opened here, through xdg-open started without a shell; anything else is refused, since the
// file comes from scenario code.

#include "platform/win32/WinTypes.h"

#include <functional>
#include <string>
#include <vector>

constexpr int SW_SHOWNORMAL = 1;
constexpr int SE_ERR_FNF = 2;
constexpr int SE_ERR_ACCESSDENIED = 5;

// Above 32 when the handler was started (it is not waited for); SE_ERR_ACCESSDENIED when
// the verb or the file is refused, SE_ERR_FNF when the handler could not be started. The
// owner, parameters, folder and show command are ignored.
HINSTANCE ShellExecuteA(HWND owner, const char* operation, const char* file, const char* parameters,
                        const char* directory, int showCommand);

namespace qzplatform {

// Why ShellExecuteA would refuse the verb and file, or null when it would open them: the
// verb must be "open", the file an http:// or https:// link (scheme in any case) of at most
// kMaxShellLink bytes, each 0x21 to 0x7E.
constexpr size_t kMaxShellLink = 2048;
const char* ShellOpenRefusal(const char* operation, const char* file);

// Starts argv[0] with the arguments and returns at once, true when it started. The default
// spawns with posix_spawnp and reaps the child when it ends. Tests put in their own.
using ShellSpawner = std::function<bool(const std::vector<std::string>& argv)>;
// An empty spawner restores the default. Returns the previous one.
ShellSpawner SetShellSpawner(ShellSpawner spawner);

} // namespace qzplatform
