#pragma once
// What the novel components call in components built later, one small interface each. An
// unset port means the component is not there yet: calls do nothing, queries answer false, 0 or
// none, and an absent member's record is neither written nor read.
//
// Text is code page 932; views are valid during the call. Records go into and come out of the
// novel system's own record, in its order.

#include "engine/file/BinaryStream.h"

#include <cstdint>
#include <string_view>

// One text buffer of the string renderer: a texture that text is laid out into and revealed
// from. New text: Begin, ClearTexture, SetText, End, then SetRevealCount or RevealAll.
class ITextBufferPort {
public:
    virtual ~ITextBufferPort() = default;
    virtual void Begin() = 0;
    virtual void ClearTexture() = 0;
    virtual void SetText(std::string_view text, int32_t r, int32_t g, int32_t b) = 0;
    virtual void End() = 0;
    // Drops every laid-out character.
    virtual void ResetChars() = 0;
    // 0xFFFFFFFF reveals all.
    virtual void SetRevealCount(uint32_t count) = 0;
    virtual void RevealAll() = 0;
    virtual uint32_t GetRevealCount() = 0;
    // The visible characters laid out; spaces and line breaks have none.
    virtual uint32_t GetCharCount() = 0;
};

// The string renderer's text buffers.
class ITextBufferManagerPort {
public:
    virtual ~ITextBufferManagerPort() = default;
    // Null for an index that names no buffer.
    virtual ITextBufferPort* GetBuffer(int32_t index) = 0;
    // Deletes every buffer.
    virtual void Clear() = 0;
};

// One music track or loop-effect slot. A volume is a 16.16 factor (0x10000 is full volume).
class IMusicInfoPort {
public:
    virtual ~IMusicInfoPort() = default;
    // False when the file does not load; the track or slot then keeps what it had.
    virtual bool LoadFile(std::string_view name) = 0;
    virtual void Play(int32_t loops, int32_t startMs, int32_t loopStartMs, int32_t volume) = 0;
    // From the start, without end.
    virtual void PlayDefault(int32_t volume) = 0;
    virtual void Stop() = 0;
    virtual void StartFade(int32_t frames, int32_t target) = 0;
    // The player's setting and the max-volume entry the next Play is heard through.
    virtual void SetVolumeIndices(int32_t volumeIndex, int32_t maxVolumeIndex) = 0;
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
    // Stops the buffer's voice whenever it holds one, loaded or not.
    virtual void Stop() = 0;
    // The loaded line's length in frames of about 16 ms; 0 when nothing is loaded.
    virtual int32_t GetLengthFrames() = 0;
};

// The save thumbnail's picture.
class ISnapImagePort {
public:
    virtual ~ISnapImagePort() = default;
    // 0: the picture is captured from the screen again.
    virtual void SetFileFlag(int32_t flag) = 0;
    // The picture from an image file.
    virtual void LoadFromFile(std::string_view name) = 0;
};

// One UI window.
class IUIWindowPort {
public:
    virtual ~IUIWindowPort() = default;
    virtual void SetPosition(float x, float y, float z) = 0;
    // Nothing when the window has no control with that id.
    virtual void EnableControl(int32_t id, bool enable) = 0;
};

// The UI windows the scenario opens by id.
class IUIWindowManagerPort {
public:
    virtual ~IUIWindowManagerPort() = default;
    // Every window goes; a fresh script engine.
    virtual void Reset() = 0;
    // Replaces an open window of that id; false when the script does not build.
    virtual bool OpenDialog(int32_t id, std::string_view script, float x, float y, float z,
                            int32_t layer) = 0;
    virtual void CloseDialog(int32_t id) = 0;
    // Null when no window has the id.
    virtual IUIWindowPort* FindWindow(int32_t id) = 0;
    // This frame's pointer, in virtual-screen coordinates, and left-button press edge (bit 0).
    // True when a window consumed it; a window that takes the click clears it in click.
    virtual bool Input(float x, float y, int32_t& click) = 0;
    // The frame's windows and child dialogs.
    virtual void Render() = 0;
};

// A whole image in the single-texture pool.
class ISingleTexturePort {
public:
    virtual ~ISingleTexturePort() = default;
    // origin: two floats, the rectangle's top left; null centres the image.
    virtual bool Load(std::string_view name, uint32_t format, const float* origin) = 0;
    virtual bool LoadWithParts(std::string_view name, std::string_view partsFile,
                               uint32_t format) = 0;
};

// An image with a parts table in the parts-texture pool.
class IPartsTexturePort {
public:
    virtual ~IPartsTexturePort() = default;
    virtual bool Load(std::string_view name, uint32_t format, std::string_view partsFile) = 0;
};

// The three render-source pools.
class IRenderSourcePort {
public:
    virtual ~IRenderSourcePort() = default;
    // Null when the index is at or beyond the pool's count.
    virtual ISingleTexturePort* GetSingle(uint32_t index) = 0;
    virtual IPartsTexturePort* GetParts(uint32_t index) = 0;
    // Both indices below the count, else nothing.
    virtual void SwapSingle(uint32_t i, uint32_t j) = 0;
    virtual void SwapRenderBuffers(uint32_t i, uint32_t j) = 0;
    // The texture format the device chose for textures with alpha.
    virtual uint32_t AlphaTextureFormat() = 0;
    virtual void Save(QZLib::binary_ostream<256>& out) = 0;
    virtual void Load(QZLib::binary_istream& in, int32_t version) = 0;
};

// One renderer of the novel screen. Angles are radians.
class IRendererPort {
public:
    virtual ~IRendererPort() = default;
    virtual void SetSource(uint32_t index) = 0;
    virtual void SetRegistTable(uint32_t layer) = 0;
    virtual void SetRendering(bool on) = 0;
    virtual void SetPosition(float x, float y, float z) = 0;
    virtual void SetScale(float x, float y, float z) = 0;
    virtual void SetRoll(float yaw, float pitch, float roll) = 0;
    virtual void SetColor(float r, float g, float b, float a) = 0;
    virtual void SetBlendRenderState(uint32_t preset) = 0;
    virtual void SetPatNo(uint32_t pattern) = 0;
};

// The renderer registry.
class IRendererManagerPort {
public:
    virtual ~IRendererManagerPort() = default;
    // Null when no renderer has the id.
    virtual IRendererPort* GetRenderer(uint32_t id) = 0;
    // Deletes every renderer.
    virtual void Clear() = 0;
    // After a load: every renderer takes its stored values again.
    virtual void ReapplyAll() = 0;
    // The frame's renderers.
    virtual void DrawAll() = 0;
    virtual void Save(QZLib::binary_ostream<256>& out) = 0;
    virtual void Load(QZLib::binary_istream& in, int32_t version) = 0;
};

// The direction scripts.
class IDirectionPort {
public:
    virtual ~IDirectionPort() = default;
    virtual void ClearParams() = 0;
    virtual void PushInt(int32_t value) = 0;
    virtual void PushFloat(float value) = 0;
    virtual void StartDynamic(std::string_view file) = 0;
    virtual void KillDynamic() = 0;
    virtual void StartFixed(uint32_t slot, std::string_view file) = 0;
    virtual void StopFixed(uint32_t slot) = 0;
    // A one-shot direction is running.
    virtual bool IsDynamicRunning() = 0;
    // Novel scene entry: a fresh engine over the system's renderers and render sources.
    virtual void Init() = 0;
    // Once per frame while the story runs: every running direction steps.
    virtual void Update() = 0;
    // The frame's direction billboards.
    virtual void Draw() = 0;
    // Novel scene exit: every direction goes with the engine.
    virtual void Shutdown() = 0;
    // The novel settings script's sizes: compiled one-shot scripts kept, compiled fixed-slot
    // scripts kept, and fixed slots.
    virtual void SetDynamicCacheSize(uint32_t size) = 0;
    virtual void SetFixedCacheSize(uint32_t size) = 0;
    virtual void SetFixedCount(uint32_t count) = 0;
    virtual void Save(QZLib::binary_ostream<256>& out) = 0;
    virtual void Load(QZLib::binary_istream& in, int32_t version) = 0;
};

// The choice screen. Option values are code addresses.
class IChoicePort {
public:
    virtual ~IChoicePort() = default;
    // Deletes the options; no time-out.
    virtual void Reset() = 0;
    virtual void LoadScript(std::string_view file) = 0;
    // Copied into each option added after it.
    virtual void SetCreateParams(int32_t c0, int32_t c1, int32_t c2, int32_t c3) = 0;
    virtual void AddChoice(float x, float y, float z, int32_t pattern, int32_t value, float hitX,
                           float hitY, float hitW, float hitH) = 0;
    virtual void DeleteNodes() = 0;
    virtual void SetTimeout(int32_t frames, int32_t defaultValue) = 0;
    // Novel scene entry: a fresh choice engine.
    virtual void InitEngine() = 0;
    // One step with this frame's pointer and click; true once when an option is picked (or
    // the time-out comes) and once more when the pick's direction has ended.
    virtual bool Update(float x, float y, int32_t click) = 0;
    // The frame's options.
    virtual void Render() = 0;
    // The picked option's value, or the default after a time-out.
    virtual int32_t GetResult() = 0;
    virtual void Save(QZLib::binary_ostream<256>& out) = 0;
    virtual void Load(QZLib::binary_istream& in, int32_t version) = 0;
};

// The player's buttons this frame.
class IInputPort {
public:
    virtual ~IInputPort() = default;
    // The request for the next line.
    virtual bool IsNext() = 0;
    // The skip key is held.
    virtual bool IsSkipHeld() = 0;
};
