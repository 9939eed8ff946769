#pragma once
// The revealed characters of one text buffer as one batch of glyph quads: the buffer's glyph
// texture on stage 0, each glyph's place and texture rectangle in two registers of its own,
// drawn with the string mesh and vertex shader. A draw carries 125 glyphs; a text with more
// revealed goes out in further batches of 125, each with its own render object and parameter
// block, made when first needed. A new string renderer is drawn, at scale 1 without roll;
// scale and roll never change it.
//
// Record: as the single-texture renderer's, the source index being the text buffer's.

#include "presentation/renderer/BaseNovelRenderObject.h"

#include <cstdint>
#include <vector>

class CStringRenderTexture;

class CStringRenderer : public BaseNovelRenderObject {
public:
    // Glyphs of one draw: registers c6 to c255, two each.
    static constexpr uint32_t kGlyphsPerDraw = 125;
    static constexpr int kFirstGlyphRegister = 6;

    CStringRenderer() { m_rendering = 1; }
    ~CStringRenderer() override;

    // Takes the buffer when it is another index and the buffer exists; otherwise nothing.
    void SetSource(uint32_t index) override;
    void SetScale(float, float, float) override {}
    void SetRoll(float, float, float) override {}
    // Kept, and into c5 of every batch.
    void SetColor(float r, float g, float b, float a) override;
    void Draw() override;
    // As the single-texture renderer: the stored values, then the buffer chosen again.
    void Reapply() override;
    void ReleaseResources() override;
    // Mesh and vertex shader 3, depth preset 1, stage 0 with point sampling.
    void CreateRenderObject() override;

    // Batches beyond the first made so far.
    size_t GetExtraBatchCount() const { return m_extra.size(); }
    // The render object and parameter block of batch b (0 is the renderer's own); null past
    // the batches made.
    RenderSystem::CBaseRenderObject* GetBatchObject(size_t batch) const;
    CVSParamInfo* GetBatchParams(size_t batch) const;

protected:
    virtual void CreateShader();

private:
    struct Batch {
        RenderSystem::RenderObjectHandle object;
        VSParamHandle params;
    };
    // The buffer at the source index, from the text buffers of the novel screen.
    CStringRenderTexture* Buffer() const;
    // A render object with the string model and shader into the handles; false, nothing kept,
    // when one cannot be made.
    bool MakeBatch(RenderSystem::RenderObjectHandle& object, VSParamHandle& params) const;
    // Batch b's handles, made when b is one past the last.
    bool BatchAt(size_t batch, RenderSystem::CBaseRenderObject*& object, CVSParamInfo*& params);

    std::vector<Batch> m_extra;
};
