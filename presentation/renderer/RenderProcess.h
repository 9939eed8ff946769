#pragma once
// The drawing policies of the scenes. The novel scene's composes the story screen: each render
// buffer's layer into its buffer, layers 0 to 2 into an off-screen screen target, that target
// copied onto the frame, layers 3 and 4 over it, and when asked the screen target scaled into
// the save thumbnail; a movie shown in the novel scene is drawn alone instead. The movie
// scene's draws its one layer. Each is the one live process of its kind while it exists; the
// rendering manager owns it.

#include "engine/core/QZSingleton.h"
#include "engine/graphics/QZDefoTexture.h"
#include "engine/graphics/QZMesh.h"
#include "engine/render/BaseAppRenderProcess.h"
#include "engine/render/BaseRenderObject.h"
#include "engine/render/QZDefoProjection.h"
#include "engine/render/QZRenderBufferStack.h"
#include "engine/render/RenderProcess.h"

#include <cstdint>

// The save thumbnail, captured from the screen target.
class ISnapCapturePort {
public:
    virtual ~ISnapCapturePort() = default;
    // The thumbnail's target bound, with a projection that scales the screen into it.
    virtual void BeginRender() = 0;
    // What was drawn into the target becomes the thumbnail.
    virtual void Capture() = 0;
};

// The layers the novel process makes: 0 to 4 of 256 objects each; a render buffer's layer
// holds 16.
constexpr uint32_t kNovelLayers = 5;
constexpr uint32_t kNovelLayerCapacity = 256;
constexpr uint32_t kRenderBufferLayerCapacity = 16;
constexpr uint32_t kMovieLayerCapacity = 32;

// Every Render of both processes starts from it: the clear, the render states, the four
// texture stages and samplers, the projection (recorded as the current one) and the material.
void ApplyBaseDeviceState(ProjectionHandle projection);
// The projection the last base state applied; null when its handle named none.
CQZDefoProjection* GetCurrentProjection();

class CRenderProcessSceneNovel : public CBaseAppRenderProcess,
                                 public RenderSystem::IRenderProcess,
                                 public QZLib::singleton<CRenderProcessSceneNovel> {
public:
    // The thumbnail's capture goes through the port; null captures nothing.
    explicit CRenderProcessSceneNovel(ISnapCapturePort* snap = nullptr);
    // Finalize, then the screen quad and the stack.
    ~CRenderProcessSceneNovel() override;

    // Lights and cameras, the five layers, the presets, the projection, the cameras' views,
    // the screen target and its quad.
    void Initialize() override;
    // At the frame start: no snapshot asked for yet.
    void Update() override { m_snap = 0; }
    void Render() override;
    // Lights, cameras, the projection, the screen target and the quad's mesh go.
    virtual void Finalize();
    // This frame's Render captures the thumbnail, and the frame is drawn even when it would
    // be skipped.
    virtual void RequestSnap();

    // Drawn alone instead of the screen while a movie plays; a null handle for none.
    void SetMovieObject(RenderSystem::RenderObjectHandle object) { m_movieObject = object; }
    RenderSystem::RenderObjectHandle GetMovieObject() const { return m_movieObject; }
    bool IsSnapRequested() const { return m_snap != 0; }
    ProjectionHandle GetProjection() const { return m_projection; }
    Handle<_tagQZTexture> GetScreenTarget() const { return m_screenTarget; }
    QZMeshHandle GetQuadMesh() const { return m_quadMesh; }
    const RenderSystem::CBaseRenderObject& GetScreenQuad() const { return m_screenQuad; }

private:
    void DrawLayer(uint32_t layer);
    void DrawRenderBuffers();
    bool MakeScreenTarget();
    bool MakeQuad();
    // The screen target through the quad, sampled by the preset.
    void DrawScreenQuad(uint32_t samplerPreset);

    ISnapCapturePort* m_pSnap;
    ProjectionHandle m_projection;
    Handle<_tagQZTexture> m_screenTarget;
    CQZRenderBufferStack m_stack;
    uint8_t m_snap = 0;
    QZMeshHandle m_quadMesh;
    RenderSystem::CBaseRenderObject m_screenQuad;
    RenderSystem::RenderObjectHandle m_movieObject;
    // Said once per process: layers 0 to 2 then go straight onto the frame.
    bool m_loggedNoTarget = false;
};

class CRenderProcessSceneMovie : public CBaseAppRenderProcess,
                                 public RenderSystem::IRenderProcess,
                                 public QZLib::singleton<CRenderProcessSceneMovie> {
public:
    CRenderProcessSceneMovie() = default;
    // The projection goes.
    ~CRenderProcessSceneMovie() override;

    // One light, one camera, the movie's layer of 32, the presets and the projection.
    void Initialize() override;
    void Update() override {}
    void Render() override;

    ProjectionHandle GetProjection() const { return m_projection; }

private:
    ProjectionHandle m_projection;
};
