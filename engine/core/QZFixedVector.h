#pragma once
// n elements in place and a count: pushing hands out the next element, or null when all are
// used. Nothing is allocated after construction.

#include <cstddef>

namespace QZLib {

template <class T, std::size_t N>
class fixed_vector {
public:
    fixed_vector() = default;
    virtual ~fixed_vector() { m_count = 0; }

    virtual void Clear() { m_count = 0; }
    // The next free element, counted; null when all N are used.
    virtual T* PushBack() { return m_count < N ? &m_elements[m_count++] : nullptr; }
    // The last counted element, uncounted; null when empty.
    virtual T* PopBack() { return m_count > 0 ? &m_elements[--m_count] : nullptr; }

    std::size_t Size() const { return m_count; }
    static constexpr std::size_t Capacity() { return N; }
    bool Empty() const { return m_count == 0; }
    T& operator[](std::size_t i) { return m_elements[i]; }
    const T& operator[](std::size_t i) const { return m_elements[i]; }
    T* begin() { return m_elements; }
    T* end() { return m_elements + m_count; }
    const T* begin() const { return m_elements; }
    const T* end() const { return m_elements + m_count; }

private:
    // The count first: a reader of a short vector touches one block of memory.
    std::size_t m_count = 0;
    T m_elements[N]{};
};

} // namespace QZLib
