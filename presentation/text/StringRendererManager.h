#pragma once
// Every text buffer of the novel screen, by index: a buffer's index is its place in the list,
// fixed from its creation until Clear. A member of the novel system, and the one live manager
// while it exists, where the UI's text controls find their buffers.

#include "engine/core/QZSingleton.h"
#include "game/novel/NovelPorts.h"
#include "presentation/text/StringRenderTexture.h"

#include <cstdint>
#include <memory>
#include <vector>

// The faces "void AddTextBuffer(int,int,int,int,int,int,int)" chooses between.
inline constexpr char kTextFaceMincho[] = "\x82\x6C\x82\x72\x20\x96\xBE\x92\xA9"; // ＭＳ 明朝
inline constexpr char kTextFaceGothic[] =
    "\x82\x6C\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4E"; // ＭＳ ゴシック

class CStringRendererManager : public ITextBufferManagerPort,
                               public QZLib::singleton<CStringRendererManager> {
public:
    CStringRendererManager() = default;
    ~CStringRendererManager() override { Clear(); }

    // Every buffer goes with its texture.
    void Clear() override;
    // A new buffer at the next index, which it returns: its font, its glyph texture for the
    // area, its cell and line sizes and its pitch; alignment 0, 1 or 2 (any other stays left).
    // A buffer whose texture cannot be made keeps its index, shows nothing and is logged.
    virtual int AddBuffer(int fontHeight, const char* face, int areaWidth, int areaHeight,
                          int cellWidth, int lineHeight, int alignment, bool fixedPitch);

    // Null for an index that names no buffer.
    CStringRenderTexture* GetTextBuffer(int32_t index) const;
    ITextBufferPort* GetBuffer(int32_t index) override { return GetTextBuffer(index); }
    int32_t GetCount() const { return static_cast<int32_t>(m_buffers.size()); }

private:
    std::vector<std::unique_ptr<CStringRenderTexture>> m_buffers;
};
