#pragma once
// The start-up settings as they were before the scope, put back after it: a run of the game or
// a load of "config.xml" changes the one global copy every later test reads.

#include "game/app/AppSetting.h"

namespace qztest {

class ScopedAppSetting {
public:
    ScopedAppSetting() : m_saved(g_AppSetting) {}
    ~ScopedAppSetting() { g_AppSetting = m_saved; }
    ScopedAppSetting(const ScopedAppSetting&) = delete;
    ScopedAppSetting& operator=(const ScopedAppSetting&) = delete;

private:
    AppSetting m_saved;
};

} // namespace qztest
