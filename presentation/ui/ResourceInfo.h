#pragma once
// One image of a UI window: its texture and the parts table that cuts it into patterns. A
// control's resource index is a position in its window's list of these.

#include "engine/graphics/QZDefoTexture.h"
#include "engine/render/PartsRenderInfo3.h"

#include <memory>
#include <vector>

class ResourceInfo {
public:
    ResourceInfo() = default;
    ResourceInfo(const ResourceInfo&) = delete;
    ResourceInfo& operator=(const ResourceInfo&) = delete;
    // The texture leaves its handle manager.
    virtual ~ResourceInfo();

    Handle<_tagQZTexture> texture;
    CPartsRenderInfo3 parts;
};

using ResourceList = std::vector<std::unique_ptr<ResourceInfo>>;

// The resource and its part for a script's indices; null for either index outside its list.
inline const ResourceInfo* FindResource(const ResourceList& resources, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= resources.size()) {
        return nullptr;
    }
    return resources[static_cast<std::size_t>(index)].get();
}
inline const CPartsInfo3* FindPart(const ResourceInfo& resource, std::int32_t pattern) {
    return pattern >= 0 ? resource.parts.Get(static_cast<std::size_t>(pattern)) : nullptr;
}
