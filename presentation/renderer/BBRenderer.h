#pragma once
// The billboards of one direction-script control: up to 32 parts of one picture from the
// parts-texture pool, each with its own place, scale, rotation, colour and pattern, drawn in
// one batch. The direction scripts write the billboards directly.

#include "engine/render/BaseRenderObject.h"
#include "engine/render/ShaderParamInfo.h"

#include <cstdint>

namespace RenderSource {
class CRenderSourceManager;
}

class BBRenderer {
public:
    static constexpr int kBillboards = 32;
    // Each billboard's registers: three rows of its transposed world matrix, its colour, its
    // texel rectangle and its drawing rectangle, from c5 on.
    static constexpr int kFirstRegister = 5;
    static constexpr int kRegistersEach = 6;

    struct Billboard {
        uint8_t rendering = 0;
        D3DXVECTOR3 position;
        D3DXVECTOR3 scale{1.0f, 1.0f, 1.0f};
        // Yaw, pitch and roll in radians.
        D3DXVECTOR3 rotation;
        D3DXVECTOR4 colour{1.0f, 1.0f, 1.0f, 1.0f};
        uint32_t pattern = 0;
    };

    BBRenderer() = default;
    BBRenderer(const BBRenderer&) = delete;
    BBRenderer& operator=(const BBRenderer&) = delete;
    virtual ~BBRenderer();

    // The render object and its parameter block go.
    virtual void Release();
    // Mesh and vertex shader 4, depth preset 0, stage 0 sampled linear; every billboard off.
    virtual void Create();
    virtual void SetRegistTable(uint32_t layer) { m_registTable = layer; }
    virtual uint32_t GetRegistTable() const { return m_registTable; }
    // Borrowed; the novel system's render sources.
    virtual void SetSourceManager(RenderSource::CRenderSourceManager* sources) {
        m_sources = sources;
    }
    virtual RenderSource::CRenderSourceManager* GetSourceManager() const { return m_sources; }
    virtual void SetBlendRenderState(uint32_t preset) { m_blend = preset; }
    // The parts-texture source the billboards are cut from.
    virtual void SetResourceIndex(uint32_t index) { m_source = index; }
    // The billboards that are on and whose pattern is a part of the source, in one draw into
    // the layer; nothing when there is none or the source is missing.
    virtual void Draw();

    Billboard billboards[kBillboards];

    RenderSystem::CBaseRenderObject* GetRenderObject() const;
    uint32_t GetResourceIndex() const { return m_source; }

private:
    RenderSystem::RenderObjectHandle m_object;
    VSParamHandle m_params;
    RenderSource::CRenderSourceManager* m_sources = nullptr;
    uint32_t m_registTable = 0;
    uint32_t m_source = 0;
    uint32_t m_blend = 0;
};
