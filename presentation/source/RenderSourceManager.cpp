/*
 * Keeps each pool as a list of owned sources plus an index table, and writes and reads the three
 * pools as one record. Get goes through the table to the source, so the table must stay a
 * permutation of the storage positions and as long as the list; Alloc and Swap keep it so, and
 * ReadRecord checks it for Restore. Loading has two stages: ReadRecord parses and checks the pools
 * into plain records, and only then does Restore rebuild the pools and load their images.
 */
#include "presentation/source/RenderSourceManager.h"

#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"
#include "engine/graphics/QZAppDeviceInfo.h"

#include <numeric>
#include <utility>

namespace RenderSource {

template <class T>
void tRenderSourceManager<T>::Free() {
    m_sources.clear();
    m_table.clear();
}

template <class T>
void tRenderSourceManager<T>::Alloc(uint32_t count) {
    if (count > kMaxPoolCount) {
        CQZSingleton<CQZLogManager>::GetInstance()->Write(
            "Render-source pool of %u refused: at most %u\n", count, kMaxPoolCount);
        return;
    }
    Free();
    m_sources.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        m_sources.push_back(std::make_unique<T>());
    }
    m_table.resize(count);
    std::iota(m_table.begin(), m_table.end(), 0u);
}

template <class T>
T* tRenderSourceManager<T>::Get(uint32_t index) const {
    return index < m_table.size() ? m_sources[m_table[index]].get() : nullptr;
}

template <class T>
void tRenderSourceManager<T>::Swap(uint32_t i, uint32_t j) {
    if (i < m_table.size() && j < m_table.size()) {
        // Only table entries move. After Alloc(3) the table is 0, 1, 2; Swap(0, 2) makes it 2, 1,
        // 0, and Get(0) then returns m_sources[2].
        std::swap(m_table[i], m_table[j]);
    }
}

template <class T>
void tRenderSourceManager<T>::Save(QZLib::binary_ostream<256>& out) const {
    QZLib::WriteLE(out, GetCount());
    for (const std::unique_ptr<T>& source : m_sources) {
        source->Write(out);
    }
    for (uint32_t entry : m_table) {
        QZLib::WriteLE(out, entry);
    }
}

template <class T>
typename tRenderSourceManager<T>::Record
tRenderSourceManager<T>::ReadRecord(QZLib::binary_istream& in, const char* what) {
    const uint32_t count = QZLib::ReadLE<uint32_t>(in);
    // Checked before the reserve calls, so a corrupt count cannot ask for a huge allocation. A
    // parts texture needs at least 6 + 4 = 10 bytes, so 100 of them need 1000 bytes left in the
    // stream.
    if (count > kMaxPoolCount || uint64_t(count) * kMinEntrySize > in.GetRemaining()) {
        throw QZLib::read_error(std::string(what) + ": " + std::to_string(count) +
                                " sources cannot fit in " + std::to_string(in.GetRemaining()) +
                                " bytes");
    }
    Record record;
    record.sources.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        record.sources.push_back(T::ReadRecord(in));
    }
    std::vector<bool> seen(count, false);
    record.table.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = QZLib::ReadLE<uint32_t>(in);
        // count entries, each below count and none repeated, form a permutation: for 3 sources 2,
        // 0, 1 passes, while 2, 0, 2 throws at entry 2.
        if (entry >= count || seen[entry]) {
            throw QZLib::read_error(std::string(what) + ": index entry " + std::to_string(i) +
                                    " is " + std::to_string(entry) + ", " +
                                    (entry >= count
                                         ? "beyond the " + std::to_string(count) + " sources"
                                         : std::string("a repeat")));
        }
        seen[entry] = true;
        record.table.push_back(entry);
    }
    return record;
}

template <class T>
void tRenderSourceManager<T>::Restore(const Record& record) {
    Free();
    Alloc(uint32_t(record.sources.size()));
    for (size_t i = 0; i < m_sources.size(); ++i) {
        m_sources[i]->Restore(record.sources[i]);
    }
    // Taken last, as Alloc has just laid down the identity table.
    m_table = record.table;
}

// The member bodies live in this .cpp, so other files link against these instantiations; a pool of
// a new source type needs its own line here.
template class tRenderSourceManager<CSingleTexture>;
template class tRenderSourceManager<CPartsTexture>;
template class tRenderSourceManager<CRenderBuffer>;

void CRenderSourceManager::FreeAll() {
    m_singles.Free();
    m_parts.Free();
    m_buffers.Free();
}

uint32_t CRenderSourceManager::AlphaTextureFormat() {
    const CQZAppDeviceInfo* info = CQZSingleton<CQZAppDeviceInfo>::PeekInstance();
    return info != nullptr ? uint32_t(info->m_alphaTexture.m_format) : uint32_t(D3DFMT_UNKNOWN);
}

void CRenderSourceManager::Save(QZLib::binary_ostream<256>& out) {
    m_singles.Save(out);
    m_parts.Save(out);
    m_buffers.Save(out);
}

void CRenderSourceManager::Load(QZLib::binary_istream& in, int32_t /*version*/) {
    CSingleTexturePool::Record singles;
    CPartsTexturePool::Record parts;
    CRenderBufferPool::Record buffers;
    try {
        singles = CSingleTexturePool::ReadRecord(in, "single textures");
        parts = CPartsTexturePool::ReadRecord(in, "parts textures");
        buffers = CRenderBufferPool::ReadRecord(in, "render buffers");
    } catch (const QZLib::read_error& error) {
        CQZSingleton<CQZLogManager>::GetInstance()->Write(
            "Render sources not loaded, the record is malformed: %s\n", error.what());
        throw;
    }
    m_singles.Restore(singles);
    m_parts.Restore(parts);
    m_buffers.Restore(buffers);
}

} // namespace RenderSource
