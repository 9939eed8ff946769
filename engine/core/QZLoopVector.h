#pragma once
// A ring of n entries built once and reused: pushing moves the head on and hands back the
// entry there, overwriting the oldest once the ring is full. Logical index 0 is the newest.

#include <array>
#include <cstddef>
#include <cstdint>

template <class T, int N>
class CQZLoopVector;

template <class T, int N>
class CQZLoopVectorIteratorBase {
public:
    using Vector = CQZLoopVector<T, N>;

    CQZLoopVectorIteratorBase() = default;
    CQZLoopVectorIteratorBase(Vector* vector, int32_t index) : m_pVector(vector), m_index(index) {}

    void SetVector(Vector* vector) { m_pVector = vector; }
    Vector* GetVector() const { return m_pVector; }
    void SetIndex(int32_t index) { m_index = index; }
    int32_t GetIndex() const { return m_index; }

    bool operator==(const CQZLoopVectorIteratorBase& other) const {
        return m_pVector == other.m_pVector && m_index == other.m_index;
    }
    bool operator!=(const CQZLoopVectorIteratorBase& other) const { return !(*this == other); }

    T& operator*() const { return m_pVector->At(m_index); }
    T* operator->() const { return &m_pVector->At(m_index); }

protected:
    Vector* m_pVector = nullptr;
    int32_t m_index = 0;
};

// Newest to oldest.
template <class T, int N>
class CQZLoopVectorIterator : public CQZLoopVectorIteratorBase<T, N> {
public:
    using CQZLoopVectorIteratorBase<T, N>::CQZLoopVectorIteratorBase;
    CQZLoopVectorIterator& operator++() {
        ++this->m_index;
        return *this;
    }
};

// Oldest to newest.
template <class T, int N>
class CQZLoopVectorReverseIterator : public CQZLoopVectorIteratorBase<T, N> {
public:
    using CQZLoopVectorIteratorBase<T, N>::CQZLoopVectorIteratorBase;
    CQZLoopVectorReverseIterator& operator++() {
        --this->m_index;
        return *this;
    }
};

template <class T, int N>
class CQZLoopVector {
public:
    static_assert(N > 0);
    using Iterator = CQZLoopVectorIterator<T, N>;
    using ReverseIterator = CQZLoopVectorReverseIterator<T, N>;

    CQZLoopVector() = default;
    CQZLoopVector(const CQZLoopVector&) = delete;
    CQZLoopVector& operator=(const CQZLoopVector&) = delete;
    virtual ~CQZLoopVector() = default;

    // The entries keep their contents; only the count and head go back.
    virtual void Clear() {
        m_count = 0;
        m_head = 0;
    }
    // The entry at the new head, still holding whatever it held.
    virtual T& Push() {
        m_head = m_head == N - 1 ? 0 : m_head + 1;
        if (m_count != N) {
            ++m_count;
        }
        return m_ring[m_head];
    }
    // Not checked against the count: an index past it gives an older, stale entry. Any index
    // stays inside the ring.
    virtual T& At(int32_t i) { return m_ring[RingIndex(i)]; }
    virtual const T& At(int32_t i) const { return m_ring[RingIndex(i)]; }
    virtual int32_t GetCapacity() const { return N; }
    virtual int32_t GetSize() const { return m_count; }

    Iterator Begin() { return Iterator(this, 0); }
    Iterator End() { return Iterator(this, m_count); }
    ReverseIterator RBegin() { return ReverseIterator(this, m_count - 1); }
    ReverseIterator REnd() { return ReverseIterator(this, -1); }

    int32_t GetHead() const { return m_head; }

private:
    size_t RingIndex(int32_t i) const {
        int64_t at = (int64_t(m_head) - i) % N;
        return size_t(at < 0 ? at + N : at);
    }

    std::array<T, N> m_ring{};
    int32_t m_count = 0;
    int32_t m_head = 0;
};
