#pragma once
// One visible object of the novel screen: a picture, a cross-fade, one pattern of a parts
// picture, a render buffer shown as a picture, a coloured full-screen polygon or a text buffer.
// The scenario and scripts set its properties; every frame it turns them into one render
// object with its constants and textures and submits that to its layer.
//
// Record: the common 64 bytes (u32 id, u32 rendering, u32 layer, position, scale and roll as
// three floats each, colour as four), then u32 blend preset and, by kind, i32 source index,
// i32 alpha source index and i32 pattern number.

#include "engine/file/BinaryStream.h"
#include "engine/render/BaseRenderObject.h"
#include "game/novel/NovelPorts.h"
#include "platform/d3d9/D3DX.h"

#include <cstdint>

namespace RenderSource {
class CRenderSourceManager;
}

// Every field a renderer's record may hold, read aside before any renderer takes it.
struct RendererRecord {
    uint32_t id = 0;
    int32_t rendering = 0;
    uint32_t registTable = 0;
    D3DXVECTOR3 position;
    D3DXVECTOR3 scale;
    D3DXVECTOR3 roll;
    D3DXVECTOR4 colour;
    uint32_t blend = 0;
    int32_t source = -1;
    int32_t alphaSource = -1;
    int32_t pattern = -1;
};

class IRenderer : public IRendererPort {
public:
    ~IRenderer() override = default;

    virtual void SetId(uint32_t id) = 0;
    virtual uint32_t GetId() const = 0;
    // Borrowed; the novel system's render sources.
    virtual void SetSourceManager(RenderSource::CRenderSourceManager* sources) = 0;
    virtual RenderSource::CRenderSourceManager* GetSourceManager() const = 0;
    // -1 for none.
    virtual int32_t GetSource() const = 0;
    virtual bool IsRendering() const = 0;
    virtual uint32_t GetRegistTable() const = 0;
    // The frame's render object into its layer; nothing while not rendering.
    virtual void Draw() = 0;
    virtual const D3DXVECTOR3& GetPosition() const = 0;
    virtual const D3DXVECTOR3& GetScale() const = 0;
    // Yaw, pitch and roll in radians.
    virtual const D3DXVECTOR3& GetRoll() const = 0;
    virtual const D3DXVECTOR4& GetColor() const = 0;
    virtual uint32_t GetBlendRenderState() const = 0;
    virtual void SetAlphaSource(uint32_t index) = 0;
    virtual void Write(QZLib::binary_ostream<256>& out) const = 0;
    // Throws read_error when the kind's record is not all there; nothing changes.
    virtual RendererRecord ReadRecord(QZLib::binary_istream& in) const = 0;
    // The fields of a record read before.
    virtual void Restore(const RendererRecord& record) = 0;
    void Read(QZLib::binary_istream& in) { Restore(ReadRecord(in)); }
    // After a load: the stored values set again, the source chosen again.
    virtual void Reapply() = 0;
    // The render object and the parameter blocks go.
    virtual void ReleaseResources() = 0;
    // Once, right after construction.
    virtual void CreateRenderObject() = 0;
    // Null when the object could not be made or is gone.
    virtual RenderSystem::CBaseRenderObject* GetRenderObject() const = 0;
    virtual RenderSystem::RenderObjectHandle GetRenderObjectHandle() const = 0;
};
