#pragma once
// Handles and the registries that own what they name. Objects on the device or in the sound
// engine are referred to by a 32-bit handle, never by a pointer: the slot index in the low 16
// bits and the object's serial number (1 to 65535) in the high 16, so a handle kept past its
// object's removal no longer resolves.

#include "engine/core/QZLogManager.h"
#include "engine/core/QZSingleton.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The tag only keeps the kinds apart at compile time; every handle is a plain 32-bit value.
template <class Tag>
class Handle {
public:
    constexpr Handle() noexcept = default;
    constexpr explicit Handle(std::uint32_t value) noexcept : m_value(value) {}

    constexpr std::uint32_t GetValue() const noexcept { return m_value; }
    constexpr std::uint32_t GetIndex() const noexcept { return m_value & 0xFFFFu; }
    constexpr std::uint32_t GetSerial() const noexcept { return m_value >> 16; }
    constexpr bool IsNull() const noexcept { return m_value == 0; }
    constexpr explicit operator bool() const noexcept { return m_value != 0; }

    friend constexpr bool operator==(Handle, Handle) noexcept = default;

private:
    std::uint32_t m_value = 0;
};

template <class T, class HandleType>
class CQZHandleManager;

// One registry per kind. It owns its objects and deletes them through their virtual
// destructors. Main thread only.
template <class T, class Tag>
class CQZHandleManager<T, Handle<Tag>> {
public:
    using HandleType = Handle<Tag>;
    // Index bits run out here: one more slot would reach into the serial.
    static constexpr std::size_t kMaxSlots = 0x10000;

    CQZHandleManager() = default;
    CQZHandleManager(const CQZHandleManager&) = delete;
    CQZHandleManager& operator=(const CQZHandleManager&) = delete;
    ~CQZHandleManager() { ReleaseAll(); }

    // Deletes every object, then empties the slots. The serial counter and the cursor stay. A
    // destructor may remove or add objects of its own kind; whatever is left is deleted too.
    void ReleaseAll() {
        bool deleted = true;
        while (deleted) {
            deleted = false;
            for (std::size_t i = 0; i < m_objects.size(); ++i) {
                T* object = m_objects[i];
                if (object != nullptr) {
                    m_objects[i] = nullptr;
                    delete object;
                    deleted = true;
                }
            }
        }
        m_objects.clear();
        m_serials.clear();
        m_freeIndices.clear();
    }

    // Takes the object and writes its handle. With every one of the 65,536 slots in use it
    // refuses: writes the null handle, logs, keeps nothing, and the caller still owns object.
    bool Add(T* object, HandleType* out) {
        if (m_freeIndices.empty() && m_objects.size() >= kMaxSlots) {
            if (out != nullptr) {
                *out = HandleType();
            }
            CQZSingleton<CQZLogManager>::GetInstance()->Write(
                "Handle table full (%u objects); object not registered\n",
                static_cast<unsigned>(kMaxSlots));
            return false;
        }
        std::uint32_t serial = m_serialCounter + 1;
        if (serial > 0xFFFFu) {
            serial = 1;
        }
        std::uint32_t index;
        if (m_freeIndices.empty()) {
            index = static_cast<std::uint32_t>(m_objects.size());
            m_objects.push_back(object);
            m_serials.push_back(serial);
        } else {
            index = m_freeIndices.back();
            m_freeIndices.pop_back();
            m_objects[index] = object;
            m_serials[index] = serial;
        }
        m_serialCounter = serial;
        if (out != nullptr) {
            *out = HandleType(index | (serial << 16));
        }
        return true;
    }

    // Deletes the object of a valid handle and frees its slot. The caller's handle is zeroed
    // in every case but the null handle. Returns 1 when an object was removed.
    int Remove(HandleType* handle) {
        if (handle == nullptr || handle->IsNull()) {
            return 0;
        }
        std::uint32_t index = handle->GetIndex();
        std::uint32_t serial = handle->GetSerial();
        *handle = HandleType();
        // A free slot's serial is 0; a handle carrying 0 must not free it a second time.
        if (serial == 0 || index >= m_serials.size() || m_serials[index] != serial) {
            return 0;
        }
        // Out of its slot before it is deleted, so its destructor sees a consistent table.
        T* object = m_objects[index];
        m_objects[index] = nullptr;
        m_serials[index] = 0;
        m_freeIndices.push_back(index);
        delete object;
        return 1;
    }

    std::size_t GetSlotCount() const { return m_objects.size(); }
    std::size_t GetLiveCount() const { return m_objects.size() - m_freeIndices.size(); }

    // The kind's objects in slot order, skipping free slots. One walk at a time: the cursor
    // is shared.
    T* GetFirst() {
        m_cursor = 0;
        return GetNext();
    }
    void ResetCursor() { m_cursor = 0; }
    T* GetNext() {
        while (m_cursor < m_objects.size()) {
            T* object = m_objects[m_cursor++];
            if (object != nullptr) {
                return object;
            }
        }
        return nullptr;
    }

    // Null for the null handle, an index past the end or a serial that is not the slot's.
    T* Get(HandleType handle) const {
        if (handle.IsNull()) {
            return nullptr;
        }
        std::uint32_t index = handle.GetIndex();
        if (handle.GetSerial() == 0 || index >= m_objects.size() ||
            m_serials[index] != handle.GetSerial()) {
            return nullptr;
        }
        return m_objects[index];
    }

private:
    std::vector<T*> m_objects;
    std::vector<std::uint32_t> m_serials; // 0 for a free slot
    std::vector<std::uint32_t> m_freeIndices;
    std::size_t m_cursor = 0;
    std::uint32_t m_serialCounter = 0;
};

// Hands a new object to its manager: 1 with its handle written, or 0 (every slot in use) with
// the object deleted and out untouched.
template <class T, class Tag>
int AddOwned(CQZHandleManager<T, Handle<Tag>>& manager, std::unique_ptr<T> object,
             Handle<Tag>* out) {
    Handle<Tag> handle;
    if (!manager.Add(object.get(), &handle)) {
        return 0;
    }
    object.release();
    if (out != nullptr) {
        *out = handle;
    }
    return 1;
}

// Calls an operation of every live object, first to last.
template <class T, class Tag, class Base, class Result>
void CallEach(CQZHandleManager<T, Handle<Tag>>& manager, Result (Base::*operation)()) {
    for (T* object = manager.GetFirst(); object != nullptr; object = manager.GetNext()) {
        (object->*operation)();
    }
}
