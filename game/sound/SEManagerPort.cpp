/*
 * Forwards the sound-effect port's calls to the shared sound-effect manager. Each method asks the
 * singleton for the manager on every call and does nothing when it gets null, so a caller sees no
 * error in that case.
 */
#include "game/sound/SEManagerPort.h"

#include "engine/core/QZSingleton.h"
#include "game/sound/SEManager.h"

#include <string>

namespace {

CSEManager* Channels() {
    return CQZSingleton<CSEManager>::GetInstance();
}

} // namespace

void CDefoSEManagerPort::Play(uint32_t channel, std::string_view file, uint32_t volumeIndex,
                              uint32_t maxVolumeIndex) {
    if (CSEManager* manager = Channels()) {
        // A string_view need not end in a 0 byte, so the name is copied into a std::string of its
        // own before it is passed on.
        manager->Play(channel, std::string(file), volumeIndex, maxVolumeIndex);
    }
}

void CDefoSEManagerPort::Stop(uint32_t channel) {
    if (CSEManager* manager = Channels()) {
        manager->Stop(channel);
    }
}

void CDefoSEManagerPort::StopAll() {
    if (CSEManager* manager = Channels()) {
        manager->StopAll();
    }
}

void CDefoSEManagerPort::LoadBuffer(uint32_t channel, std::string_view file) {
    if (CSEManager* manager = Channels()) {
        manager->LoadBuffer(channel, std::string(file));
    }
}

void CDefoSEManagerPort::PlayBuffer(uint32_t channel, uint32_t volumeIndex,
                                    uint32_t maxVolumeIndex) {
    if (CSEManager* manager = Channels()) {
        manager->PlayBuffer(channel, volumeIndex, maxVolumeIndex);
    }
}
