#pragma once
// A render buffer shown as a picture, always point-sampled. Its texture and rectangles are
// taken when the source is chosen, so a swap of render buffers shows only after the next
// choice.

#include "presentation/renderer/BaseNovelRenderObject.h"

class CRenderBufferRenderer : public BaseNovelRenderObject {
public:
    // Switches to the render buffer at the index when it is another one and the pool has it.
    void SetSource(uint32_t index) override;
    void Draw() override;
    void Reapply() override;
    // Mesh and vertex shader 0, depth preset 0, stage 0.
    void CreateRenderObject() override;
};
