/*
 * Passes the virtual machine's application requests on to the window, the shared settings, the
 * file layer, the shell and the scene manager. It keeps no state and looks its target up on each
 * call. String views are copied into a std::string first, since the calls below take
 * NUL-terminated text.
 */
#include "game/vm/DefoAppPort.h"

#include "engine/app/QZApp.h"
#include "engine/app/QZWindow.h"
#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/file/QZFile.h"
#include "game/app/AppCommonInfo.h"
#include "game/scene/SceneManager.h"
#include "game/state/ConfigDataManager.h"
#include "platform/win32/Shell.h"

#include <string>

void CDefoAppPort::SetCaption(std::string_view text) {
    if (g_pQZApp != nullptr && g_pQZApp->GetWindow() != nullptr) {
        g_pQZApp->GetWindow()->SetText(std::string(text).c_str());
    }
}

bool CDefoAppPort::IsFullScreen() {
    return CQZSingleton<CAppCommonInfo>::GetInstance()->IsFullScreen() != 0;
}

void CDefoAppPort::SetScreenMode(int fullScreen) {
    CQZSingleton<CAppCommonInfo>::GetInstance()->SetScreenMode(fullScreen);
}

// The leading :: matters: without it the name finds this member, the char pointer converts back to
// a string_view, and the call recurses without end.
bool CDefoAppPort::CheckFileExists(std::string_view name) {
    return ::CheckFileExists(std::string(name).c_str());
}

void CDefoAppPort::ShellOpen(std::string_view file) {
    std::string link(file);
    // A non-null result is the reason for refusal; returning on it keeps the link from reaching
    // ShellExecuteA.
    if (const char* why = qzplatform::ShellOpenRefusal("open", link.c_str())) {
        CQZSingleton<CQZLogManager>::GetInstance()->Write("ShellExecute [%s] refused: %s\n",
                                                          link.c_str(), why);
        return;
    }
    HINSTANCE result =
        ShellExecuteA(nullptr, "open", link.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    // ShellExecuteA signals success by a value above 32, so 32 itself counts as failure.
    if (reinterpret_cast<intptr_t>(result) <= 32) {
        CQZSingleton<CQZLogManager>::GetInstance()->Write("ShellExecute [%s] failed\n",
                                                          link.c_str());
    }
}

void CDefoAppPort::RequestClose() {
    if (g_pQZApp != nullptr) {
        g_pQZApp->RequestClose();
    }
}

void CDefoAppPort::RequestReset() {
    if (CSceneManager* scenes = CSceneManager::GetInstancePtr()) {
        scenes->RequestReset();
    }
}

// Unqualified, the call would find this member and recurse.
void CDefoAppPort::SaveConfigFile() {
    ::SaveConfigFile();
}
