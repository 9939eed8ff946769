/*
 * Keeps boolean flags packed eight to a byte and saves them with their count. Alloc fixes the
 * size, and until it has run Set is ignored and Get gives false. Load fits a stored record into
 * the present size, whichever of the two is larger.
 */
#include "game/state/GameFlagsManager.h"

#include "game/state/StateLog.h"

#include <algorithm>
#include <string>

namespace {

std::uint32_t BytesFor(std::uint32_t flags) {
    // Rounds up: 9 flags take 2 bytes. The sum is made in 64 bits because a damaged count near the
    // top of 32 bits would wrap to a tiny size and pass Load's check.
    return static_cast<std::uint32_t>((static_cast<std::uint64_t>(flags) + 7) / 8);
}

} // namespace

CGameFlagsManager::CGameFlagsManager() {
    Register("GameFlags", 0);
}

void CGameFlagsManager::Save(SaveDataLoader3::save_ostream& out) {
    QZLib::WriteLE(out, m_flagCount);
    out.Write(m_bytes.data(), GetByteCount());
}

void CGameFlagsManager::Load(SaveDataLoader3::save_istream& in, std::int32_t) {
    const auto stored = QZLib::ReadLE<std::uint32_t>(in);
    const std::uint32_t storedBytes = BytesFor(stored);
    if (storedBytes > in.GetRemaining()) {
        throw SaveDataLoader3::read_error("GameFlags: " + std::to_string(stored) + " flags need " +
                                          std::to_string(storedBytes) + " bytes, " +
                                          std::to_string(in.GetRemaining()) + " left");
    }
    const std::uint32_t kept = std::min(stored, m_flagCount);
    // Steps over all stored bytes, also those of flags not kept. With 20 stored and 10 allocated,
    // 3 bytes are passed, 2 are copied, and the mask 3 keeps flags 8 and 9 of the second.
    const std::uint8_t* bytes = in.Skip(storedBytes);
    std::fill(m_bytes.begin(), m_bytes.end(), 0);
    std::copy(bytes, bytes + BytesFor(kept), m_bytes.begin());
    if (kept % 8 != 0) {
        // The last byte taken holds flags past what is kept.
        m_bytes[kept / 8] &= static_cast<std::uint8_t>((1u << (kept % 8)) - 1);
    }
}

void CGameFlagsManager::Alloc(std::uint32_t n) {
    if (n > kMaxFlags) {
        WriteStateLog("AllocGameFlags: %u flags refused (at most %u)\n", n, kMaxFlags);
        return;
    }
    m_bytes.assign(BytesFor(n), 0);
    m_flagCount = n;
}

void CGameFlagsManager::Set(std::uint32_t index, bool on) {
    if (index >= m_flagCount) {
        return;
    }
    // Flag 10 is bit 2 of byte 1, mask 4.
    const auto bit = static_cast<std::uint8_t>(1u << (index % 8));
    if (on) {
        m_bytes[index / 8] |= bit;
    } else {
        m_bytes[index / 8] &= static_cast<std::uint8_t>(~bit);
    }
}

bool CGameFlagsManager::Get(std::uint32_t index) const {
    return index < m_flagCount && (m_bytes[index / 8] >> (index % 8) & 1u) != 0;
}

void CGameFlagsManager::ClearAll() {
    std::fill(m_bytes.begin(), m_bytes.end(), 0);
}
