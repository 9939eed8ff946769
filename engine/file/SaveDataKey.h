#pragma once
// The key of a saved record: a name (code page 932 bytes, never empty in a file) and a number.
// The save registry, the config registry and the save-data container all index by it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

class CSaveDataKey {
public:
    CSaveDataKey() = default;
    CSaveDataKey(std::string keyName, std::int32_t keyId) : name(std::move(keyName)), id(keyId) {}
    CSaveDataKey(const CSaveDataKey&) = default;
    CSaveDataKey(CSaveDataKey&&) = default;
    CSaveDataKey& operator=(const CSaveDataKey&) = default;
    CSaveDataKey& operator=(CSaveDataKey&&) = default;
    virtual ~CSaveDataKey() = default;

    // Names byte for byte, and ids.
    bool operator==(const CSaveDataKey& other) const {
        return id == other.id && name == other.name;
    }

    // The same 32-bit value on every machine, so the registries walk their keys in one order
    // everywhere: hash_combine of the name's hash and the id, in 32-bit arithmetic.
    std::uint32_t Hash() const;

    std::string name;
    std::int32_t id = 0;
};

// For boost's hash, found by argument-dependent lookup.
inline std::size_t hash_value(const CSaveDataKey& key) {
    return key.Hash();
}

struct CSaveDataKeyHash {
    std::size_t operator()(const CSaveDataKey& key) const { return key.Hash(); }
};
