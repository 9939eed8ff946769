#pragma once
// The novel screen's three pools of render sources: whole pictures, pictures with parts and
// render buffers. Scripts and the scenario name a source by its index in a pool, which goes
// through an index table, so two sources swap places (a cross-fade's old and new picture)
// without a texture moving. Saved with every game inside the novel system's record.
//
// Pool record: u32 count, the count sources' records in storage order, then the count index
// entries (u32 storage indices). The manager's record: the three pools in the order single,
// parts, render buffers.

#include "engine/file/BinaryStream.h"
#include "game/novel/NovelPorts.h"
#include "presentation/source/PartsTexture.h"
#include "presentation/source/RenderBuffer.h"
#include "presentation/source/SingleTexture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace RenderSource {

// More sources than any screen uses; a larger count from a script or a save is refused.
constexpr uint32_t kMaxPoolCount = 65536;

template <class T>
class tRenderSourceManager {
public:
    // The fewest bytes one source takes in a pool record: its smallest record and its index
    // entry.
    static constexpr uint32_t kMinEntrySize = T::kMinRecordSize + 4;

    // A pool's record as read, checked and not yet taken.
    struct Record {
        std::vector<typename T::Record> sources;
        std::vector<uint32_t> table;
    };

    tRenderSourceManager() = default;
    tRenderSourceManager(const tRenderSourceManager&) = delete;
    tRenderSourceManager& operator=(const tRenderSourceManager&) = delete;
    virtual ~tRenderSourceManager() { Free(); }

    // Every source goes, with its texture.
    virtual void Free();
    // count empty sources and the identity table, the old ones gone; a count above
    // kMaxPoolCount is refused with one log line, the pool as it was.
    virtual void Alloc(uint32_t count);
    // Null at or beyond the count.
    virtual T* Get(uint32_t index) const;
    // Both below the count, else nothing.
    virtual void Swap(uint32_t i, uint32_t j);
    virtual void Save(QZLib::binary_ostream<256>& out) const;
    // Throws read_error, naming the pool as what, for a count that cannot fit the bytes left
    // or a table that is not a permutation of the storage indices.
    static Record ReadRecord(QZLib::binary_istream& in, const char* what);
    // Free, Alloc, each source from its record, then the saved table.
    virtual void Restore(const Record& record);

    uint32_t GetCount() const { return uint32_t(m_sources.size()); }

private:
    std::vector<std::unique_ptr<T>> m_sources;
    std::vector<uint32_t> m_table;
};

using CSingleTexturePool = tRenderSourceManager<CSingleTexture>;
using CPartsTexturePool = tRenderSourceManager<CPartsTexture>;
using CRenderBufferPool = tRenderSourceManager<CRenderBuffer>;

class CRenderSourceManager : public IRenderSourcePort {
public:
    CRenderSourceManager() = default;
    ~CRenderSourceManager() override = default;

    virtual void FreeAll();

    ISingleTexturePort* GetSingle(uint32_t index) override { return m_singles.Get(index); }
    IPartsTexturePort* GetParts(uint32_t index) override { return m_parts.Get(index); }
    void SwapSingle(uint32_t i, uint32_t j) override { m_singles.Swap(i, j); }
    void SwapRenderBuffers(uint32_t i, uint32_t j) override { m_buffers.Swap(i, j); }
    // D3DFMT_UNKNOWN before the device's formats are chosen.
    uint32_t AlphaTextureFormat() override;
    void Save(QZLib::binary_ostream<256>& out) override;
    // The whole record is read and checked before any pool changes: a malformed one throws
    // read_error with one log line and leaves every pool as it was.
    void Load(QZLib::binary_istream& in, int32_t version) override;

    CSingleTexturePool& GetSinglePool() { return m_singles; }
    CPartsTexturePool& GetPartsPool() { return m_parts; }
    CRenderBufferPool& GetRenderBufferPool() { return m_buffers; }

private:
    // Constructed, saved and loaded in this order; destroyed in reverse.
    CSingleTexturePool m_singles;
    CPartsTexturePool m_parts;
    CRenderBufferPool m_buffers;
};

} // namespace RenderSource
