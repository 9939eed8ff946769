#pragma once
// The sound engine's start and end, the registries of voices and the functions that make
// them. Voices are referred to by handle everywhere else.

#include "engine/core/QZHandleManager.h"
#include "engine/sound/SourceVoice.h"
#include "engine/sound/StreamingSourceVoice.h"
#include "platform/xaudio2/XAudio2.h"

extern IXAudio2* g_pXAudio2;
extern IXAudio2MasteringVoice* g_pMasteringVoice;

namespace QZXAudio2 {

using SourceVoiceHandle = Handle<_tagQZIXAudio2SourceVoice>;
using StreamingSourceVoiceHandle = Handle<_tagQZIXAudio2SourceVoiceStreaming>;
using SourceVoiceManager = CQZHandleManager<SourceVoice, SourceVoiceHandle>;
using StreamingSourceVoiceManager =
    CQZHandleManager<StreamingSourceVoice, StreamingSourceVoiceHandle>;

extern SourceVoiceManager g_SourceVoiceManager;
extern StreamingSourceVoiceManager g_StreamingSourceVoiceManager;

// A voice with the file loaded whole, registered; false (nothing registered, *handle
// untouched) when the file does not load.
bool CreateSourceVoiceFromFile(SourceVoiceHandle* handle, const char* name);
// A voice streaming the disk file, registered; false as above.
bool CreateStreamingSourceVoiceFromFile(StreamingSourceVoiceHandle* handle, const char* name);

// A new voice from the file in place of the one *handle names (removed), or, when the file
// does not load, false with everything as it was.
bool ReplaceVoiceFromFile(SourceVoiceHandle* handle, const char* name);
bool ReplaceVoiceFromFile(StreamingSourceVoiceHandle* handle, const char* name);

} // namespace QZXAudio2

// The engine and its mastering voice; registers ReleaseXAudio2 in the shutdown list. A
// negative result is a failure, logged.
HRESULT InitializeXAudio2();
// Deletes every voice, then the mastering voice and the engine. Does nothing when the engine
// is not running.
void ReleaseXAudio2();
