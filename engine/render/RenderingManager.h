#pragma once
// The rendering manager: the numbered render-object tables filled anew every frame, the depth
// queue a table is sorted through, the texture-binding cache and the current render process,
// which decides what is drawn and how.

#include "engine/core/QZPriorityQueue.h"
#include "engine/core/QZSingleton.h"
#include "engine/render/BaseRenderObject.h"
#include "engine/render/RenderElementManager.h"
#include "engine/render/RenderObjectTable.h"
#include "engine/render/RenderProcess.h"

#include <cstdint>
#include <vector>

namespace RenderSystem {

class CRenderingManager {
public:
    CRenderingManager() = default;
    CRenderingManager(const CRenderingManager&) = delete;
    CRenderingManager& operator=(const CRenderingManager&) = delete;
    // Finalize again; harmless after the one at exit.
    virtual ~CRenderingManager();

    // The process, the tables, then every render object and shader-parameter block; the
    // texture cache forgets what it bound.
    virtual void Finalize();
    // Takes ownership; the current process is deleted first.
    virtual void SetRenderProcess(IRenderProcess* process);
    virtual void DeleteRenderProcess();
    // Empties every table, then lets the process update.
    virtual void BeginFrame();
    // The process's drawing.
    virtual void Render();
    // A table of that capacity at the next number; the queue grows to the largest capacity.
    virtual void AddTable(std::uint32_t capacity);
    // The queue keeps its capacity.
    virtual void DeleteAllTables();
    virtual std::uint32_t GetTableCount() const;
    // 0 when the table is full, or when it does not exist (logged once per number).
    virtual int AddObject(std::uint32_t table, RenderObjectHandle handle);
    // The table's live objects into the depth queue in submission order; an unknown table
    // sorts nothing (logged once per number).
    virtual void SortTable(std::uint32_t table);
    // The sorted objects from the largest key (farthest) to the smallest; empties the queue.
    virtual void DrawDescending();
    // The same from the smallest key.
    virtual void DrawAscending();

    IRenderProcess* GetRenderProcess() const { return m_process; }
    CRenderElementManager& GetElementManager() { return m_elements; }
    const CRenderObjectTable* GetTable(std::uint32_t table) const;
    const QZLib::priority_queue<RenderObjectHandle>& GetQueue() const { return m_queue; }

private:
    CRenderElementManager m_elements;
    IRenderProcess* m_process = nullptr;
    std::vector<CRenderObjectTable*> m_tables;
    QZLib::priority_queue<RenderObjectHandle> m_queue;
};

} // namespace RenderSystem
