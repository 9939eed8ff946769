#pragma once
// The system script API: the global functions every UI, choice and direction script can
// call, each a thin bridge to the manager it names; only Wait and Suspend act on the running
// script itself.

#include <angelscript.h>

#include <cstdint>
#include <string>

// On an engine from CreateScriptEngine, in this order: the message callback, ComnConfigIndex,
// string, the array add-on, the math functions, then the natives below.
int RegisterSystemAPI(asIScriptEngine* engine);

namespace SystemAPI {

// Suspends the active context (it stops when this native returns) and sets the frame wait of
// its CDefoASVM owner, when it has one. Without an active context, nothing.
void Wait(std::uint32_t frames);
void Suspend();
// The player's settings (CConfigDataManager): an index never initialised is ignored by Set and
// reads 0 after the manager's log line.
void SetConfigValue(int index, int value);
int GetConfigValue(int index);
// Press edges of this frame: bit 0 left, 1 right, 2 middle, 3 fourth button.
std::uint32_t GetMouseTrig();
int GetRandInt(int min, int max);
float GetRandFloat(float min, float max);
// The scenario's parameters and flags; the managers ignore indices beyond their counts (reads
// give 0 and false).
void SetGameParameter(std::uint32_t index, int value);
int GetGameParameter(std::uint32_t index);
void SetGameFlag(std::uint32_t index, bool on);
bool GetGameFlag(std::uint32_t index);
// The bytes as they are: no line end is added and '%' stays '%'.
void Log(const std::string& text);
// Degrees times 0.017453292 in single precision.
float GetRadianFromAngle(float degrees);
// The effect channels of CSEManager: load and ask to play, load only, ask to play what was
// loaded, stop. The two trailing numbers are the config index of the volume and the entry of
// the max-volume table; a channel the manager does not have is ignored.
void PlaySE(std::uint32_t channel, const std::string& file, std::uint32_t volumeIndex,
            std::uint32_t maxVolumeIndex);
void LoadSEBuffer(std::uint32_t channel, const std::string& file);
void PlaySEBuffer(std::uint32_t channel, std::uint32_t volumeIndex, std::uint32_t maxVolumeIndex);
void StopSE(std::uint32_t channel);

} // namespace SystemAPI
