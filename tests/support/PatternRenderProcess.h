#pragma once
// A render process for tests of the frame's targets: it draws a fixed picture of the 800x600
// virtual screen into whatever target is bound, and leaves the device as a game's process
// would, every stage modulating and a texture on stage 1, for whatever comes after it.
//
//   grey 0x404040 over the whole screen;
//   red over (100..199, 100..199);
//   white at alpha 0.5 over (500..599, 100..199), blended SRCALPHA / INVSRCALPHA;
//   a depth-tested white 8x8 block at (792..799, 592..599), nearer than the grey.

#include "engine/core/QZHandleManager.h"
#include "engine/render/RenderProcess.h"

#include <cstdint>
#include <functional>

struct _tagQZTexture;

namespace qztest {

// Where the picture's parts are, in virtual-screen pixels, and their colours.
constexpr std::uint32_t kPatternGrey = 0x404040;
constexpr std::uint32_t kPatternRed = 0xFF0000;
constexpr std::uint32_t kPatternWhite = 0xFFFFFF;
// White at half alpha over the grey.
constexpr std::uint32_t kPatternBlend = 0xA0A0A0;

class PatternRenderProcess : public RenderSystem::IRenderProcess {
public:
    PatternRenderProcess() = default;
    // Its stage-1 texture goes.
    ~PatternRenderProcess() override;

    // The stage-1 texture: black, so a stage that modulated with it would darken the picture.
    void Initialize() override;
    void Update() override {}
    void Render() override;

    // Frames drawn; `afterRender` runs at the end of each.
    int drawn = 0;
    std::function<void()> afterRender;

private:
    Handle<_tagQZTexture> m_leftOnStage1;
};

} // namespace qztest
