/*
 * Records which messages have been read, as one bit set and one flag byte for each scenario file.
 * SetRead creates a file's node on demand, while the queries go through FindNode and create
 * nothing. Loading builds a complete new map and swaps it in, so it replaces the nodes in memory
 * and does not merge with them.
 */
#include "game/state/ReadedFlagManager.h"

#include "engine/file/BitVector.h"
#include "game/state/StateLog.h"

#include <string>

void CReadedFlagsNode::SetBit(std::uint32_t n) {
    const std::size_t length = m_bits.size();
    if (n >= length) {
        // Grows just far enough, in steps of 64: from length 64, bit 64 gives 128 and bit 200
        // gives 256. New bits start clear.
        m_bits.resize(length + (n - length) / 64 * 64 + 64);
    }
    m_bits.set(n);
}

bool CReadedFlagsNode::TestBit(std::uint32_t n) const {
    // The length is tested first because test() needs a position inside the set; a message past
    // the end counts as unread.
    return n < m_bits.size() && m_bits.test(n);
}

void CReadedFlagsNode::Save(SaveDataLoader3::save_ostream& out) const {
    WriteBitVector(out, m_bits);
    QZLib::WriteLE(out, m_fileFlag);
}

void CReadedFlagsNode::Load(SaveDataLoader3::save_istream& in, std::int32_t) {
    // The bit vector's words are checked against the bytes left before it grows.
    boost::dynamic_bitset<> bits;
    ReadBitVector(bits, in);
    const auto flag = QZLib::ReadLE<std::uint8_t>(in);
    // Both reads are done by now, so the bits and the flag change together or not at all.
    m_bits.swap(bits);
    m_fileFlag = flag;
}

CReadedFlagManager::CReadedFlagManager() {
    Register("Readed", 0);
}

void CReadedFlagManager::Save(SaveDataLoader3::save_ostream& out) {
    for (const auto& [file, node] : m_nodes) {
        QZLib::WriteCString(out, file);
        node->Save(out);
    }
}

void CReadedFlagManager::Load(SaveDataLoader3::save_istream& in, std::int32_t version) {
    Nodes nodes;
    // The record has no count, so the end of the payload ends the loop, and a node cut short
    // throws from the reads inside.
    while (in.GetRemaining() != 0) {
        std::string file;
        QZLib::ReadCString(file, in);
        auto node = std::make_unique<CReadedFlagsNode>();
        node->Load(in, version);
        // A name met twice keeps the last node; the earlier one goes.
        nodes[file] = std::move(node);
    }
    m_nodes.swap(nodes);
}

void CReadedFlagManager::Clear() {
    m_nodes.clear();
}

void CReadedFlagManager::SetRead(const std::string& file, std::uint32_t message) {
    // Tested before the map is touched, so a refused message leaves no empty node behind.
    if (message >= kMaxMessage) {
        WriteStateLog("CReadedFlagManager::SetRead: message %u of [%s] refused (at most %u)\n",
                      message, file.c_str(), kMaxMessage - 1);
        return;
    }
    // operator[] inserts a null pointer for a new file. It is filled at once, since Save and
    // SetFileFlag use the nodes without a null test.
    std::unique_ptr<CReadedFlagsNode>& node = m_nodes[file];
    if (node == nullptr) {
        node = std::make_unique<CReadedFlagsNode>();
    }
    node->SetBit(message);
}

bool CReadedFlagManager::IsRead(const std::string& file, std::uint32_t message) const {
    const CReadedFlagsNode* node = FindNode(file);
    return node != nullptr && node->TestBit(message);
}

void CReadedFlagManager::SetFileFlag(const std::string& file) {
    auto it = m_nodes.find(file);
    if (it != m_nodes.end()) {
        it->second->SetFileFlag(1);
    }
}

std::uint8_t CReadedFlagManager::GetFileFlag(const std::string& file) const {
    const CReadedFlagsNode* node = FindNode(file);
    return node != nullptr ? node->GetFileFlag() : 0;
}

const CReadedFlagsNode* CReadedFlagManager::FindNode(const std::string& file) const {
    auto it = m_nodes.find(file);
    return it != m_nodes.end() ? it->second.get() : nullptr;
}
