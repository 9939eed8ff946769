#pragma once
// The two singleton shapes of the engine: a holder that creates its object on first use, and a
// base that publishes the one live object someone else created.

#include <mutex>
#include <new>

// One static holder per T, constant-initialised: no code runs for it before main, and its
// destructor deletes the instance at exit.
template <class T>
class CQZSingleton {
public:
    constexpr CQZSingleton() noexcept = default;
    CQZSingleton(const CQZSingleton&) = delete;
    CQZSingleton& operator=(const CQZSingleton&) = delete;
    virtual ~CQZSingleton() { ReleaseInstance(); }

    // T's constructor runs inside the lock and may reach other holders; the lock is recursive
    // so that cannot deadlock, and an exception leaves the pointer null and the lock free.
    static T* GetInstance() {
        std::lock_guard<std::recursive_mutex> lock(s_holder.m_mutex);
        if (s_holder.m_pInstance == nullptr) {
            s_holder.m_pInstance = new (std::nothrow) T();
        }
        return s_holder.m_pInstance;
    }

    // The instance, or null; never creates.
    static T* PeekInstance() { return s_holder.m_pInstance; }

    static void Release() { s_holder.ReleaseInstance(); }

    virtual void ReleaseInstance() {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (m_pInstance != nullptr) {
            delete m_pInstance;
            m_pInstance = nullptr;
        }
    }

private:
    T* m_pInstance = nullptr;
    std::recursive_mutex m_mutex;

    static CQZSingleton s_holder;
};

template <class T>
constinit CQZSingleton<T> CQZSingleton<T>::s_holder{};

namespace QZLib {

// The object's constructor publishes it and its destructor withdraws it; readers must accept
// null when no object lives.
template <class T>
class singleton {
public:
    static T* GetInstancePtr() { return static_cast<T*>(s_pInstance); }

protected:
    // Kept as the base: T is not constructed yet when this runs.
    singleton() { s_pInstance = this; }
    singleton(const singleton&) = delete;
    singleton& operator=(const singleton&) = delete;
    virtual ~singleton() {
        if (s_pInstance == this) {
            s_pInstance = nullptr;
        }
    }

private:
    static inline singleton* s_pInstance = nullptr;
};

} // namespace QZLib
