#pragma once

#include "engine/app/QZKeyboardMessageReceiver.h"

// The game's keyboard receiver, third in the main window's list. It consumes no key: keys reach
// the game through the input devices.
class CAppKeyEvent : public CQZKeyboardMessageReceiver {
public:
    int OnKeyDown(int) override { return 0; }
};
