#pragma once
// A fixed set of nodes in the order they were last used, most recent first: the node to reuse
// is always the last. Nodes never move; only the small array of their indices is shifted.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>

template <class T>
class CQZUseHistoryVector {
public:
    CQZUseHistoryVector() = default;
    CQZUseHistoryVector(const CQZUseHistoryVector&) = delete;
    CQZUseHistoryVector& operator=(const CQZUseHistoryVector&) = delete;
    virtual ~CQZUseHistoryVector() { Free(); }

    virtual void Free() {
        m_nodes.reset();
        m_order.reset();
        m_count = 0;
        m_cursor = 0;
    }
    // count default nodes, in use order 0, 1, ..., count - 1, so the last is reused first.
    // None when count is not positive or the memory cannot be had.
    virtual void Alloc(int32_t count) {
        Free();
        if (count <= 0) {
            return;
        }
        m_nodes.reset(new (std::nothrow) T[static_cast<std::size_t>(count)]);
        m_order.reset(new (std::nothrow) int32_t[static_cast<std::size_t>(count)]);
        if (m_nodes == nullptr || m_order == nullptr) {
            Free();
            return;
        }
        for (int32_t i = 0; i < count; ++i) {
            m_order[i] = i;
        }
        m_count = count;
    }
    virtual int32_t GetCount() const { return m_count; }
    // Null when there are no nodes.
    virtual T* GetLeastRecent() { return m_count > 0 ? &m_nodes[m_order[m_count - 1]] : nullptr; }
    // Restarts both walks below; they share the cursor.
    virtual void ResetCursor() { m_cursor = 0; }
    virtual T* NextInUseOrder() {
        return m_cursor < m_count ? &m_nodes[m_order[m_cursor++]] : nullptr;
    }
    virtual T* NextInStorageOrder() { return m_cursor < m_count ? &m_nodes[m_cursor++] : nullptr; }
    // The node with that index moves to the front; the ones before it move back by one.
    virtual void Touch(int32_t index) {
        int32_t* end = m_order.get() + m_count;
        int32_t* at = std::find(m_order.get(), end, index);
        if (at != end) {
            std::rotate(m_order.get(), at, at + 1);
        }
    }
    virtual void RotateLastToFront() {
        if (m_count > 1) {
            std::rotate(m_order.get(), m_order.get() + m_count - 1, m_order.get() + m_count);
        }
    }

    // The index of a node of this vector, -1 for anything else.
    int32_t IndexOf(const T* node) const {
        if (m_count == 0 || node < m_nodes.get() || node >= m_nodes.get() + m_count) {
            return -1;
        }
        return static_cast<int32_t>(node - m_nodes.get());
    }

private:
    std::unique_ptr<T[]> m_nodes;
    std::unique_ptr<int32_t[]> m_order;
    int32_t m_count = 0;
    int32_t m_cursor = 0;
};
