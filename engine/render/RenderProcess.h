#pragma once
// The drawing policy of a scene: it sets up the rendering manager's tables when it starts,
// updates at every frame start and draws when the frame is drawn.

namespace RenderSystem {

class IRenderProcess {
public:
    virtual ~IRenderProcess() = default;
    virtual void Initialize() = 0;
    // At the frame start, after the tables were emptied.
    virtual void Update() = 0;
    // Between the device's frame begin and end.
    virtual void Render() = 0;
};

} // namespace RenderSystem
