/*
 * Collects render-object handles into numbered tables each frame and draws one table at a time
 * through a shared depth queue. BeginFrame empties the tables, AddObject fills them, SortTable
 * moves one table's objects into the queue, and a Draw method drains it. Each sort must be drawn
 * before the next, which discards what is left in the queue. Tables and queue hold handles, not
 * pointers, so an object removed in between is skipped.
 */
#include "engine/render/RenderingManager.h"

#include "engine/render/RenderLog.h"
#include "engine/render/RenderMatrices.h"
#include "engine/render/ShaderParamInfo.h"

namespace RenderSystem {

CRenderingManager::~CRenderingManager() {
    Finalize();
}

void CRenderingManager::Finalize() {
    // The process goes first, while the tables and render objects still exist for its destructor.
    DeleteRenderProcess();
    DeleteAllTables();
    g_RenderObjectManager.ReleaseAll();
    g_VSParamManager.ReleaseAll();
    g_PSParamManager.ReleaseAll();
    // Nothing is bound on a device that is gone.
    m_elements.Forget();
}

void CRenderingManager::SetRenderProcess(IRenderProcess* process) {
    // Without this test, setting the current process again would delete it and then keep the
    // dangling pointer.
    if (process == m_process) {
        return;
    }
    DeleteRenderProcess();
    m_process = process;
}

void CRenderingManager::DeleteRenderProcess() {
    IRenderProcess* process = m_process;
    // Cleared before the delete, so code reached from the process's destructor finds no current
    // process.
    m_process = nullptr;
    delete process;
}

void CRenderingManager::BeginFrame() {
    for (CRenderObjectTable* table : m_tables) {
        table->Clear();
    }
    if (m_process != nullptr) {
        m_process->Update();
    }
}

void CRenderingManager::Render() {
    if (m_process != nullptr) {
        m_process->Render();
    }
}

void CRenderingManager::AddTable(std::uint32_t capacity) {
    auto* table = new CRenderObjectTable();
    table->Init(capacity);
    m_tables.push_back(table);
    // One table is queued at a time, so the largest capacity is enough: tables of 100, 300 and 200
    // need a queue of 300.
    if (capacity > m_queue.GetCapacity()) {
        m_queue.Resize(capacity);
    }
}

void CRenderingManager::DeleteAllTables() {
    for (CRenderObjectTable* table : m_tables) {
        delete table;
    }
    m_tables.clear();
    m_queue.Reset();
}

std::uint32_t CRenderingManager::GetTableCount() const {
    return static_cast<std::uint32_t>(m_tables.size());
}

const CRenderObjectTable* CRenderingManager::GetTable(std::uint32_t table) const {
    return table < m_tables.size() ? m_tables[table] : nullptr;
}

int CRenderingManager::AddObject(std::uint32_t table, RenderObjectHandle handle) {
    if (table >= m_tables.size()) {
        LogOncePerValue("Render object added to an unknown table", table);
        return 0;
    }
    return m_tables[table]->Add(handle.GetValue());
}

void CRenderingManager::SortTable(std::uint32_t table) {
    UpdateViewProjection();
    // Emptied before the index is checked, so drawing after an unknown table draws nothing.
    m_queue.Reset();
    if (table >= m_tables.size()) {
        LogOncePerValue("Unknown render-object table sorted", table);
        return;
    }
    CRenderObjectTable* objects = m_tables[table];
    // The last walk left the cursor at its end; without the reset, sorting the same table twice
    // would find nothing.
    objects->ResetCursor();
    std::uint32_t value = 0;
    while (objects->Next(&value) != 0) {
        RenderObjectHandle handle(value);
        CBaseRenderObject* object = g_RenderObjectManager.Get(handle);
        if (object == nullptr) {
            continue;
        }
        if (RenderObjectHandle* slot = m_queue.Insert(object->GetDepthKey())) {
            *slot = handle;
        }
    }
}

void CRenderingManager::DrawDescending() {
    RenderObjectHandle handle;
    while (m_queue.PopFront(&handle)) {
        // Looked up again because an earlier Render in this loop may have removed the object.
        if (CBaseRenderObject* object = g_RenderObjectManager.Get(handle)) {
            object->Render();
        }
    }
}

void CRenderingManager::DrawAscending() {
    RenderObjectHandle handle;
    while (m_queue.PopBack(&handle)) {
        if (CBaseRenderObject* object = g_RenderObjectManager.Get(handle)) {
            object->Render();
        }
    }
}

} // namespace RenderSystem
