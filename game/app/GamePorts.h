#pragma once
// The ports the program hands every virtual CPU it builds: the application, the sound-effect
// channels, the game parameters and the config values, each over the real component. The
// machines' owners call it once per machine.

class CBaseAppVCPU;

void InstallGamePorts(CBaseAppVCPU& cpu);
