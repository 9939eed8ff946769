/*
 * Pairs each layer's successful CoInitialize with one CoUninitialize, keeping a shared count in
 * the COMManager singleton.
 */
#include "engine/app/COMManager.h"

#include "engine/core/QZSingleton.h"
#include "platform/win32/Com.h"

void CCOMUse::Start() {
    // S_FALSE, COM already initialised on this thread, also succeeds and needs its own
    // CoUninitialize.
    m_started = SUCCEEDED(CoInitialize(nullptr));
    if (m_started) {
        if (COMManager* com = CQZSingleton<COMManager>::GetInstance()) {
            ++com->m_count;
        }
    }
}

void CCOMUse::End() {
    if (!m_started) {
        return;
    }
    m_started = false;
    if (COMManager* com = CQZSingleton<COMManager>::GetInstance()) {
        --com->m_count;
    }
    CoUninitialize();
}
