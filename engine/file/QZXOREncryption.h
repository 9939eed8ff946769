#pragma once
// The archive cipher: every byte XOR the key, the key position starting at 0 on every call.

#include <cstdint>

class IQZEncryption {
public:
    virtual ~IQZEncryption() = default;
    virtual bool Encrypt(unsigned char* buffer, std::uint32_t length) = 0;
    virtual bool Decrypt(unsigned char* buffer, std::uint32_t length) = 0;
};

class CQZXOREncryption : public IQZEncryption {
public:
    // False, changing nothing, while there is no key.
    bool Encrypt(unsigned char* buffer, std::uint32_t length) override;
    // The same operation.
    bool Decrypt(unsigned char* buffer, std::uint32_t length) override {
        return Encrypt(buffer, length);
    }
    // The key is not copied: it must outlive its use.
    void SetKey(const char* key, std::uint32_t length) {
        m_pKey = key;
        m_keyLength = key != nullptr ? length : 0;
    }

private:
    const char* m_pKey = nullptr;
    std::uint32_t m_keyLength = 0;
};
