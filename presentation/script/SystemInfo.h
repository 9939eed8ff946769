#pragma once
// The system settings script ("AS\InitSystem.as"): the game's fixed configuration, run once at
// start-up with an engine that offers only the settings natives. Nothing of the engine
// survives the run; the values live on in the managers it calls. Held by
// CQZSingleton<CSystemInfo>.

#include "game/app/SystemInfoPort.h"

#include <angelscript.h>

class CSystemInfo {
public:
    CSystemInfo() = default;
    CSystemInfo(const CSystemInfo&) = delete;
    CSystemInfo& operator=(const CSystemInfo&) = delete;
    virtual ~CSystemInfo() = default;

    // Builds the script and runs its "void Initialize()" once. A file that cannot be read
    // (the file layer logs it), a build that fails (the compiler's lines) or a script without
    // Initialize runs nothing.
    virtual void Run(const char* path);
};

// What the settings engine offers, in this order: the message callback, string, the array
// add-on, ComnConfigIndex and the fifteen settings natives. No system API, no math.
int RegisterSystemInfoAPI(asIScriptEngine* engine);

// Start-up's way to CSystemInfo::Run, for the program to hand to the game.
ISystemInfoPort& SystemInfoPort();
