#pragma once
// An index table of pointers it does not own, reusing freed indices last-freed first.

#include <cstddef>
#include <vector>

template <class T>
class CQZNonDeleteIndexVector {
public:
    CQZNonDeleteIndexVector() = default;
    CQZNonDeleteIndexVector(const CQZNonDeleteIndexVector&) = delete;
    CQZNonDeleteIndexVector& operator=(const CQZNonDeleteIndexVector&) = delete;
    virtual ~CQZNonDeleteIndexVector() { Clear(); }

    virtual void Clear() {
        m_slots.clear();
        m_free.clear();
    }

    virtual int Add(T* p) {
        if (m_free.empty()) {
            m_slots.push_back(p);
            return static_cast<int>(m_slots.size() - 1);
        }
        unsigned index = m_free.back();
        m_free.pop_back();
        m_slots[index] = p;
        return static_cast<int>(index);
    }

    virtual unsigned GetSlotCount() const { return static_cast<unsigned>(m_slots.size()); }

    virtual unsigned GetLiveCount() const {
        return static_cast<unsigned>(m_slots.size() - m_free.size());
    }

    virtual void ResetCursor() { m_cursor = 0; }

    virtual T* GetNext() {
        while (m_cursor < m_slots.size()) {
            T* p = m_slots[m_cursor++];
            if (p != nullptr) {
                return p;
            }
        }
        return nullptr;
    }

    // Leaves the table: the slot is emptied as well as freed, so nothing can reach an object
    // that has gone. An index that is not a slot, or is free already, is ignored.
    void Release(int index) {
        if (index < 0 || static_cast<std::size_t>(index) >= m_slots.size() ||
            m_slots[index] == nullptr) {
            return;
        }
        m_slots[index] = nullptr;
        m_free.push_back(static_cast<unsigned>(index));
    }

    // The object in a slot, null for a freed slot or an index past the end.
    T* Get(int index) const {
        if (index < 0 || static_cast<std::size_t>(index) >= m_slots.size()) {
            return nullptr;
        }
        return m_slots[index];
    }

private:
    std::vector<T*> m_slots;
    std::vector<unsigned> m_free;
    unsigned m_cursor = 0;
};
