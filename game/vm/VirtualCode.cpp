/*
 * Wraps a file's bytes in a shared code object and finds strings in such bytes. LoadVirtualCode
 * asks the loader that SetVirtualCodeLoader put in place, or the file layer when there is none.
 * The file layer's path copies the bytes, so the code object outlives the file object.
 */
#include "game/vm/VirtualCode.h"

#include "engine/file/QZFile.h"

#include <cstring>

void CVirtualCode::Clear() {
    m_bytes.reset();
    m_size = 0;
    m_name.clear();
}

// data must not point into this object's own bytes, which Clear frees before the copy.
void CVirtualCode::Assign(std::string name, const void* data, uint32_t size) {
    Clear();
    // Added in 32 bits, a size of 0xFFFFFFFE would wrap to 2.
    auto bytes = std::make_unique<unsigned char[]>(uint64_t(size) + kPadding);
    if (size != 0) {
        std::memcpy(bytes.get(), data, size);
    }
    std::memset(bytes.get() + size, 0, kPadding);
    m_bytes = std::move(bytes);
    m_size = size;
    m_name = std::move(name);
}

VirtualCodePtr MakeVirtualCode(std::string name, const void* data, uint32_t size) {
    VirtualCodePtr code(new CVirtualCode());
    code->Assign(std::move(name), data, size);
    return code;
}

namespace {

VirtualCodePtr LoadFromFileLayer(const std::string& name) {
    CQZFile file;
    // The failure line is the file layer's.
    if (file.Load(name.c_str()) == nullptr) {
        return VirtualCodePtr();
    }
    return MakeVirtualCode(name, file.GetData(), file.GetSize());
}

VirtualCodeLoader& Loader() {
    static VirtualCodeLoader loader;
    return loader;
}

} // namespace

VirtualCodePtr LoadVirtualCode(const std::string& name) {
    const VirtualCodeLoader& loader = Loader();
    return loader ? loader(name) : LoadFromFileLayer(name);
}

VirtualCodeLoader SetVirtualCodeLoader(VirtualCodeLoader loader) {
    VirtualCodeLoader previous = std::move(Loader());
    Loader() = std::move(loader);
    return previous;
}

std::string_view CodeStringAt(const unsigned char* bytes, uint32_t size, uint32_t address) {
    uint32_t at = address & ~3u;
    // With size 10, address 9 rounds down to 8, and 8 + 4 is past 10: a string cannot start in a
    // last word that is cut short.
    if (uint64_t(at) + 4 > size) {
        return {};
    }
    const char* start = reinterpret_cast<const char*>(bytes) + at;
    uint32_t left = size - at;
    const void* nul = std::memchr(start, 0, left);
    return std::string_view(start, nul ? static_cast<const char*>(nul) - start : left);
}
