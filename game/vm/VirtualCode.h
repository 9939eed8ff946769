#pragma once
// One loaded scenario code file: its bytes and the name it was loaded under. Levels of the
// code pointer and loaders share it by reference count.

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class CVirtualCode {
public:
    // Bytes kept after the data, all zero, so a read that strays up to a word past the end
    // still lands in the buffer.
    static constexpr uint32_t kPadding = 4;

    CVirtualCode() = default;
    CVirtualCode(const CVirtualCode&) = delete;
    CVirtualCode& operator=(const CVirtualCode&) = delete;
    virtual ~CVirtualCode() = default;

    virtual void Clear();
    // Copies the bytes; the name is kept byte for byte, as save records and read flags key on it.
    void Assign(std::string name, const void* data, uint32_t size);

    // Never null: a cleared code object reads as a file of size 0.
    const unsigned char* GetBytes() const { return m_bytes ? m_bytes.get() : kEmpty; }
    uint32_t GetSize() const { return m_size; }
    const std::string& GetName() const { return m_name; }

private:
    static constexpr unsigned char kEmpty[kPadding] = {};

    std::unique_ptr<unsigned char[]> m_bytes;
    uint32_t m_size = 0;
    std::string m_name;
};

using VirtualCodePtr = boost::shared_ptr<CVirtualCode>;

// A new code object holding a copy of the bytes.
VirtualCodePtr MakeVirtualCode(std::string name, const void* data, uint32_t size);

// Loads the whole file through the file layer (archives and disk); an empty pointer when it
// cannot be read, the failure having been logged there.
VirtualCodePtr LoadVirtualCode(const std::string& name);

// Where LoadVirtualCode gets its code from: tests and the fuzz target hand in their own. An
// empty loader restores the file layer. Returns the previous loader.
using VirtualCodeLoader = std::function<VirtualCodePtr(const std::string& name)>;
VirtualCodeLoader SetVirtualCodeLoader(VirtualCodeLoader loader);

// The string at a code object's address, as the machines read string operands: the address
// is rounded down to a word, the string runs to its first NUL or to the end of the file, and
// an address whose word lies outside the file gives the empty string.
std::string_view CodeStringAt(const unsigned char* bytes, uint32_t size, uint32_t address);
