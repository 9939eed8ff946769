#pragma once
// Reference counting for the layer's objects: starts at one for the creator, deletes itself
// at zero. Main thread only, like the device.

#include "platform/d3d9/D3D9.h"

namespace qzd3d9 {

template <class Interface>
class ComObject : public Interface {
public:
    ULONG AddRef() override { return ++m_refs; }
    ULONG Release() override {
        ULONG left = --m_refs;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    ULONG RefCount() const { return m_refs; }

protected:
    ComObject() = default;
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

private:
    ULONG m_refs = 1;
};

// Holds one reference; used by devices for whatever is bound.
template <class T>
class ComRef {
public:
    ComRef() = default;
    ComRef(const ComRef&) = delete;
    ComRef& operator=(const ComRef&) = delete;
    ~ComRef() { Reset(); }

    void Set(T* object) {
        if (object == m_object) {
            return;
        }
        if (object != nullptr) {
            object->AddRef();
        }
        Reset();
        m_object = object;
    }
    void Reset() {
        if (m_object != nullptr) {
            T* object = m_object;
            m_object = nullptr;
            object->Release();
        }
    }
    T* Get() const { return m_object; }
    // Hands out another reference, as the Get* calls of the device do.
    T* Share() const {
        if (m_object != nullptr) {
            m_object->AddRef();
        }
        return m_object;
    }
    explicit operator bool() const { return m_object != nullptr; }

private:
    T* m_object = nullptr;
};

} // namespace qzd3d9
