#pragma once
// A polygon over the whole screen in one colour (a darkening, a flash), without a source. Its
// scale and roll have no effect.
//
// Record: the common fields and u32 blend preset.

#include "presentation/renderer/BaseNovelRenderObject.h"

class CAtmosphericPolygonRenderer : public BaseNovelRenderObject {
public:
    void SetSource(uint32_t /*index*/) override {}
    int32_t GetSource() const override { return -1; }
    // The colour into c4.
    void Draw() override;
    void Reapply() override { ReapplyBase(); }
    // Mesh and vertex shader 2, depth preset 1, no texture stage.
    void CreateRenderObject() override;

protected:
    void WriteKind(QZLib::binary_ostream<256>& /*out*/) const override {}
    void ReadKind(QZLib::binary_istream& /*in*/, RendererRecord& /*record*/) const override {}
    void RestoreKind(const RendererRecord& /*record*/) override {}
};
