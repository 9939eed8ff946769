#pragma once
// A table of bound member functions indexed by number: the virtual CPU's instruction table.

#include <cstdint>

template <class T>
class CQZMethodPointer {
public:
    using Function = void (T::*)();

    CQZMethodPointer() = default;
    virtual ~CQZMethodPointer() = default;

    virtual void Set(T* object, Function function) {
        m_function = function;
        m_pObject = object;
    }

    bool IsSet() const { return m_pObject != nullptr && m_function != nullptr; }
    void Call() const { (m_pObject->*m_function)(); }

private:
    Function m_function = nullptr;
    T* m_pObject = nullptr;
};

template <class T, uint32_t N>
class CQZMethodPointerArray {
public:
    using Function = typename CQZMethodPointer<T>::Function;

    CQZMethodPointerArray() = default;
    virtual ~CQZMethodPointerArray() = default;

    // Ignored when i is not below N.
    virtual void Set(uint32_t i, T* object, Function function) {
        if (i < N) {
            m_entries[i].Set(object, function);
        }
    }

    // Ignored when i is not below N or the entry is empty. The comparison is unsigned, so a
    // negative instruction word never indexes before the table.
    void Call(uint32_t i) const {
        if (i < N) {
            const CQZMethodPointer<T>& entry = m_entries[i];
            if (entry.IsSet()) {
                entry.Call();
            }
        }
    }

    bool IsSet(uint32_t i) const { return i < N && m_entries[i].IsSet(); }

private:
    CQZMethodPointer<T> m_entries[N];
};
