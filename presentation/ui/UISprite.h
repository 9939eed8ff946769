#pragma once
// The two ways a control draws: one sprite (built-in mesh 0 and vertex shader 0) or a batch of
// up to 62 sprites in one draw (mesh 1 and vertex shader 1). Each owns a render object and its
// parameter block for the control's whole life; a frame only rewrites registers and the
// object's transform, then submits the object to the control's render table.
//
// Registers: c0-c3 the world-view-projection matrix, c4 (1, 0, 0, 0); one sprite: c5 the part's
// rectangle, c6 its texture rectangle, c7 the colour; sprite k of a batch: c(5+4k) rectangle,
// c(6+4k) texture rectangle, c(7+4k) colour, c(8+4k) offset from the object's position.

#include "engine/render/BaseRenderObject.h"
#include "engine/render/ShaderParamInfo.h"
#include "presentation/ui/ResourceInfo.h"
#include "presentation/ui/UIRenderInfo.h"

#include <cstdint>

class CUISpriteObject {
public:
    CUISpriteObject(const CUISpriteObject&) = delete;
    CUISpriteObject& operator=(const CUISpriteObject&) = delete;
    // Both handles leave their managers.
    virtual ~CUISpriteObject() { Release(); }
    void Release();

    RenderSystem::RenderObjectHandle GetRenderObject() const { return m_object; }
    VSParamHandle GetParams() const { return m_params; }

protected:
    CUISpriteObject() = default;
    // The render object over the built-in mesh and vertex shader of those numbers: normal
    // transform, no culling, depth preset 0, blend preset 0, stage 0 alone with stage and
    // sampler preset 0. False, with nothing kept, when a manager is full.
    bool Create(int mesh, int vertexShader);
    // Both, or false when either has gone (the rendering manager finalised).
    bool Find(RenderSystem::CBaseRenderObject** object, CVSParamInfo** params) const {
        *object = RenderSystem::g_RenderObjectManager.Get(m_object);
        *params = g_VSParamManager.Get(m_params);
        return *object != nullptr && *params != nullptr;
    }
    // At (x - 0.5, y - 0.5, z) into the table; nothing for a table below 0.
    static void Submit(RenderSystem::RenderObjectHandle handle, std::int32_t table);

    RenderSystem::RenderObjectHandle m_object;
    VSParamHandle m_params;
};

class CUISprite : public CUISpriteObject {
public:
    CUISprite() = default;
    bool Setup() { return Create(0, 0); }
    // The render info's part at base + its offset, less half a pixel, with its scale, rotation
    // and colour. Nothing while it is hidden, or when its resource or pattern names nothing.
    void Draw(const D3DXVECTOR3& base, const CUIRenderInfo& info, const ResourceList& resources,
              std::int32_t table);
};

class CUISpriteBatch : public CUISpriteObject {
public:
    // Sprite 62 would write past register 255.
    static constexpr std::uint32_t kMaxSprites = 62;

    CUISpriteBatch() = default;
    bool Setup() { return Create(1, 1); }
    // Drops the sprites written so far.
    void Begin() { m_count = 0; }
    // The next sprite; false, writing nothing, once 62 are written.
    bool Add(const CPartsInfo3& part, const D3DXVECTOR4& colour, const D3DXVECTOR3& offset);
    // The sprites written since Begin in one draw at base less half a pixel, unscaled and
    // unrotated, from the texture. Nothing when none was written.
    void Draw(const D3DXVECTOR3& base, Handle<_tagQZTexture> texture, std::int32_t table);

    std::uint32_t GetCount() const { return m_count; }

private:
    std::uint32_t m_count = 0;
};
