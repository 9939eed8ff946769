#pragma once
// A whole picture from the single-texture pool. The picture is looked up by its index at every
// draw, so a swap of two pool entries shows at the next frame.

#include "presentation/renderer/BaseNovelRenderObject.h"

class CSingleTextureRenderer : public BaseNovelRenderObject {
public:
    // Switches to the source at the index when it is another one and the pool has it.
    void SetSource(uint32_t index) override;
    void Draw() override;
    void Reapply() override;
    // Mesh and vertex shader 0, depth preset 1, stage 0.
    void CreateRenderObject() override;

protected:
    // The kind's shader binding on its render object.
    virtual void CreateShader();
    // Stage 0's texture, c5 and c6 from the picture.
    void ShowSource(const RenderSource::CSingleTexture& source);
    // The draw of the picture kinds, sampling `stages` stages.
    void DrawPicture(uint32_t stages);
};
