#include "game/app/GamePorts.h"

#include "game/sound/NovelSoundPorts.h"
#include "game/sound/SEManagerPort.h"
#include "game/state/StatePorts.h"
#include "game/vm/BaseAppVCPU.h"
#include "game/vm/DefoAppPort.h"

namespace {

// Stateless, so one of each serves every machine for the whole run.
CDefoAppPort g_appPort;
CDefoSEManagerPort g_seManagerPort;
CDefoGameParameterPort g_gameParameterPort;
CDefoConfigValuePort g_configValuePort;
// They rebind the track or slot they hand out at every call: the main thread's only.
CDefoBGMManagerPort g_bgmManagerPort;
CDefoLoopSEManagerPort g_loopSEManagerPort;

} // namespace

void InstallGamePorts(CBaseAppVCPU& cpu) {
    cpu.SetAppPort(&g_appPort);
    cpu.SetSEManagerPort(&g_seManagerPort);
    cpu.SetGameParameterPort(&g_gameParameterPort);
    cpu.SetConfigValuePort(&g_configValuePort);
}

IBGMManagerPort& GetGameBGMManagerPort() {
    return g_bgmManagerPort;
}

ILoopSEManagerPort& GetGameLoopSEManagerPort() {
    return g_loopSEManagerPort;
}
