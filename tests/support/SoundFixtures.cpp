#include "tests/support/SoundFixtures.h"

#include "engine/sound/QZXAudio2.h"
#include "platform/xaudio2/Backend.h"
#include "platform/xaudio2/fake/FakeXAudio2.h"

#include <cstdlib>

namespace qztest {

const std::string& SoundFixtureDir() {
    static const std::string dir = std::string(QZ_SOUND_FIXTURES) + "/";
    return dir;
}

ScopedFakeSound::ScopedFakeSound() {
    qzxaudio2::fake::Install();
    m_started = SUCCEEDED(InitializeXAudio2());
}

ScopedFakeSound::~ScopedFakeSound() {
    qzxaudio2::fake::StopMixerThread();
    ReleaseXAudio2();
    qzxaudio2::fake::Uninstall();
}

ScopedDiskSound::ScopedDiskSound(const std::string& path, Pace pace) {
    // SDL reads these when FAudio opens the device; without a delay it sleeps one buffer's length.
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
    if (pace == kFast) {
        setenv("SDL_DISKAUDIODELAY", "0", 1);
    } else {
        unsetenv("SDL_DISKAUDIODELAY");
    }
    qzxaudio2::SetFactory(nullptr);
    m_started = SUCCEEDED(InitializeXAudio2());
}

ScopedDiskSound::~ScopedDiskSound() {
    Finish();
}

void ScopedDiskSound::Finish() {
    ReleaseXAudio2();
}

} // namespace qztest
