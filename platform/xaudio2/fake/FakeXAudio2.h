#pragma once
// A scripted XAudio2 engine for tests: it records every call, fails the calls a test chooses,
// and mixes only when pumped. One pass plays, for every started voice, one whole pass of the
// buffer at the head of its queue; a flushed buffer stays counted as queued until the next
// pass delivers its end event, as FAudio does. Events run under the fake's one lock, whether a
// test pumps on its own thread or the fake's mixer thread does.

#include "platform/xaudio2/XAudio2.h"

#include <string>
#include <vector>

namespace qzxaudio2::fake {

struct Call {
    std::string op; // "Initialize", "CreateMasteringVoice", "CreateSourceVoice", "Start",
                    // "Stop", "Submit", "Flush", "SetVolume", "DestroyVoice", "Release"
    int voice = 0;  // source voices count from 1 in creation order; 0 is the engine or master
    HRESULT result = S_OK;
    UINT32 flags = 0;
    UINT32 bytes = 0;
    UINT32 loopCount = 0;
    float volume = 0.0f;
    void* context = nullptr;
    std::vector<BYTE> data; // the submitted bytes, when RecordData is on
};

// Failures a test asks for. Codes other than S_OK are returned by the call named.
struct Script {
    HRESULT createEngine = S_OK;   // XAudio2CreateInstance
    HRESULT initialize = S_OK;     // IXAudio2::Initialize
    HRESULT masteringVoice = S_OK; // IXAudio2::CreateMasteringVoice
    HRESULT sourceVoice = S_OK;    // every IXAudio2::CreateSourceVoice
    int failSubmitAt = 0;          // the n-th submission from now fails (1: the next one)
    HRESULT submitError = XAUDIO2_E_INVALID_CALL;
};

// Selects the fake for XAudio2CreateInstance and forgets every earlier call, script and voice
// state. Uninstall stops the mixer thread and restores FAudio.
void Install();
void Uninstall();

// Changes made through the reference are seen by the next call.
Script& GetScript();

// Off: passes deliver nothing and nothing ever ends, like an engine whose device is gone.
void SetMixing(bool mixing);
// Copies the bytes of every submission into its Call.
void SetRecordData(bool record);
// Off: nothing more is recorded (long stress runs).
void SetRecording(bool record);

// Runs mixer passes on the calling thread; returns the events delivered.
int Pump(int passes = 1);
// Runs passes on the fake's own thread until StopMixerThread.
void StartMixerThread();
void StopMixerThread();

std::vector<Call> Calls();
std::vector<Call> CallsOf(const std::string& op);
void ClearCalls();

int LiveSourceVoices();
// The state of source voice id, as GetState would give it; zeros when it is gone.
XAUDIO2_VOICE_STATE StateOf(int id);
bool IsStarted(int id);
float VolumeOf(int id);
// The id of the source voice created last, 0 when none was.
int LastSourceVoice();

} // namespace qzxaudio2::fake
