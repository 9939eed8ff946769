#pragma once
// Voices of sounds decoded whole into memory (effects, loop effects, voice lines): one
// engine voice each, played as one buffer that the engine loops itself.

#include "engine/core/QZResourceManager.h"
#include "engine/sound/SoundLoader.h"
#include "engine/sound/VoiceCallback.h"
#include "platform/xaudio2/XAudio2.h"

#include <boost/shared_ptr.hpp>

#include <string>

namespace QZXAudio2 {

struct _tagQZIXAudio2SourceVoice {};
struct _tagQZIXAudio2SourceVoiceStreaming {};

class ISourceVoice {
public:
    virtual ~ISourceVoice() = default;
    virtual int GetLengthMs() const = 0;
    virtual bool IsLoaded() const = 0;
    virtual const std::string& GetName() const = 0;
    virtual DWORD GetAvgBytesPerSec() const = 0;
    // 1.0 is the sound's own level. Nothing happens without an engine voice.
    virtual HRESULT SetVolume(float volume) = 0;
};

class DefoSourceVoice : public ISourceVoice {
public:
    int GetLengthMs() const override { return m_lengthMs; }
    bool IsLoaded() const override { return m_loaded != 0; }
    const std::string& GetName() const override { return m_name; }
    DWORD GetAvgBytesPerSec() const override { return m_avgBytesPerSec; }
    HRESULT SetVolume(float volume) override;

    IXAudio2SourceVoice* GetEngineVoice() const { return m_pVoice; }

protected:
    std::string m_name; // nothing sets it
    int m_loaded = 0;
    int m_lengthMs = 0;
    DWORD m_avgBytesPerSec = 0;
    IXAudio2SourceVoice* m_pVoice = nullptr;
};

class SourceVoice : public BaseVoiceCallback,
                    public QZLib::resource_manager<SourceVoice, Handle<_tagQZIXAudio2SourceVoice>>,
                    public DefoSourceVoice {
public:
    enum State { kIdle = 0, kPlaying = 1, kStopped = 2 };
    // Release waits at most this many times this long for the engine to let go of the data.
    static constexpr int kReleaseWaits = 100;
    static constexpr DWORD kReleaseWaitMs = 10;

    SourceVoice();
    SourceVoice(const SourceVoice&) = delete;
    SourceVoice& operator=(const SourceVoice&) = delete;
    ~SourceVoice() override;

    // Stops and destroys the engine voice; the loader stays until it is replaced.
    virtual void Release();
    virtual HRESULT LoadFile(const char* name);
    // Plays the other voice's decoded sound, which both then share.
    virtual HRESULT LoadShared(SourceVoice* other);
    // loops plays in all, 0 or less without end; restarts from the beginning.
    virtual bool Play(int loops);
    virtual bool Stop();
    virtual void OnEndOfBuffer();

    int GetState() const { return m_state; }
    const boost::shared_ptr<ISoundLoader>& GetLoader() const { return m_loader; }

private:
    HRESULT Attach(const boost::shared_ptr<ISoundLoader>& loader);
    static void EndOfBufferHook(void* context);

    XAudio2VoiceCallback<SourceVoice> m_callback;
    int m_state = kIdle;
    boost::shared_ptr<ISoundLoader> m_loader;
};

} // namespace QZXAudio2
