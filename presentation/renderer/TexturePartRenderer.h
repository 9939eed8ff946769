#pragma once
// One pattern of a picture from the parts-texture pool: the part whose number is the pattern
// number, drawn in its own rectangle. A source or pattern that names nothing draws nothing.
//
// Record: the common fields, u32 blend preset, i32 source index, i32 pattern number.

#include "presentation/renderer/BaseNovelRenderObject.h"

class CTexturePartRenderer : public BaseNovelRenderObject {
public:
    // Both are kept as they come and looked up at each draw.
    void SetSource(uint32_t index) override { m_source = int32_t(index); }
    void SetPatNo(uint32_t pattern) override { m_pattern = int32_t(pattern); }
    void Draw() override;
    // Source and pattern again, only while drawn.
    void Reapply() override;
    // Mesh and vertex shader 0, depth preset 0, stage 0.
    void CreateRenderObject() override;

    int32_t GetPatNo() const { return m_pattern; }

protected:
    void WriteKind(QZLib::binary_ostream<256>& out) const override;
    void ReadKind(QZLib::binary_istream& in, RendererRecord& record) const override;
    void RestoreKind(const RendererRecord& record) override;

private:
    int32_t m_pattern = -1;
};
