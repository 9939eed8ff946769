/*
 * Checks that D3DX can be called by inverting an identity matrix, unless a replacement probe is
 * set, whose answer is returned instead.
 */
#include "engine/graphics/D3DXRuntime.h"

#include "platform/d3d9/D3DX.h"

namespace {

D3DXRuntimeProbe g_probe = nullptr;

int RealProbe() {
    D3DXMATRIX identity(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    D3DXMatrixInverse(&identity, nullptr, &identity);
    return 0;
}

} // namespace

int CheckD3DXRuntime() {
    return g_probe != nullptr ? g_probe() : RealProbe();
}

void SetD3DXRuntimeProbe(D3DXRuntimeProbe probe) {
    g_probe = probe;
}
