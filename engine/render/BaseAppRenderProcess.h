#pragma once
// What the application's render processes share: the state presets their renderers name by
// index.

#include "engine/graphics/StateList.h"

class CBaseAppRenderProcess {
public:
    // Empties the preset tables, then registers the depth presets 0-7, the blend presets 0-7,
    // texture-stage preset 0 and sampler presets 0 (point) and 1 (linear).
    static void RegisterStatePresets();

    // The lists themselves, in table order.
    static const QZStateListEntry* const kDepthPresets[8];
    static const QZStateListEntry* const kBlendPresets[8];
    static const QZStateListEntry* const kTextureStagePresets[1];
    static const QZStateListEntry* const kSamplerPresets[2];
};
