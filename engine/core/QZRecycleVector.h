#pragma once
// A grow-only array for buffers that are reused from one load to the next. Constant-
// initialised, so global instances need no start-up code.

#include <cstddef>

namespace QZLib {

template <class T>
class recycle_vector {
public:
    constexpr recycle_vector() noexcept = default;
    recycle_vector(const recycle_vector&) = delete;
    recycle_vector& operator=(const recycle_vector&) = delete;
    ~recycle_vector() { delete[] m_pData; }

    void Free() {
        delete[] m_pData;
        m_pData = nullptr;
        m_capacity = 0;
    }

    // A count below the capacity keeps the array and its contents. Any other count replaces
    // it, contents lost, with one of exactly count elements.
    T* Reserve(std::size_t count) {
        if (count < m_capacity) {
            return m_pData;
        }
        Free();
        m_pData = new T[count];
        m_capacity = count;
        return m_pData;
    }

    T* Data() const { return m_pData; }
    std::size_t Capacity() const { return m_capacity; }

private:
    T* m_pData = nullptr;
    std::size_t m_capacity = 0;
};

} // namespace QZLib
