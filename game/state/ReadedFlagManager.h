#pragma once
// Which messages of which scenario file the player has seen, across plays: one growable bit
// set per code file (bit n for message n) and one flag byte per file. Part of the config
// data, stored in "cfg.cfg" as ("Readed", 0), never in save games.
//
// Record, repeated until the payload ends, no count: the file name with its 0 byte, the bit
// vector (u32 count, then its u32 words), the flag byte. Files in ascending byte order.

#include "game/state/SavedObject.h"

#include <boost/dynamic_bitset.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CReadedFlagsNode {
public:
    CReadedFlagsNode() = default;
    CReadedFlagsNode(const CReadedFlagsNode&) = delete;
    CReadedFlagsNode& operator=(const CReadedFlagsNode&) = delete;
    virtual ~CReadedFlagsNode() = default;

    // Past the end the vector grows by whole steps of 64 bits from its length, to hold n.
    virtual void SetBit(std::uint32_t n);
    virtual bool TestBit(std::uint32_t n) const;
    virtual void Save(SaveDataLoader3::save_ostream& out) const;
    // The length becomes the stored count. Throws read_error, changing nothing, when the
    // words and the flag are not all there.
    virtual void Load(SaveDataLoader3::save_istream& in, std::int32_t version);

    std::size_t GetLength() const { return m_bits.size(); }
    const boost::dynamic_bitset<>& GetBits() const { return m_bits; }
    std::uint8_t GetFileFlag() const { return m_fileFlag; }
    void SetFileFlag(std::uint8_t flag) { m_fileFlag = flag; }

private:
    boost::dynamic_bitset<> m_bits;
    std::uint8_t m_fileFlag = 0;
};

class CReadedFlagManager : public ISavedObject<_tagConfigData> {
public:
    // Message numbers from here up are refused: one operand could otherwise grow a file's
    // bits to 512 MiB, which every settings save would then write.
    static constexpr std::uint32_t kMaxMessage = 1u << 24;

    // Registers as ("Readed", 0).
    CReadedFlagManager();

    void Save(SaveDataLoader3::save_ostream& out) override;
    // All or nothing: a malformed record throws read_error and leaves the nodes as they were.
    // A name met twice keeps its last node.
    void Load(SaveDataLoader3::save_istream& in, std::int32_t version) override;

    virtual void Clear();
    // Makes the file's node when it has none. A message number of kMaxMessage or more is
    // logged and ignored.
    virtual void SetRead(const std::string& file, std::uint32_t message);
    virtual bool IsRead(const std::string& file, std::uint32_t message) const;
    // Only a file with a node gets its flag; no node is made.
    void SetFileFlag(const std::string& file);
    std::uint8_t GetFileFlag(const std::string& file) const;

    const CReadedFlagsNode* FindNode(const std::string& file) const;
    // By the code file's name exactly as the machine holds it, in ascending byte order.
    using Nodes = std::map<std::string, std::unique_ptr<CReadedFlagsNode>>;
    const Nodes& GetNodes() const { return m_nodes; }

private:
    Nodes m_nodes;
};
