#pragma once
// What every renderer kind holds: its id, whether it is drawn, its layer, position, scale,
// roll and colour, the render sources it reads, and its render object with the parameter
// block of its vertex shader. A new renderer is not drawn, sits in layer 0 at (0, 0, 0) with
// scale 1, no roll and colour (1, 1, 1, 1).

#include "engine/render/ShaderParamInfo.h"
#include "presentation/renderer/Renderer.h"

#include <cstdint>

namespace RenderSource {
class CSingleTexture;
class CPartsTexture;
class CRenderBuffer;
} // namespace RenderSource

class BaseNovelRenderObject : public IRenderer {
public:
    BaseNovelRenderObject() = default;
    BaseNovelRenderObject(const BaseNovelRenderObject&) = delete;
    BaseNovelRenderObject& operator=(const BaseNovelRenderObject&) = delete;
    ~BaseNovelRenderObject() override;

    void SetId(uint32_t id) override { m_id = id; }
    uint32_t GetId() const override { return m_id; }
    void SetSourceManager(RenderSource::CRenderSourceManager* sources) override {
        m_sources = sources;
    }
    RenderSource::CRenderSourceManager* GetSourceManager() const override { return m_sources; }
    int32_t GetSource() const override { return m_source; }
    void SetRendering(bool on) override { m_rendering = on ? 1 : 0; }
    bool IsRendering() const override { return m_rendering != 0; }
    void SetRegistTable(uint32_t layer) override { m_registTable = layer; }
    uint32_t GetRegistTable() const override { return m_registTable; }
    void SetPosition(float x, float y, float z) override { m_position = D3DXVECTOR3(x, y, z); }
    const D3DXVECTOR3& GetPosition() const override { return m_position; }
    void SetScale(float x, float y, float z) override { m_scale = D3DXVECTOR3(x, y, z); }
    const D3DXVECTOR3& GetScale() const override { return m_scale; }
    void SetRoll(float yaw, float pitch, float roll) override {
        m_roll = D3DXVECTOR3(yaw, pitch, roll);
    }
    const D3DXVECTOR3& GetRoll() const override { return m_roll; }
    void SetColor(float r, float g, float b, float a) override {
        m_colour = D3DXVECTOR4(r, g, b, a);
    }
    const D3DXVECTOR4& GetColor() const override { return m_colour; }
    void SetBlendRenderState(uint32_t preset) override { m_blend = preset; }
    uint32_t GetBlendRenderState() const override { return m_blend; }
    // Kinds without an alpha source or patterns ignore them.
    void SetAlphaSource(uint32_t /*index*/) override {}
    void SetPatNo(uint32_t /*pattern*/) override {}

    void Write(QZLib::binary_ostream<256>& out) const override;
    RendererRecord ReadRecord(QZLib::binary_istream& in) const override;
    void Restore(const RendererRecord& record) override;
    void ReleaseResources() override;
    RenderSystem::CBaseRenderObject* GetRenderObject() const override;
    RenderSystem::RenderObjectHandle GetRenderObjectHandle() const override { return m_object; }

protected:
    // How a kind draws: its depth preset, its entries in the mesh and vertex-shader tables,
    // how many texture stages it samples (from stage 0) and whether it has pixel shader 0.
    struct Look {
        uint32_t depthPreset;
        int mesh;
        int vertexShader;
        uint32_t stages;
        bool pixelShader;
    };
    // The render object with its model and shader binding, stages and c0-c4; nothing is
    // kept when any part cannot be made, and the renderer then draws nothing.
    void CreateObject(const Look& look);
    CVSParamInfo* Params() const;
    // Null when the manager is not set or the index names no source.
    RenderSource::CSingleTexture* SingleSource(uint32_t index) const;
    RenderSource::CPartsTexture* PartsSource(uint32_t index) const;
    RenderSource::CRenderBuffer* BufferSource(uint32_t index) const;
    // SetId, SetPosition, SetScale, SetRoll, SetColor and SetBlendRenderState with the stored
    // values.
    void ReapplyBase();
    // Blend preset, the position snapped to whole pixels minus half a pixel, scale and roll
    // onto the object, then into the layer. Nothing when stage 0 names a texture that is not
    // there: a picture without its texture would show as a block of its colour.
    void Submit(RenderSystem::CBaseRenderObject& object, bool textured) const;
    // The stages' sampler presets: point for a picture drawn unscaled and unrotated, so
    // texels map to pixels one to one, else linear.
    void ChooseSampling(RenderSystem::CBaseRenderObject& object, uint32_t stages) const;

    // The kind's fields after the blend preset; the default is the source index.
    virtual void WriteKind(QZLib::binary_ostream<256>& out) const;
    virtual void ReadKind(QZLib::binary_istream& in, RendererRecord& record) const;
    virtual void RestoreKind(const RendererRecord& record);

    uint32_t m_id = 0;
    int32_t m_rendering = 0;
    uint32_t m_registTable = 0;
    D3DXVECTOR3 m_position;
    D3DXVECTOR3 m_scale{1.0f, 1.0f, 1.0f};
    D3DXVECTOR3 m_roll;
    D3DXVECTOR4 m_colour{1.0f, 1.0f, 1.0f, 1.0f};
    RenderSource::CRenderSourceManager* m_sources = nullptr;

    RenderSystem::RenderObjectHandle m_object;
    VSParamHandle m_params;
    PSParamHandle m_psParams;
    uint32_t m_blend = 0;
    int32_t m_source = -1;
};
