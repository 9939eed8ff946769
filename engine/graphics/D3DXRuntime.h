#pragma once
// The start-up check that the D3DX helpers can be called.

// 0 when a D3DX function can be called; 2 when the D3DX library cannot be loaded, 3 when it
// loads without the function, 1 for a failure of another library. Our D3DX is linked in, so
// the real answer is 0.
int CheckD3DXRuntime();

// Test switch: another answer for CheckD3DXRuntime; null restores the real probe.
using D3DXRuntimeProbe = int (*)();
void SetD3DXRuntimeProbe(D3DXRuntimeProbe probe);
