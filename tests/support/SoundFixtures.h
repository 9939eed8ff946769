#pragma once
// Sound in tests: the fixtures the build writes with qzsound, and the engine started on the
// scripted fake or on FAudio for the scope of a test.

#include "tests/support/ScopedEnv.h"

#include <optional>
#include <string>

namespace qztest {

// The folder of the written fixtures, ending in '/'.
const std::string& SoundFixtureDir();

// Installs the fake engine and starts the sound engine on it; the destructor releases the
// engine and restores FAudio. Started() tells whether InitializeXAudio2 started it: not when
// an engine left running by someone else answered instead.
class ScopedFakeSound {
public:
    ScopedFakeSound();
    ~ScopedFakeSound();
    ScopedFakeSound(const ScopedFakeSound&) = delete;
    ScopedFakeSound& operator=(const ScopedFakeSound&) = delete;
    bool Started() const { return m_started; }

private:
    bool m_started = false;
};

// SDL's disk audio driver for the scope, writing the mix to path; then the sound engine on
// FAudio. The destructor releases the engine, which closes the file, and puts SDL's variables
// back as they were.
class ScopedDiskSound {
public:
    // kFast mixes as fast as the machine can; kRealTime waits out each buffer's length, for
    // tests that step the game along the mix and must not fall far behind it on a busy machine.
    enum Pace { kFast, kRealTime };
    explicit ScopedDiskSound(const std::string& path, Pace pace = kFast);
    ~ScopedDiskSound();
    ScopedDiskSound(const ScopedDiskSound&) = delete;
    ScopedDiskSound& operator=(const ScopedDiskSound&) = delete;
    bool Started() const { return m_started; }
    // Releases the engine now; the file is complete afterwards.
    void Finish();

private:
    // SDL reads these when FAudio opens the device; without a delay it sleeps one buffer's
    // length.
    ScopedEnv m_driver;
    ScopedEnv m_file;
    ScopedEnv m_delay;
    bool m_started = false;
};

} // namespace qztest
