#pragma once
// What the application's render processes share: the state presets their renderers name by
// index, and the device state each frame is drawn under.

#include "engine/graphics/StateList.h"

class CBaseAppRenderProcess {
public:
    // Empties the preset tables, then registers the depth presets 0-7, the blend presets 0-7,
    // texture-stage preset 0 and sampler presets 0 (point) and 1 (linear).
    static void RegisterStatePresets();

    // The base state of a frame, in this order: the render states, the same stage and sampler
    // states on stages 0 to 3, the material. The clear and the projection are the process's.
    static void ApplyBaseState();
    // Its two halves, for a process whose projection goes between them.
    static void ApplyBaseStateLists();
    static void ApplyBaseMaterial();

    // The lists themselves, in table order.
    static const QZStateListEntry* const kDepthPresets[8];
    static const QZStateListEntry* const kBlendPresets[8];
    static const QZStateListEntry* const kTextureStagePresets[1];
    static const QZStateListEntry* const kSamplerPresets[2];
    // The base state's lists, in the order applied.
    static const QZStateListEntry kBaseRenderStates[];
    static const QZStateListEntry kBaseLightingStates[];
    static const QZStateListEntry kBaseSamplerStates[];
};
