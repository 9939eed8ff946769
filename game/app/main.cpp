/*
 * Installs the system-info port and the novel member factory, then returns GameMain's result as
 * the exit code.
 */
#include "game/app/GameMain.h"
#include "game/app/NovelMemberFactory.h"
#include "presentation/script/SystemInfo.h"

int main() {
    SetSystemInfoPort(&SystemInfoPort());
    // Before anything reaches the novel system.
    static CDefoNovelMemberFactory novelMembers;
    CNovelSystem::SetMemberFactory(&novelMembers);
    return GameMain();
}
