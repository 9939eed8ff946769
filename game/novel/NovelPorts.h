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
