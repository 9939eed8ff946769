#pragma once
// A picture faded by a second picture's alpha (a cross-fade's mask): pixel shader 0 multiplies
// the picture by the colour in its c0 and its alpha by the mask's, both read at the same
// texture coordinates.
//
// Record: that of a single texture, then i32 alpha source index.

#include "presentation/renderer/SingleTextureRenderer.h"

class CAlphaFadeRenderer : public CSingleTextureRenderer {
public:
    // Also the pixel shader's c0.
    void SetColor(float r, float g, float b, float a) override;
    // The mask from the single-texture pool at the index, when the pool has it.
    void SetAlphaSource(uint32_t index) override;
    void Draw() override;
    // As a picture, then the mask again, or the renderer switched off when it had none.
    void Reapply() override;

    int32_t GetAlphaSource() const { return m_alphaSource; }

protected:
    // Stages 0 and 1, pixel shader 0; c7 and the pixel shader's c0 (1, 1, 1, 1).
    void CreateShader() override;
    void WriteKind(QZLib::binary_ostream<256>& out) const override;
    void ReadKind(QZLib::binary_istream& in, RendererRecord& record) const override;
    void RestoreKind(const RendererRecord& record) override;

private:
    void WritePixelColour();

    int32_t m_alphaSource = -1;
};
