#include "engine/file/SaveDataKey.h"

namespace {

std::uint32_t Combine(std::uint32_t seed, std::uint32_t value) {
    return seed ^ (value + 0x9e3779b9u + (seed << 6) + (seed >> 2));
}

} // namespace

std::uint32_t CSaveDataKey::Hash() const {
    std::uint32_t nameHash = 0;
    for (char c : name) {
        // Each byte as a signed char, widened: bytes from 0x80 up count as negative.
        nameHash = Combine(nameHash, static_cast<std::uint32_t>(
                                         static_cast<std::int32_t>(static_cast<signed char>(c))));
    }
    return Combine(Combine(0, nameHash), static_cast<std::uint32_t>(id));
}
