#include "game/app/GameMain.h"

#include "engine/file/AppFolder.h"
#include "game/app/AppSetting.h"
#include "game/app/MainApp.h"
#include "platform/win32/FileSystem.h"
#include "platform/win32/MessageBox.h"

#include <sys/stat.h>

namespace {

// Code page 932: "セーブフォルダの生成に失敗しました。" and "エラー".
constexpr char kSaveFolderFailedText[] =
    "\x83\x5a\x81\x5b\x83\x75\x83\x74\x83\x48\x83\x8b\x83\x5f\x82\xcc\x90\xb6\x90\xac\x82\xc9"
    "\x8e\xb8\x94\x73\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42";
constexpr char kErrorCaption[] = "\x83\x47\x83\x89\x81\x5b";

} // namespace

bool EnsureSaveFolder() {
    // Found as the save files will be found, in any letter case, so a "Save" folder serves and
    // no second one is made beside it.
    qzplatform::HostPath host = qzplatform::HostPathFor("", "save");
    const std::string path = host.status == qzplatform::PathStatus::Refused ? "save" : host.path;
    // stat follows a link: a linked folder serves as well as a real one.
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
        return true;
    }
    if (mkdir(path.c_str(), 0755) == 0) {
        qzplatform::ForgetFolderListings();
        return true;
    }
    // No window and no log exist yet; the box has no owner.
    MessageBoxA(nullptr, kSaveFolderFailedText, kErrorCaption, MB_ICONWARNING);
    return false;
}

int RunMainApp(CMainApp& app) {
    app.SetupAppStartupInfo(nullptr);
    app.Run();
    return app.StartupFailed() ? 1 : 0;
}

int RunGameInWorkingFolder(const GameWiring& wiring) {
    g_AppSetting.Load();
    if (!EnsureSaveFolder()) {
        return 1;
    }
    CMainApp app(wiring.sceneFactory);
    app.SetFrameHook(wiring.frameHook);
    return RunMainApp(app);
}

int GameMain(const GameWiring& wiring) {
    SetCurrentDirectoryToExeDir();
    return RunGameInWorkingFolder(wiring);
}
