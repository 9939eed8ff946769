#pragma once
// Lists of plain functions. The shutdown list holds the release functions of the device, input,
// sound and movie start-ups; the main window's destruction runs it.

#include "engine/core/QZSingleton.h"

#include <vector>

class CQZCallbackManager : public QZLib::singleton<CQZCallbackManager> {
public:
    using Callback = void (*)();

    CQZCallbackManager() = default;
    ~CQZCallbackManager() override { ClearAll(); }

    virtual void ClearAll();
    // Nothing adds to the first two lists; calling them does nothing.
    virtual void CallFirstList();
    virtual void CallSecondList();
    // In insertion order; the list stays as it is.
    virtual void CallShutdownList();
    virtual void AddShutdownCallback(Callback callback);

private:
    static void CallAll(const std::vector<Callback>& list);

    std::vector<Callback> m_first;
    std::vector<Callback> m_second;
    std::vector<Callback> m_shutdown;
};

// The one callback manager, alive from static construction to static destruction.
extern CQZCallbackManager g_CallbackManager;
