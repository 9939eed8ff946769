#pragma once
// What the novel components call in components built later, one small interface each. An
// unset port means the component is not there yet and the call does nothing.
//
// Text is code page 932; views are valid during the call.

#include <cstdint>
#include <string_view>

// One text buffer of the string renderer: a texture that text is laid out into and revealed
// from.
class ITextBufferPort {
public:
    virtual ~ITextBufferPort() = default;
    virtual void Begin() = 0;
    virtual void ClearTexture() = 0;
    virtual void SetText(std::string_view text, int32_t r, int32_t g, int32_t b) = 0;
    virtual void End() = 0;
    virtual void RevealAll() = 0;
};

// The string renderer's text buffers.
class ITextBufferManagerPort {
public:
    virtual ~ITextBufferManagerPort() = default;
    // Null for an index that names no buffer.
    virtual ITextBufferPort* GetBuffer(int32_t index) = 0;
};

// One music track or loop-effect slot. A volume is a 16.16 factor (0x10000 is full volume).
class IMusicInfoPort {
public:
    virtual ~IMusicInfoPort() = default;
    // False when the file does not load; the track or slot then keeps what it had.
    virtual bool LoadFile(std::string_view name) = 0;
    // The player's setting and the max-volume entry the next Play is heard through.
    virtual void SetVolumeIndex(int32_t index) = 0;
    virtual void SetMaxVolumeIndex(int32_t index) = 0;
    virtual void Play(int32_t loops, int32_t startMs, int32_t loopStartMs, int32_t volume) = 0;
    // From the start, without end.
    virtual void PlayDefault(int32_t volume) = 0;
    virtual void Stop() = 0;
    virtual void StartFade(int32_t frames, int32_t target) = 0;
};

// The music's two tracks. A track is valid until the next call of the port.
class IBGMManagerPort {
public:
    virtual ~IBGMManagerPort() = default;
    // 0: the current track; anything else: the other one.
    virtual IMusicInfoPort* GetTrack(int32_t which) = 0;
    virtual IMusicInfoPort* GetOtherTrack() = 0;
    virtual void SwapTracks() = 0;
};

// The sixteen loop-effect slots. A slot is valid until the next call of the port.
class ILoopSEManagerPort {
public:
    virtual ~ILoopSEManagerPort() = default;
    // Null for an index outside 0 to 15.
    virtual IMusicInfoPort* GetSlot(int32_t index) = 0;
};

// The voice line of the current message.
class IVoiceBufferPort {
public:
    virtual ~IVoiceBufferPort() = default;
    // False for an empty name or a file that does not load; either leaves nothing loaded.
    virtual bool Load(std::string_view name) = 0;
    // The player's voice volume scaled by numerator / denominator.
    virtual void Play(int32_t numerator, int32_t denominator) = 0;
    // The loaded line's length in frames of about 16 ms; 0 when nothing is loaded.
    virtual int32_t GetLengthFrames() = 0;
    // Stops the buffer's voice whenever it holds one, loaded or not.
    virtual void Stop() = 0;
};
