#include "game/app/GameMain.h"
#include "game/app/NovelMemberFactory.h"

int main() {
    // Before anything reaches the novel system.
    static CDefoNovelMemberFactory novelMembers;
    CNovelSystem::SetMemberFactory(&novelMembers);
    return GameMain();
}
