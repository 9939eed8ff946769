/*
 * Starts the sound engine for a test, either on a fake XAudio2 or on FAudio writing to disk, and
 * releases it when the scope ends.
 */
#include "tests/support/SoundFixtures.h"

#include "engine/sound/QZXAudio2.h"
#include "platform/xaudio2/Backend.h"
#include "platform/xaudio2/fake/FakeXAudio2.h"


namespace qztest {

const std::string& SoundFixtureDir() {
    static const std::string dir = std::string(QZ_SOUND_FIXTURES) + "/";
    return dir;
}

ScopedFakeSound::ScopedFakeSound() {
    qzxaudio2::fake::Install();
    m_started = InitializeXAudio2() == S_OK;
}

ScopedFakeSound::~ScopedFakeSound() {
    // The mixer thread is stopped first, so it is not running while the engine is released.
    qzxaudio2::fake::StopMixerThread();
    ReleaseXAudio2();
    qzxaudio2::fake::Uninstall();
}

ScopedDiskSound::ScopedDiskSound(const std::string& path, Pace pace)
    : m_driver("SDL_AUDIODRIVER", "disk"),
      m_file("SDL_DISKAUDIOFILE", path),
      m_delay("SDL_DISKAUDIODELAY", pace == kFast ? std::optional<std::string>("0") : std::nullopt) {
    // The members are built before this body, so SDL's variables are already set when the engine
    // starts.
    qzxaudio2::SetFactory(nullptr);
    m_started = InitializeXAudio2() == S_OK;
}

ScopedDiskSound::~ScopedDiskSound() {
    // The ScopedEnv members are destroyed after this body, so the engine is released while SDL's
    // variables still hold.
    Finish();
}

void ScopedDiskSound::Finish() {
    ReleaseXAudio2();
}

} // namespace qztest
