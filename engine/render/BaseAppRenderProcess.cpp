/*
 * Holds the fixed Direct3D 9 state lists that draws choose between, and sets up the state a frame
 * starts from. The lists are constants gathered into arrays, where an entry's position is the
 * preset number. Registration hands those arrays to the global state manager, from which render
 * objects later pick by number. The base-state path bypasses the manager and applies its lists
 * directly, then sets a material. The modulate stage list serves both paths, so an edit to it
 * changes a preset and the base state together.
 */
#include "engine/render/BaseAppRenderProcess.h"

#include "engine/graphics/DirectXGraphics.h"
#include "engine/render/RenderStateManager.h"

namespace {

// Lists travel as bare pointers with no length, so this entry is the only thing that marks where
// one stops. A new list must finish with it.
constexpr QZStateListEntry kEnd{kStateListEnd, 0};

// The low two bits of a preset number pick the write and enable flags, and adding 4 swaps
// LESSEQUAL for LESS. Preset 6 is 4 + 2, so it takes the flags of preset 2 (test, no write) with
// the strict comparison.
#define QZ_DEPTH(write, enable, func)                                                          \
    {{D3DRS_ZWRITEENABLE, write}, {D3DRS_ZENABLE, enable}, {D3DRS_ZFUNC, func}, kEnd}

constexpr QZStateListEntry kDepth0[] = QZ_DEPTH(TRUE, TRUE, D3DCMP_LESSEQUAL);
constexpr QZStateListEntry kDepth1[] = QZ_DEPTH(FALSE, FALSE, D3DCMP_LESSEQUAL);
constexpr QZStateListEntry kDepth2[] = QZ_DEPTH(FALSE, TRUE, D3DCMP_LESSEQUAL);
// With D3DRS_ZENABLE off, Direct3D 9 neither tests nor writes depth, so the write flag here only
// takes effect once a later state turns the depth buffer on.
constexpr QZStateListEntry kDepth3[] = QZ_DEPTH(TRUE, FALSE, D3DCMP_LESSEQUAL);
// With LESS, a pixel at the depth already stored is rejected: a second pass at 0.5 over 0.5 fails
// here but passes under presets 0 and 2.
constexpr QZStateListEntry kDepth4[] = QZ_DEPTH(TRUE, TRUE, D3DCMP_LESS);
constexpr QZStateListEntry kDepth5[] = QZ_DEPTH(FALSE, FALSE, D3DCMP_LESS);
constexpr QZStateListEntry kDepth6[] = QZ_DEPTH(FALSE, TRUE, D3DCMP_LESS);
constexpr QZStateListEntry kDepth7[] = QZ_DEPTH(TRUE, FALSE, D3DCMP_LESS);
#undef QZ_DEPTH

// Without separate alpha the same factors also act on the target's alpha. Under the add operation,
// source alpha 0.5 over target alpha 1 leaves 0.5 * 0.5 + 1 * 0.5 = 0.75.
constexpr QZStateListEntry kBlendAlpha[] = {{D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
                                            {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
                                            {D3DRS_SEPARATEALPHABLENDENABLE, FALSE},
                                            kEnd};
constexpr QZStateListEntry kBlendAdd[] = {{D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
                                          {D3DRS_DESTBLEND, D3DBLEND_ONE},
                                          {D3DRS_SEPARATEALPHABLENDENABLE, FALSE},
                                          kEnd};
// The target is multiplied by one minus itself, so a black source at any alpha turns a white
// target black (1 * 0) and a target of 0.5 into 0.25.
constexpr QZStateListEntry kBlendInvert[] = {{D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
                                             {D3DRS_DESTBLEND, D3DBLEND_INVDESTCOLOR},
                                             {D3DRS_SEPARATEALPHABLENDENABLE, FALSE},
                                             kEnd};
// Colour blends as in preset 0, but the alpha channel adds up: source 0.5 over target 1 gives 1.5,
// which an ordinary 8-bit target clamps to 1, so drawing never lowers the target's alpha. The two
// presets that follow treat alpha the same way.
constexpr QZStateListEntry kBlendAlphaSeparate[] = {{D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
                                                    {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
                                                    {D3DRS_SEPARATEALPHABLENDENABLE, TRUE},
                                                    {D3DRS_SRCBLENDALPHA, D3DBLEND_ONE},
                                                    {D3DRS_DESTBLENDALPHA, D3DBLEND_ONE},
                                                    kEnd};
constexpr QZStateListEntry kBlendAddSeparate[] = {{D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
                                                  {D3DRS_DESTBLEND, D3DBLEND_ONE},
                                                  {D3DRS_SEPARATEALPHABLENDENABLE, TRUE},
                                                  {D3DRS_SRCBLENDALPHA, D3DBLEND_ONE},
                                                  {D3DRS_DESTBLENDALPHA, D3DBLEND_ONE},
                                                  kEnd};
constexpr QZStateListEntry kBlendInvertSeparate[] = {{D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
                                                     {D3DRS_DESTBLEND, D3DBLEND_INVDESTCOLOR},
                                                     {D3DRS_SEPARATEALPHABLENDENABLE, TRUE},
                                                     {D3DRS_SRCBLENDALPHA, D3DBLEND_ONE},
                                                     {D3DRS_DESTBLENDALPHA, D3DBLEND_ONE},
                                                     kEnd};

// Each stage multiplies its texture with the result of the stage before; at stage 0, D3DTA_CURRENT
// means the diffuse colour.
constexpr QZStateListEntry kStageModulate[] = {{D3DTSS_COLORARG1, D3DTA_TEXTURE},
                                               {D3DTSS_COLORARG2, D3DTA_CURRENT},
                                               {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},
                                               {D3DTSS_ALPHAARG2, D3DTA_CURRENT},
                                               {D3DTSS_COLOROP, D3DTOP_MODULATE},
                                               {D3DTSS_ALPHAOP, D3DTOP_MODULATE},
                                               kEnd};

// The sampler presets change only the min and mag filters. Mip filtering and addressing stay as
// they were, so they do not undo the clamp set by the base sampler states.
constexpr QZStateListEntry kSamplerPoint[] = {{D3DSAMP_MINFILTER, D3DTEXF_POINT},
                                              {D3DSAMP_MAGFILTER, D3DTEXF_POINT},
                                              kEnd};
constexpr QZStateListEntry kSamplerLinear[] = {{D3DSAMP_MINFILTER, D3DTEXF_LINEAR},
                                               {D3DSAMP_MAGFILTER, D3DTEXF_LINEAR},
                                               kEnd};

} // namespace

// Renderers refer to these by position, so reordering or inserting an entry silently changes what
// existing numbers select.
const QZStateListEntry* const CBaseAppRenderProcess::kDepthPresets[8] = {
    kDepth0, kDepth1, kDepth2, kDepth3, kDepth4, kDepth5, kDepth6, kDepth7};
// 3 repeats 0 and 7 repeats 4.
const QZStateListEntry* const CBaseAppRenderProcess::kBlendPresets[8] = {
    kBlendAlpha,         kBlendAdd,         kBlendInvert,         kBlendAlpha,
    kBlendAlphaSeparate, kBlendAddSeparate, kBlendInvertSeparate, kBlendAlphaSeparate};
const QZStateListEntry* const CBaseAppRenderProcess::kTextureStagePresets[1] = {kStageModulate};
const QZStateListEntry* const CBaseAppRenderProcess::kSamplerPresets[2] = {kSamplerPoint,
                                                                           kSamplerLinear};

// Blending is switched on here without choosing factors, and the depth comparison is set without
// the depth enable or write flags; those come from the blend and depth presets. The alpha test
// with reference 0 and GREATER drops only fully transparent pixels: alpha 0 fails, 1/255 passes.
const QZStateListEntry CBaseAppRenderProcess::kBaseRenderStates[] = {
    {D3DRS_SPECULARENABLE, FALSE},
    {D3DRS_COLORVERTEX, TRUE},
    {D3DRS_NORMALIZENORMALS, TRUE},
    {D3DRS_DITHERENABLE, TRUE},
    {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
    {D3DRS_ALPHABLENDENABLE, TRUE},
    {D3DRS_ALPHATESTENABLE, TRUE},
    {D3DRS_ALPHAREF, 0},
    {D3DRS_ALPHAFUNC, D3DCMP_GREATER},
    {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
    kEnd};
// The white ambient colour has no effect while lighting is off; it counts only if something later
// turns D3DRS_LIGHTING on.
const QZStateListEntry CBaseAppRenderProcess::kBaseLightingStates[] = {
    {D3DRS_LIGHTING, FALSE}, {D3DRS_AMBIENT, 0x00FFFFFF}, kEnd};
const QZStateListEntry CBaseAppRenderProcess::kBaseSamplerStates[] = {
    {D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP}, {D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP}, kEnd};

void CBaseAppRenderProcess::ApplyBaseState() {
    ApplyBaseStateLists();
    ApplyBaseMaterial();
}

void CBaseAppRenderProcess::ApplyBaseStateLists() {
    ApplyRenderStateList(kBaseRenderStates);
    ApplyRenderStateList(kBaseLightingStates);
    // Four equals kRenderStages, the number of texture stages a render object carries, so all of
    // its stages start from this state.
    for (DWORD stage = 0; stage < 4; ++stage) {
        // The stages' base state is texture-stage preset 0.
        ApplyTextureStageStateList(stage, kStageModulate);
    }
    for (DWORD sampler = 0; sampler < 4; ++sampler) {
        ApplySamplerStateList(sampler, kBaseSamplerStates);
    }
}

void CBaseAppRenderProcess::ApplyBaseMaterial() {
    if (g_pD3DDevice != nullptr) {
        // The empty braces zero the specular, emissive and power members, which would otherwise
        // reach the device with indeterminate values.
        D3DMATERIAL9 material{};
        material.Diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
        material.Ambient = {0.5f, 0.5f, 0.5f, 1.0f};
        g_pD3DDevice->SetMaterial(&material);
    }
}

void CBaseAppRenderProcess::RegisterStatePresets() {
    RenderSystem::CRenderStateManager& states = RenderSystem::g_RenderStateManager;
    // Presets are numbered by the order they are added, so the tables must be emptied first;
    // otherwise a second call would add the same lists again under higher numbers.
    states.ClearAll();
    for (const QZStateListEntry* list : kDepthPresets) {
        states.AddDepthPreset(list);
    }
    for (const QZStateListEntry* list : kBlendPresets) {
        states.AddBlendPreset(list);
    }
    for (const QZStateListEntry* list : kTextureStagePresets) {
        states.AddTextureStagePreset(list);
    }
    for (const QZStateListEntry* list : kSamplerPresets) {
        states.AddSamplerPreset(list);
    }
}
