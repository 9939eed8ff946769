#pragma once
// The sound-effect instructions' port as the program has it: each call goes to the channels of
// CQZSingleton<CSEManager>.

#include "game/vm/CorePorts.h"

class CDefoSEManagerPort : public ISEManagerPort {
public:
    void Play(uint32_t channel, std::string_view file, uint32_t volumeIndex,
              uint32_t maxVolumeIndex) override;
    void Stop(uint32_t channel) override;
    void StopAll() override;
    void LoadBuffer(uint32_t channel, std::string_view file) override;
    void PlayBuffer(uint32_t channel, uint32_t volumeIndex, uint32_t maxVolumeIndex) override;
};
