#include "presentation/ui/ResourceInfo.h"

ResourceInfo::~ResourceInfo() {
    g_TextureManager.Remove(&texture);
}

const ResourceInfo* FindResource(const ResourceList& resources, std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= resources.size()) {
        return nullptr;
    }
    return resources[static_cast<std::size_t>(index)].get();
}

const CPartsInfo3* FindPart(const ResourceInfo& resource, std::int32_t pattern) {
    if (pattern < 0) {
        return nullptr;
    }
    return resource.parts.Get(static_cast<std::size_t>(pattern));
}
