/*
 * Gives an image's texture handle back to g_TextureManager on destruction.
 */
#include "presentation/ui/ResourceInfo.h"

ResourceInfo::~ResourceInfo() {
    g_TextureManager.Remove(&texture);
}
