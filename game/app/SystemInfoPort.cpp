/*
 * Keeps one port pointer without owning it; the latest call replaces it.
 */
#include "game/app/SystemInfoPort.h"

namespace {

ISystemInfoPort* g_pSystemInfoPort = nullptr;

} // namespace

void SetSystemInfoPort(ISystemInfoPort* port) {
    g_pSystemInfoPort = port;
}

ISystemInfoPort* GetSystemInfoPort() {
    return g_pSystemInfoPort;
}
