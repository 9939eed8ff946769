#pragma once
// Lists of {state, value} pairs ended by the state 0x7fffffff, and their appliers.

#include "platform/d3d9/D3D9Types.h"

constexpr DWORD kStateListEnd = 0x7fffffff;

struct QZStateListEntry {
    DWORD state;
    DWORD value;
};

void ApplyRenderStateList(const QZStateListEntry* list);
void ApplyTextureStageStateList(DWORD stage, const QZStateListEntry* list);
void ApplySamplerStateList(DWORD sampler, const QZStateListEntry* list);
