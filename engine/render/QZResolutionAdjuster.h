#pragma once
// The screen adjuster. The game draws for an 800x600 virtual screen; in full screen at another
// size the whole frame goes into a render-target texture of that size, which the end of the
// frame draws onto the back buffer as one quad, scaled by one factor and centred. The mouse
// mapping reads the same scale and offsets to take screen points back to the virtual screen.

#include "engine/core/QZHandleManager.h"
#include "engine/graphics/QZMesh.h"
#include "engine/render/QZRenderBufferStack.h"
#include "platform/d3d9/D3DX.h"

struct _tagQZTexture;

class QZResolutionAdjuster {
public:
    using TextureHandle = Handle<_tagQZTexture>;

    static constexpr UINT kVirtualWidth = 800;
    static constexpr UINT kVirtualHeight = 600;

    QZResolutionAdjuster();
    QZResolutionAdjuster(const QZResolutionAdjuster&) = delete;
    QZResolutionAdjuster& operator=(const QZResolutionAdjuster&) = delete;
    // The texture and the quad leave their registries; the stack drops what it holds.
    virtual ~QZResolutionAdjuster();
    virtual void Release();

    // Once the device, the formats and the quad mesh exist: a new virtual-screen texture, the
    // scale and offsets for the full-screen size, the quad filled. Without the texture or the
    // quad nothing is redirected (scale 1, offsets 0), with one line in the log.
    void Initialize(UINT fullWidth, UINT fullHeight);
    // In full screen when scaling: the frame's target becomes the virtual screen. Always: the
    // bound target and depth cleared to opaque black and 1.
    void BeginFrame(int windowed);
    // When this frame was redirected: the back buffer again, and the virtual screen drawn onto
    // it, opaque.
    void EndFrame();

    // Where start-up makes the quad.
    QZMeshHandle* GetMeshHandle() { return &m_mesh; }
    TextureHandle GetTexture() const { return m_texture; }
    float GetScale() const { return m_scale; }
    bool NeedsScaling() const { return m_needsScaling; }
    float GetOffsetX() const { return m_offsetX; }
    float GetOffsetY() const { return m_offsetY; }
    const D3DXMATRIX& GetProjection() const { return m_projection; }
    const D3DXMATRIX& GetWorld() const { return m_world; }
    const D3DXMATRIX& GetView() const { return m_view; }
    const CQZRenderBufferStack& GetStack() const { return m_stack; }

private:
    // Scale 1, offsets 0, nothing redirected; one log line with the reason.
    void DrawUnscaled(const char* reason);
    bool FillQuad(float width, float height, float umax, float vmax);

    TextureHandle m_texture;
    CQZRenderBufferStack m_stack;
    float m_scale = 1.0f;
    bool m_needsScaling = false;
    float m_offsetX = 0.0f;
    float m_offsetY = 0.0f;
    QZMeshHandle m_mesh;
    D3DXMATRIX m_projection;
    D3DXMATRIX m_world;
    D3DXMATRIX m_view;
    // BeginFrame bound the virtual screen, so EndFrame has a frame to show.
    bool m_redirected = false;
};
