#pragma once
// What sets a render object's shaders and their constants before it draws.

namespace RenderSystem {

class IShader {
public:
    virtual ~IShader() = default;
    // 0 when a shader the object names is missing: the object is then not drawn, since the
    // shaders left bound would read its registers as something else.
    virtual int Apply() = 0;
};

} // namespace RenderSystem
