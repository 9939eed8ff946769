/*
 * Owns the renderers in one list per kind and reaches them by id through the map, whose entries
 * hold a kind and a place in that list. Create adds to both, the lookups and DrawAll go from the
 * map into the lists, and Save, Load and ReapplyAll also walk the lists themselves, so they
 * include renderers no id names. Load fills renderers that already exist and creates none, so the
 * lists must be built before it is called.
 */
#include "presentation/renderer/RendererManager.h"

#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"

#include <string>
#include <utility>

namespace {

void Log(const char* format, const std::string& what) {
    CQZSingleton<CQZLogManager>::GetInstance()->Write(format, what.c_str());
}

} // namespace

CRendererManager::~CRendererManager() {
    Clear();
}

void CRendererManager::Clear() {
    // Lists and map are emptied together; an entry left behind would index into an empty list.
    for (List& list : m_lists) {
        list.clear();
    }
    m_ids.Clear();
}

template <class T>
T* CRendererManager::Create(uint32_t kind, uint32_t id) {
    List& list = m_lists[kind];
    // The list's size before the push is the index the new renderer is about to get, so this must
    // come before push_back. An id already in the map keeps its place in the draw order and now
    // leads to the new renderer.
    m_ids.Set(id, kind, uint32_t(list.size()));
    auto renderer = std::make_unique<T>();
    renderer->SetId(id);
    renderer->CreateRenderObject();
    T* made = renderer.get();
    list.push_back(std::move(renderer));
    return made;
}

template <class T>
T* CRendererManager::Find(uint32_t kind, uint32_t id) {
    const CRendererIdMap::Entry* entry = m_ids.Find(id);
    // The kind check is what makes the static_cast valid: Create puts only a T into the list of
    // its kind, and swaps stay within one list.
    return entry != nullptr && entry->kind == kind
               ? static_cast<T*>(m_lists[kind][entry->index].get())
               : nullptr;
}

IRenderer* CRendererManager::GetRenderer(uint32_t id) {
    const CRendererIdMap::Entry* entry = m_ids.Find(id);
    // The index is used unchecked. It holds because Create stores the place it fills, Load drops
    // entries out of range, and lists shrink only in Clear, which empties the map too.
    return entry != nullptr ? m_lists[entry->kind][entry->index].get() : nullptr;
}

void CRendererManager::DrawAll() {
    // Ids created as 1, 12, 2 in an 11-bucket map are drawn 12, 1, 2: ids 1 and 12 share bucket 1,
    // where the later one goes to the front.
    m_ids.ForEach(
        [this](const CRendererIdMap::Entry& entry) { m_lists[entry.kind][entry.index]->Draw(); });
}

CSingleTextureRenderer* CRendererManager::CreateSingleTextureRenderer(uint32_t id) {
    return Create<CSingleTextureRenderer>(kRendererSingleTexture, id);
}

CSingleTextureRenderer* CRendererManager::GetSingleTextureRenderer(uint32_t id) {
    return Find<CSingleTextureRenderer>(kRendererSingleTexture, id);
}

void CRendererManager::SwapSingleTextureRenderers(uint32_t i, uint32_t j) {
    List& list = m_lists[kRendererSingleTexture];
    if (i < list.size() && j < list.size()) {
        // Only the pointers move; the map is untouched. With id 7 at index 0 and id 9 at index 1,
        // a swap of 0 and 1 makes id 7 find the renderer id 9 found before.
        std::swap(list[i], list[j]);
    }
}

CAlphaFadeRenderer* CRendererManager::CreateAlphaFadeRenderer(uint32_t id) {
    return Create<CAlphaFadeRenderer>(kRendererAlphaFade, id);
}

CAlphaFadeRenderer* CRendererManager::GetAlphaFadeRenderer(uint32_t id) {
    return Find<CAlphaFadeRenderer>(kRendererAlphaFade, id);
}

CTexturePartRenderer* CRendererManager::CreateTexturePartRenderer(uint32_t id) {
    return Create<CTexturePartRenderer>(kRendererTexturePart, id);
}

CTexturePartRenderer* CRendererManager::GetTexturePartRenderer(uint32_t id) {
    return Find<CTexturePartRenderer>(kRendererTexturePart, id);
}

CRenderBufferRenderer* CRendererManager::CreateRenderBufferRenderer(uint32_t id) {
    return Create<CRenderBufferRenderer>(kRendererRenderBuffer, id);
}

CRenderBufferRenderer* CRendererManager::GetRenderBufferRenderer(uint32_t id) {
    return Find<CRenderBufferRenderer>(kRendererRenderBuffer, id);
}

CAtmosphericPolygonRenderer* CRendererManager::CreateAtmosphericPolygonRenderer(uint32_t id) {
    return Create<CAtmosphericPolygonRenderer>(kRendererAtmosphericPolygon, id);
}

CAtmosphericPolygonRenderer* CRendererManager::GetAtmosphericPolygonRenderer(uint32_t id) {
    return Find<CAtmosphericPolygonRenderer>(kRendererAtmosphericPolygon, id);
}

CStringRenderer* CRendererManager::CreateStringRenderer(uint32_t id) {
    return Create<CStringRenderer>(kRendererString, id);
}

CStringRenderer* CRendererManager::GetStringRenderer(uint32_t id) {
    return Find<CStringRenderer>(kRendererString, id);
}

void CRendererManager::Save(QZLib::binary_ostream<256>& out) {
    QZLib::WriteLE(out, uint32_t(m_ids.Size()));
    m_ids.ForEach([&out](const CRendererIdMap::Entry& entry) {
        QZLib::WriteLE(out, entry.id);
        QZLib::WriteLE(out, entry.kind);
        QZLib::WriteLE(out, entry.index);
    });
    // The records carry no count or kind of their own, so Load can split them only by walking
    // lists of the same kinds and lengths in this same order.
    for (const List& list : m_lists) {
        for (const std::unique_ptr<IRenderer>& renderer : list) {
            renderer->Write(out);
        }
    }
}

void CRendererManager::Load(QZLib::binary_istream& in, int32_t /*version*/) {
    std::vector<CRendererIdMap::Entry> entries;
    std::vector<RendererRecord> records;
    try {
        const uint32_t count = QZLib::ReadLE<uint32_t>(in);
        // The product is taken in 64 bits, since 357913942 entries times 12 would wrap to 8 in 32
        // bits and pass. Checking before the reserve keeps a damaged count from asking for a huge
        // allocation.
        if (uint64_t(count) * kEntrySize > in.GetRemaining()) {
            throw QZLib::read_error(std::to_string(count) + " map entries cannot fit in " +
                                    std::to_string(in.GetRemaining()) + " bytes");
        }
        entries.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            CRendererIdMap::Entry entry;
            entry.id = QZLib::ReadLE<uint32_t>(in);
            entry.kind = QZLib::ReadLE<uint32_t>(in);
            entry.index = QZLib::ReadLE<uint32_t>(in);
            entries.push_back(entry);
        }
        for (const List& list : m_lists) {
            for (const std::unique_ptr<IRenderer>& renderer : list) {
                // Each renderer reads the record at its own place, because the length depends on
                // its kind. The values are only collected here, so a read_error further on leaves
                // the renderers as they were.
                records.push_back(renderer->ReadRecord(in));
            }
        }
    } catch (const QZLib::read_error& error) {
        Log("Renderers not loaded, the record is malformed: %s\n", error.what());
        throw;
    }

    std::vector<CRendererIdMap::Entry> kept;
    kept.reserve(entries.size());
    size_t dropped = 0;
    std::string first;
    for (const CRendererIdMap::Entry& entry : entries) {
        // The kind is tested first because it indexes m_lists in the second test.
        if (entry.kind < kRendererKinds && entry.index < m_lists[entry.kind].size()) {
            kept.push_back(entry);
        } else if (dropped++ == 0) {
            first = "id " + std::to_string(entry.id) + " kind " + std::to_string(entry.kind) +
                    " index " + std::to_string(entry.index);
        }
    }
    if (dropped != 0) {
        Log("Renderer map: %s\n", std::to_string(dropped) + " saved entries name no renderer " +
                                      "and are dropped, the first " + first);
    }
    m_ids.Clear();
    // Room for all kept entries is made at once: 20 entries go straight to 29 buckets, the count
    // that adding them one by one would reach through 17.
    m_ids.Reserve(kept.size());
    for (const CRendererIdMap::Entry& entry : kept) {
        m_ids.Append(entry.id, entry.kind, entry.index);
    }
    // One running index pairs records with renderers, which works because this walk repeats the
    // order in which the records were read.
    size_t next = 0;
    for (List& list : m_lists) {
        for (std::unique_ptr<IRenderer>& renderer : list) {
            renderer->Restore(records[next++]);
        }
    }
}

void CRendererManager::ReapplyAll() {
    for (List& list : m_lists) {
        for (std::unique_ptr<IRenderer>& renderer : list) {
            renderer->Reapply();
        }
    }
}
