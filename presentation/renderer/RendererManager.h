#pragma once
// The registry of the novel screen's renderers: six lists by kind, and the map from the ids
// the scenario and scripts use to (kind, list index). Every frame it draws the renderers the
// map names, in the map's order. Saved with every game inside the novel system's record.
//
// Record: u32 entry count; per map entry in the map's order u32 id, u32 kind, u32 index; then
// every renderer's record, list 0 first, each list in order.

#include "engine/file/BinaryStream.h"
#include "game/novel/NovelPorts.h"
#include "presentation/renderer/AlphaFadeRenderer.h"
#include "presentation/renderer/AtmosphericPolygonRenderer.h"
#include "presentation/renderer/RenderBufferRenderer.h"
#include "presentation/renderer/RendererIdMap.h"
#include "presentation/renderer/SingleTextureRenderer.h"
#include "presentation/renderer/StringRenderer.h"
#include "presentation/renderer/TexturePartRenderer.h"

#include <cstdint>
#include <memory>
#include <vector>

enum RendererKind : uint32_t {
    kRendererSingleTexture = 0,
    kRendererAlphaFade = 1,
    kRendererTexturePart = 2,
    kRendererRenderBuffer = 3,
    kRendererAtmosphericPolygon = 4,
    kRendererString = 5,
    kRendererKinds = 6,
};

class CRendererManager : public IRendererManagerPort {
public:
    using List = std::vector<std::unique_ptr<IRenderer>>;

    // A map entry's bytes in the record.
    static constexpr uint32_t kEntrySize = 12;

    CRendererManager() = default;
    CRendererManager(const CRendererManager&) = delete;
    CRendererManager& operator=(const CRendererManager&) = delete;
    ~CRendererManager() override;

    // Every renderer of every list goes, with the map.
    void Clear() override;
    void DrawAll() override;
    // Null when the id is not in the map.
    IRenderer* GetRenderer(uint32_t id) override;

    // Each makes a renderer of its kind with its render object and the id, at the end of the
    // kind's list, and names it by id; a renderer the id named before stays in its list (saved and
    // reapplied) but is no longer found or drawn. The typed lookups answer null for an id of
    // another kind.
    CSingleTextureRenderer* CreateSingleTextureRenderer(uint32_t id);
    CSingleTextureRenderer* GetSingleTextureRenderer(uint32_t id);
    // Exchanges two places of the single-texture list, so each of their ids names the other
    // renderer; nothing when either is out of range.
    void SwapSingleTextureRenderers(uint32_t i, uint32_t j);
    CAlphaFadeRenderer* CreateAlphaFadeRenderer(uint32_t id);
    CAlphaFadeRenderer* GetAlphaFadeRenderer(uint32_t id);
    CTexturePartRenderer* CreateTexturePartRenderer(uint32_t id);
    CTexturePartRenderer* GetTexturePartRenderer(uint32_t id);
    CRenderBufferRenderer* CreateRenderBufferRenderer(uint32_t id);
    CRenderBufferRenderer* GetRenderBufferRenderer(uint32_t id);
    CAtmosphericPolygonRenderer* CreateAtmosphericPolygonRenderer(uint32_t id);
    CAtmosphericPolygonRenderer* GetAtmosphericPolygonRenderer(uint32_t id);
    CStringRenderer* CreateStringRenderer(uint32_t id);
    CStringRenderer* GetStringRenderer(uint32_t id);

    void Save(QZLib::binary_ostream<256>& out) override;
    // Into the renderers the lists hold, which the game being loaded made in the same order.
    // A map entry of no kind, or beyond its kind's list, is dropped with one log line. The
    // map and every renderer's fields are read aside: a short or malformed record throws
    // read_error, with one log line, and changes nothing.
    void Load(QZLib::binary_istream& in, int32_t version) override;
    // Every renderer, list by list, takes its stored values again.
    void ReapplyAll() override;

    const List& GetList(uint32_t kind) const { return m_lists[kind]; }
    const CRendererIdMap& GetIdMap() const { return m_ids; }

protected:
    template <class T>
    T* Create(uint32_t kind, uint32_t id);
    template <class T>
    T* Find(uint32_t kind, uint32_t id);

private:
    CRendererIdMap m_ids;
    List m_lists[kRendererKinds];
};
