#pragma once
// The code pointer: the virtual CPU's position in its code, with a stack of return offsets, a
// chain of levels for code files that call other code files, one armed pending call, and the
// state record that save games keep of it.
//
// Each level is a CVCPointer; the machine owns the outermost one and talks only to it. Every
// operation acts on the innermost level unless its comment says otherwise; the outermost
// level keeps a pointer to it, so no read walks the chain.
//
// Code comes from files and save records, so nothing here trusts an offset: every bounds test
// is made in 64 bits on the address rounded down to a word, and a read that fails leaves the
// offset where it was.

#include "engine/file/BinaryStream.h"
#include "game/vm/VMFaultLog.h"
#include "game/vm/VirtualCode.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CVCPointer {
public:
    // Instruction 11 refuses to go deeper; records with more levels do not read.
    static constexpr uint32_t kMaxLevels = 64;
    // A call that would push past this many return offsets is not made.
    static constexpr uint32_t kMaxCallDepth = 65536;

    CVCPointer();
    CVCPointer(const CVCPointer&) = delete;
    CVCPointer& operator=(const CVCPointer&) = delete;
    virtual ~CVCPointer();

    // This level only: deletes the inner chain.
    virtual void DropNested();
    // The offset, call stack and pending call stay as they are. Empty code reads as a file of
    // size 0.
    virtual void SetCode(VirtualCodePtr code);

    uint32_t GetOffset() const { return m_pInner->m_offset; }

    // The word at the offset; past the end 0, and the offset stays.
    int32_t ReadInt() {
        CVCPointer& level = *m_pInner;
        uint32_t at = level.m_offset & ~3u;
        if (uint64_t(at) + 4 > level.m_size) {
            return 0;
        }
        int32_t value;
        std::memcpy(&value, level.m_pBytes + at, sizeof(value));
        level.m_offset += 4;
        return value;
    }
    float ReadFloat() {
        int32_t word = ReadInt();
        float value;
        std::memcpy(&value, &word, sizeof(value));
        return value;
    }
    // The bytes of the word at the offset, advancing by 4; null past the end.
    const unsigned char* ReadAddress();
    const unsigned char* ReadString() { return ReadAddress(); }
    // Table reads with the offset as the base; the offset does not move.
    int32_t ReadIndexedInt(uint32_t i, uint32_t n) const { return IntAt(m_pInner->m_offset, i, n); }
    float ReadIndexedFloat(uint32_t i, uint32_t n) const {
        return FloatAt(m_pInner->m_offset, i, n);
    }
    // Entry i of the n-word table at base (entry 0 when i >= n, unsigned); 0 past the end.
    int32_t IntAt(uint32_t base, uint32_t i, uint32_t n) const {
        const CVCPointer& level = *m_pInner;
        uint64_t at = uint64_t(base & ~3u) + 4 * uint64_t(i < n ? i : 0);
        if (at + 4 > level.m_size) {
            return 0;
        }
        int32_t value;
        std::memcpy(&value, level.m_pBytes + at, sizeof(value));
        return value;
    }
    float FloatAt(uint32_t base, uint32_t i, uint32_t n) const {
        int32_t word = IntAt(base, i, n);
        float value;
        std::memcpy(&value, &word, sizeof(value));
        return value;
    }
    // The length bytes at the offset, advancing by the length rounded up to a word; null, the
    // offset unchanged, when they do not lie inside the file.
    const unsigned char* ReadBlock(uint32_t length);

    // Below the size the address is rounded down to a word; else it is kept, so every later
    // read is past the end.
    void Jump(uint32_t address) {
        CVCPointer& level = *m_pInner;
        level.m_offset = address < level.m_size ? (address & ~3u) : address;
    }
    // Moves on by n when that stays inside the file; returns the offset.
    uint32_t Skip(uint32_t n);
    // Pushes the offset, then jumps. At the deepest call stack the call is not made: the
    // offset moves to the end, so the machine stops.
    void Call(uint32_t address);
    // Pops and jumps; on an empty call stack nothing happens.
    void Return();
    // Drops the top return offset without jumping.
    void PopFrame();
    // The bytes of the word at address rounded down, or null when that word is not inside.
    const unsigned char* AddressAt(uint32_t address) const;
    // The string operand at address: see CodeStringAt.
    std::string_view StringAt(uint32_t address) const {
        const CVCPointer& level = *m_pInner;
        return CodeStringAt(level.m_pBytes, level.m_size, address);
    }

    // Appends a new innermost level on code and jumps it to 0.
    void CallCode(VirtualCodePtr code);
    // Deletes the innermost level when there is more than one.
    void EndNested();
    // This level only.
    bool HasNested() const { return m_pNested != nullptr; }
    // Adds 1 for this level and each level inside it.
    void CountLevels(uint32_t& counter) const;
    // Levels of the chain this outermost level heads.
    uint32_t GetLevelCount() const { return m_levels; }

    void SetPendingCall(uint32_t address);
    void ClearPendingCall();
    bool IsPendingCall() const { return m_pInner->m_pendingFlag != 0; }
    // Call or Return when a pending call is armed; the flag stays set.
    void CallPending();
    void ReturnPending();

    // The state record of the whole chain.
    void Write(QZLib::binary_ostream<256>& out) const;
    // Reads a record and loads each level's code again by name. Throws QZLib::read_error on a
    // malformed or short record and then leaves the pointer as it was.
    void Read(QZLib::binary_istream& in, int version);
    // Read in two steps, for owners whose records continue after this one: parse a chain
    // aside, then take it over once the whole record has been read.
    std::unique_ptr<CVCPointer> ReadChain(QZLib::binary_istream& in, int version) const;
    void AdoptChain(std::unique_ptr<CVCPointer> chain);

    // The innermost level's code object (empty when it has none).
    const VirtualCodePtr& GetCode() const { return m_pInner->m_code; }
    const std::vector<uint32_t>& GetCallStack() const { return m_pInner->m_callStack; }
    uint32_t GetPendingTarget() const { return m_pInner->m_pendingTarget; }
    // The level inside this one, or null.
    const CVCPointer* GetNested() const { return m_pNested.get(); }

    // Where faults are logged: the owning machine's log. Null selects a shared one.
    void SetFaultLog(CVMFaultLog* faults);

private:
    // This level's part of the record, then the inner levels'.
    void WriteState(QZLib::binary_ostream<256>& out) const;
    // Into a fresh level: this level's part, then levelsLeft - 1 inner levels created here.
    // The code names are collected, outermost first, for loading once the record is whole.
    void ReadState(QZLib::binary_istream& in, int version, uint32_t levelsLeft,
                   std::vector<std::string>& names);
    void Bind(VirtualCodePtr code);
    const char* CodeName() const;

    std::unique_ptr<CVCPointer> m_pNested;
    VirtualCodePtr m_code;
    uint32_t m_offset = 0;
    std::vector<uint32_t> m_callStack;
    uint32_t m_pendingTarget = 0;
    uint32_t m_reserved = 0;
    unsigned char m_pendingFlag = 0;

    // The code's bytes and size, kept beside it for the reads.
    const unsigned char* m_pBytes;
    uint32_t m_size = 0;
    CVMFaultLog* m_pFaults;
    // Meaningful on the outermost level: the innermost level and the number of levels.
    CVCPointer* m_pInner = this;
    uint32_t m_levels = 1;
};
