/*
 * Keeps lists of plain function pointers; each of the Call methods hands its own list to CallAll,
 * which skips null entries.
 */
#include "engine/core/QZCallbackManager.h"

CQZCallbackManager g_CallbackManager;

void CQZCallbackManager::ClearAll() {
    m_first.clear();
    m_second.clear();
    m_shutdown.clear();
}

void CQZCallbackManager::CallAll(const std::vector<Callback>& list) {
    // By index: a callback may add to the list it runs from.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i] != nullptr) {
            list[i]();
        }
    }
}

void CQZCallbackManager::CallFirstList() {
    CallAll(m_first);
}

void CQZCallbackManager::CallSecondList() {
    CallAll(m_second);
}

void CQZCallbackManager::CallShutdownList() {
    CallAll(m_shutdown);
}

void CQZCallbackManager::AddShutdownCallback(Callback callback) {
    m_shutdown.push_back(callback);
}
