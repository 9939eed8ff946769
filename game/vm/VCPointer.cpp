/*
 * Keeps the reading position in script code and the files nested in it. The outermost object owns
 * the next level through m_pNested, that one the next, and so on; m_pInner points at the
 * innermost, where reads, calls and pending calls take effect. CallCode adds a level and EndNested
 * removes it. To load a record, ReadChain builds a separate chain and AdoptChain then moves it in,
 * so a bad record changes nothing.
 */
#include "game/vm/VCPointer.h"

#include <bit>

// WriteU32, ReadU32 and the call stack copy raw memory, so a big-endian host would store each word
// with its bytes the other way round.
static_assert(std::endian::native == std::endian::little, "records are written as they lie");

namespace {

// Keeps m_pBytes from being null when there is no code. Bind pairs it with size 0, so word reads
// find nothing.
const unsigned char kNoCode[CVirtualCode::kPadding] = {};

CVMFaultLog& SharedFaults() {
    static CVMFaultLog faults("code");
    return faults;
}

void WriteU32(QZLib::binary_ostream<256>& out, uint32_t value) {
    out.Write(&value, sizeof(value));
}

uint32_t ReadU32(QZLib::binary_istream& in) {
    uint32_t value;
    in.Read(&value, sizeof(value));
    return value;
}

} // namespace

CVCPointer::CVCPointer() : m_pBytes(kNoCode), m_pFaults(&SharedFaults()) {}

CVCPointer::~CVCPointer() = default;

// Freeing the first nested level frees all deeper ones, so m_pInner must come back to this object
// or it would dangle.
void CVCPointer::DropNested() {
    m_pNested.reset();
    m_pInner = this;
    m_levels = 1;
}

// Leaves the offset, call stack and pending call alone. ReadChain relies on this: it binds code
// after those have been read.
void CVCPointer::Bind(VirtualCodePtr code) {
    m_code = std::move(code);
    m_pBytes = m_code ? m_code->GetBytes() : kNoCode;
    m_size = m_code ? m_code->GetSize() : 0;
}

void CVCPointer::SetCode(VirtualCodePtr code) {
    m_pInner->Bind(std::move(code));
}

const char* CVCPointer::CodeName() const {
    return m_code ? m_code->GetName().c_str() : "";
}

const unsigned char* CVCPointer::ReadAddress() {
    CVCPointer& level = *m_pInner;
    uint32_t at = level.m_offset & ~3u;
    // Added in 64 bits, since 0xFFFFFFFC + 4 would wrap to 0. With size 10, a read at 4 works and
    // one at 8 fails, leaving the offset where it was.
    if (uint64_t(at) + 4 > level.m_size) {
        return nullptr;
    }
    level.m_offset += 4;
    return level.m_pBytes + at;
}

const unsigned char* CVCPointer::ReadBlock(uint32_t length) {
    CVCPointer& level = *m_pInner;
    uint32_t at = level.m_offset & ~3u;
    if (uint64_t(at) + length > level.m_size) {
        return nullptr;
    }
    // The next offset is rounded up to a multiple of 4: 5 bytes at 8 lead to 16. That may lie past
    // the end, where the next word read gives null.
    uint64_t next = uint64_t(at) + ((uint64_t(length) + 3) & ~uint64_t(3));
    level.m_offset = next <= UINT32_MAX ? uint32_t(next) : (UINT32_MAX & ~3u);
    return level.m_pBytes + at;
}

uint32_t CVCPointer::Skip(uint32_t n) {
    CVCPointer& level = *m_pInner;
    uint64_t next = uint64_t(level.m_offset) + n;
    // A skip to the end or beyond is ignored and the old offset returned. Otherwise the target is
    // rounded down: 8 plus 6 gives 12.
    if (next < level.m_size) {
        level.m_offset = uint32_t(next) & ~3u;
    }
    return level.m_offset;
}

void CVCPointer::Call(uint32_t address) {
    CVCPointer& level = *m_pInner;
    if (level.m_callStack.size() >= kMaxCallDepth) {
        m_pFaults->Report(VmFault::CallDepth,
                          "call past %u return offsets in [%s] at 0x%08X; the code stops",
                          kMaxCallDepth, level.CodeName(), level.m_offset);
        // At the end of the code every further word read fails, which is what stops it.
        level.m_offset = level.m_size;
        return;
    }
    level.m_callStack.push_back(level.m_offset);
    Jump(address);
}

void CVCPointer::Return() {
    CVCPointer& level = *m_pInner;
    if (level.m_callStack.empty()) {
        // The offset stays, so the code runs on after the faulty return. A nested level is not
        // ended here.
        m_pFaults->Report(VmFault::Return, "return without a call in [%s] at 0x%08X",
                          level.CodeName(), level.m_offset);
        return;
    }
    uint32_t address = level.m_callStack.back();
    level.m_callStack.pop_back();
    Jump(address);
}

// Forgets the latest return offset without jumping to it.
void CVCPointer::PopFrame() {
    CVCPointer& level = *m_pInner;
    if (!level.m_callStack.empty()) {
        level.m_callStack.pop_back();
    }
}

const unsigned char* CVCPointer::AddressAt(uint32_t address) const {
    const CVCPointer& level = *m_pInner;
    uint32_t at = address & ~3u;
    if (uint64_t(at) + 4 > level.m_size) {
        return nullptr;
    }
    return level.m_pBytes + at;
}

void CVCPointer::CallCode(VirtualCodePtr code) {
    auto level = std::make_unique<CVCPointer>();
    level->m_pFaults = m_pFaults;
    level->Bind(std::move(code));
    level->Jump(0);
    // The raw pointer is taken before the move, which leaves level empty. The calling level keeps
    // its offset and goes on from there after EndNested.
    CVCPointer* inner = level.get();
    m_pInner->m_pNested = std::move(level);
    m_pInner = inner;
    ++m_levels;
}

void CVCPointer::EndNested() {
    if (m_pInner == this) {
        return;
    }
    CVCPointer* above = this;
    // Levels do not know their parent, so the search starts at the top. With three levels it stops
    // at the second, and the third is freed.
    while (above->m_pNested.get() != m_pInner) {
        above = above->m_pNested.get();
    }
    above->m_pNested.reset();
    m_pInner = above;
    --m_levels;
}

// Adds to the counter, so the caller must start it at 0.
void CVCPointer::CountLevels(uint32_t& counter) const {
    for (const CVCPointer* level = this; level != nullptr; level = level->m_pNested.get()) {
        ++counter;
    }
}

void CVCPointer::SetPendingCall(uint32_t address) {
    m_pInner->m_pendingTarget = address;
    m_pInner->m_pendingFlag = 1;
}

void CVCPointer::ClearPendingCall() {
    m_pInner->m_pendingFlag = 0;
}

// The pending flag stays set, so ReturnPending can still act on it afterwards.
void CVCPointer::CallPending() {
    if (IsPendingCall()) {
        Call(m_pInner->m_pendingTarget);
    }
}

void CVCPointer::ReturnPending() {
    if (IsPendingCall()) {
        Return();
    }
}

void CVCPointer::Write(QZLib::binary_ostream<256>& out) const {
    uint32_t levels = 0;
    CountLevels(levels);
    WriteU32(out, levels);
    WriteState(out);
}

// Writes levels from the outermost inwards. One without code or return offsets takes 18 bytes: 1
// for the empty name, 16 for four words and 1 for the flag.
void CVCPointer::WriteState(QZLib::binary_ostream<256>& out) const {
    for (const CVCPointer* level = this; level != nullptr; level = level->m_pNested.get()) {
        const std::string empty;
        const std::string& name = level->m_code ? level->m_code->GetName() : empty;
        out.Write(name.c_str(), uint32_t(name.size()) + 1);
        WriteU32(out, level->m_offset);
        WriteU32(out, uint32_t(level->m_callStack.size()));
        if (!level->m_callStack.empty()) {
            out.Write(level->m_callStack.data(), uint32_t(level->m_callStack.size() * 4));
        }
        WriteU32(out, level->m_pendingTarget);
        WriteU32(out, 0);
        out.Write(&level->m_pendingFlag, 1);
    }
}

void CVCPointer::ReadState(QZLib::binary_istream& in, int version, uint32_t levelsLeft,
                           std::vector<std::string>& names) {
    QZLib::ReadCString(names.emplace_back(), in);
    m_offset = ReadU32(in);
    uint32_t count = ReadU32(in);
    // Checked before the resize, so a damaged count cannot ask for huge memory. Dividing avoids
    // overflow: 10 bytes left allow 2 entries.
    if (count > kMaxCallDepth || count > in.GetRemaining() / 4) {
        throw QZLib::read_error("code pointer record: call stack of " + std::to_string(count) +
                                " entries");
    }
    m_callStack.resize(count);
    if (count != 0) {
        in.Read(m_callStack.data(), count * 4);
    }
    m_pendingTarget = ReadU32(in);
    m_reserved = ReadU32(in);
    unsigned char flag;
    in.Read(&flag, 1);
    m_pendingFlag = flag != 0 ? 1 : 0;
    // levelsLeft includes this level, so 1 ends the recursion.
    if (levelsLeft > 1) {
        m_pNested = std::make_unique<CVCPointer>();
        m_pNested->m_pFaults = m_pFaults;
        m_pNested->ReadState(in, version, levelsLeft - 1, names);
    }
}

std::unique_ptr<CVCPointer> CVCPointer::ReadChain(QZLib::binary_istream& in, int version) const {
    uint32_t levels = ReadU32(in);
    // Also bounds the recursion depth of ReadState.
    if (levels > kMaxLevels) {
        throw QZLib::read_error("code pointer record: " + std::to_string(levels) + " levels");
    }
    auto chain = std::make_unique<CVCPointer>();
    chain->m_pFaults = m_pFaults;
    // No writer stores 0 levels; such a record still holds its first level.
    std::vector<std::string> names;
    chain->ReadState(in, version, levels == 0 ? 1 : levels, names);
    // Files load only once the whole record has read.
    CVCPointer* level = chain.get();
    // ReadState added one name per level in the same order, so both advance together.
    for (const std::string& name : names) {
        // A level that never had code stored an empty name: there is nothing to load.
        level->Bind(name.empty() ? VirtualCodePtr() : LoadVirtualCode(name));
        level = level->m_pNested.get();
    }
    return chain;
}

void CVCPointer::AdoptChain(std::unique_ptr<CVCPointer> chain) {
    // Fields are moved rather than the object, because this one stays the outermost level. The old
    // nested levels are freed here, so m_pInner is set again below.
    m_pNested = std::move(chain->m_pNested);
    Bind(std::move(chain->m_code));
    m_offset = chain->m_offset;
    m_callStack = std::move(chain->m_callStack);
    m_pendingTarget = chain->m_pendingTarget;
    m_reserved = chain->m_reserved;
    m_pendingFlag = chain->m_pendingFlag;
    m_pInner = this;
    m_levels = 1;
    for (CVCPointer* level = m_pNested.get(); level != nullptr; level = level->m_pNested.get()) {
        level->m_pFaults = m_pFaults;
        m_pInner = level;
        ++m_levels;
    }
}

void CVCPointer::Read(QZLib::binary_istream& in, int version) {
    AdoptChain(ReadChain(in, version));
}

// Each level holds its own log pointer, so all are updated; null brings back the shared log.
void CVCPointer::SetFaultLog(CVMFaultLog* faults) {
    m_pFaults = faults != nullptr ? faults : &SharedFaults();
    for (CVCPointer* level = m_pNested.get(); level != nullptr; level = level->m_pNested.get()) {
        level->m_pFaults = m_pFaults;
    }
}
