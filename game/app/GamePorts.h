#pragma once
// The ports the program hands every virtual CPU it builds: the application, the sound-effect
// channels, the game parameters and the config values, each over the real component. The
// machines' owners call it once per machine.

class CBaseAppVCPU;
class IBGMManagerPort;
class ILoopSEManagerPort;

void InstallGamePorts(CBaseAppVCPU& cpu);

// The novel machine's music and loop-effect ports over the real managers, for the novel
// system to install on the machine it owns; its voice-line port is built over its own voice
// buffer (CDefoVoiceBufferPort).
IBGMManagerPort& GetGameBGMManagerPort();
ILoopSEManagerPort& GetGameLoopSEManagerPort();
