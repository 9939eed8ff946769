#include "game/app/GameMain.h"

int main() {
    return GameMain();
}
