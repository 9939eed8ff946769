#pragma once
// A stack of N values in a fixed array; pushes beyond N and pops below 0 are refused.

#include <cstdint>

template <class T, uint32_t N>
class CQZFixedStack {
public:
    CQZFixedStack() = default;
    virtual ~CQZFixedStack() = default;

    virtual void Clear() { m_depth = 0; }

    // False, with nothing stored, when the stack is full.
    bool Push(const T& value) {
        if (m_depth >= N) {
            return false;
        }
        m_values[m_depth++] = value;
        return true;
    }
    // False, with value untouched, when the stack is empty.
    bool Pop(T& value) {
        if (m_depth == 0) {
            return false;
        }
        value = m_values[--m_depth];
        return true;
    }

    uint32_t GetDepth() const { return m_depth; }
    static constexpr uint32_t Capacity() { return N; }
    // The whole array, element 0 first, whatever the depth.
    T* GetValues() { return m_values; }
    const T* GetValues() const { return m_values; }

private:
    T m_values[N]{};
    uint32_t m_depth = 0;
};
