#pragma once
// A bounded queue kept sorted by a float key, largest first: a doubly linked list between a
// head sentinel (FLT_MAX) and a tail sentinel (-FLT_MAX) over nodes made once for the
// capacity, reused through a used-node bit per node. Filling and emptying it allocates
// nothing.

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace QZLib {

template <class T>
class priority_queue {
public:
    static constexpr std::uint32_t kHead = 0;
    static constexpr std::uint32_t kTail = 1;
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    struct Node {
        float key;
        std::uint32_t prev;
        std::uint32_t next;
        T value;
    };

    priority_queue() { Resize(0); }

    // Room for capacity entries; empties the queue.
    void Resize(std::uint32_t capacity) {
        m_nodes.assign(std::size_t(capacity) + 2, Node{0.0f, kNone, kNone, T()});
        m_nodes[kHead].key = FLT_MAX;
        m_nodes[kTail].key = -FLT_MAX;
        m_used.assign(std::size_t(capacity) + 2, false);
        m_capacity = capacity;
        Reset();
    }

    void Reset() {
        for (std::size_t i = 2; i < m_used.size(); ++i) {
            m_used[i] = false;
        }
        m_used[kHead] = true;
        m_used[kTail] = true;
        m_nodes[kHead].prev = kNone;
        m_nodes[kHead].next = kTail;
        m_nodes[kTail].prev = kHead;
        m_nodes[kTail].next = kNone;
        m_count = 0;
        m_firstFree = 2;
    }

    // The slot for the entry's value, or null when a full queue drops it (its key is below
    // every key held). Equal keys keep the newest nearest the head. A NaN key counts as
    // -FLT_MAX and keys beyond +-FLT_MAX as FLT_MAX itself, so every entry lies between the
    // sentinels.
    T* Insert(float key) {
        key = Clamp(key);
        std::uint32_t node;
        if (m_count == m_capacity) {
            std::uint32_t smallest = m_nodes[kTail].prev;
            if (m_capacity == 0 || key < m_nodes[smallest].key) {
                return nullptr;
            }
            Remove(smallest);
            node = smallest;
        } else {
            node = TakeFree();
        }
        std::uint32_t at = m_nodes[kHead].next;
        while (key < m_nodes[at].key) {
            at = m_nodes[at].next;
        }
        Node& n = m_nodes[node];
        n.key = key;
        n.next = at;
        n.prev = m_nodes[at].prev;
        m_nodes[n.prev].next = node;
        m_nodes[at].prev = node;
        m_used[node] = true;
        ++m_count;
        return &n.value;
    }

    // Unlinks a used node other than the sentinels and frees it.
    void Remove(std::uint32_t node) {
        if (node < 2 || node >= m_nodes.size() || !m_used[node]) {
            return;
        }
        Node& n = m_nodes[node];
        m_nodes[n.prev].next = n.next;
        m_nodes[n.next].prev = n.prev;
        n.prev = kNone;
        n.next = kNone;
        m_used[node] = false;
        if (node < m_firstFree) {
            m_firstFree = node;
        }
        --m_count;
    }

    // The entry with the largest key, taken out; false when empty.
    bool PopFront(T* value) { return Pop(m_nodes[kHead].next, kTail, value); }
    // The entry with the smallest key, taken out; false when empty.
    bool PopBack(T* value) { return Pop(m_nodes[kTail].prev, kHead, value); }

    std::uint32_t GetCapacity() const { return m_capacity; }
    std::uint32_t GetCount() const { return m_count; }
    const Node& GetNode(std::uint32_t index) const { return m_nodes[index]; }
    bool IsUsed(std::uint32_t index) const { return m_used[index]; }

private:
    static float Clamp(float key) {
        if (std::isnan(key)) {
            return -FLT_MAX;
        }
        if (key > FLT_MAX) {
            return FLT_MAX;
        }
        if (key < -FLT_MAX) {
            return -FLT_MAX;
        }
        return key;
    }

    // The first free node from 2 upward.
    std::uint32_t TakeFree() {
        std::uint32_t i = m_firstFree;
        while (m_used[i]) {
            ++i;
        }
        m_firstFree = i + 1;
        return i;
    }

    bool Pop(std::uint32_t node, std::uint32_t sentinel, T* value) {
        if (node == sentinel) {
            return false;
        }
        if (value != nullptr) {
            *value = m_nodes[node].value;
        }
        Remove(node);
        return true;
    }

    std::vector<Node> m_nodes;
    std::vector<bool> m_used;
    std::uint32_t m_capacity = 0;
    std::uint32_t m_count = 0;
    std::uint32_t m_firstFree = 2;
};

} // namespace QZLib
