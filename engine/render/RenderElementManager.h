#pragma once
// The texture-binding cache of the render system: the texture handle last bound to each stage,
// so objects that share a texture bind it once. It is the only way the render system binds
// textures.

#include "engine/core/QZHandleManager.h"
#include "engine/core/QZSingleton.h"

#include <cstdint>
#include <iterator>
#include <unordered_map>

struct _tagQZTexture;

namespace RenderSystem {

class CRenderElementManager : public QZLib::singleton<CRenderElementManager> {
public:
    using TextureHandle = Handle<_tagQZTexture>;

    CRenderElementManager();
    ~CRenderElementManager() override = default;

    // Binds the handle's texture (none for a handle that names none) unless the stage holds
    // this handle already.
    void SetTexture(std::uint32_t stage, TextureHandle handle);
    // Unbinds the stage when it holds a handle.
    void ClearTexture(std::uint32_t stage);
    // Every stage counts as holding nothing: the device unbinds them all on a reset.
    void Forget();
    // Unbinds the stages beyond the device's sixteen that hold a handle; the cache still
    // counts them as bound until Forget.
    void UnbindCachedStages();

    TextureHandle GetBound(std::uint32_t stage) const;

private:
    // The device's stages in place, any other number in the map; both start at 0.
    static constexpr std::uint32_t kDirectStages = 16;
    std::uint32_t& Slot(std::uint32_t stage);

    std::uint32_t m_direct[kDirectStages] = {};
    std::unordered_map<std::uint32_t, std::uint32_t> m_bound;
};

// On the device-reset list: empties the cache of the live rendering manager.
void OnResetDeviceTextureCache();
// On the device-lost list: every stage is unbound. The device holds what is bound, so a
// default-pool texture left on a stage would outlive its release and make the reset fail.
void OnLostDeviceTextureBindings();

} // namespace RenderSystem
