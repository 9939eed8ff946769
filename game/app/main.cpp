#include "game/app/GameMain.h"
#include "presentation/script/SystemInfo.h"

int main() {
    SetSystemInfoPort(&SystemInfoPort());
    return GameMain();
}
