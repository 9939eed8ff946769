#pragma once
// The save-data container: named payloads in one file, the format of the save slots, the quick
// save and "cfg.cfg". Each owner writes its payload into its node's writer and reads it back
// through a reader over the loaded bytes. On disk every byte, header included, is XOR the
// scramble mask (the neg filters).
//
// File: "_SAVE_DATA_FILE_", u32 version, then per record u32 name length (> 0), i32 id, the
// name, u32 payload size, the payload; then u32 0, u32 0. Little-endian, no padding.

#include "engine/file/BinaryStream.h"
#include "engine/file/SaveDataKey.h"
#include "generated/BuildKeys.h"

#include <boost/unordered_map.hpp>

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace SaveDataLoader3 {

// The container read error: a malformed file, a payload read past its end, a missing key.
// The one exception type every reader of saved data catches.
using read_error = QZLib::read_error;

class Version {
public:
    virtual ~Version() = default;
    virtual void Set(std::int32_t version) { m_version = version; }
    virtual std::int32_t Get() const { return m_version; }

private:
    std::int32_t m_version = 0;
};

// What owners read their payloads through: the bytes and the container version.
class save_istream : public QZLib::binary_istream, public Version {};
// What owners write their payloads into.
class save_ostream : public QZLib::binary_ostream<256>, public Version {};

class DataNode {
public:
    DataNode() = default;
    DataNode(const DataNode&) = delete;
    DataNode& operator=(const DataNode&) = delete;
    virtual ~DataNode() = default;

    // Releases the payload read from a file.
    virtual void Free();
    // The u32 payload size and the payload, each checked against the bytes left in in.
    virtual void Read(QZLib::binary_istream& in, std::int32_t version);
    // Points out at the read payload, in place: valid while the node lives.
    virtual void GetReader(save_istream& out) const;
    // The u32 size of what the owner wrote, then the bytes.
    virtual void Write(std::ostream& out) const;
    virtual save_ostream& GetWriter() { return m_writer; }

    std::uint32_t GetPayloadSize() const { return m_payloadSize; }
    std::uint32_t GetWrittenSize() const { return m_writer.GetSize(); }

private:
    std::unique_ptr<unsigned char[]> m_payload;
    std::uint32_t m_payloadSize = 0;
    save_ostream m_writer;
    std::int32_t m_version = 0;
};

class SaveData {
public:
    // A file larger than this is refused before it is parsed.
    static constexpr std::size_t kMaxFileSize = 64u << 20;
    static constexpr char kMagic[] = "_SAVE_DATA_FILE_";
    static constexpr std::size_t kMagicSize = 16;

    SaveData();
    SaveData(const SaveData&) = delete;
    SaveData& operator=(const SaveData&) = delete;
    virtual ~SaveData() = default;

    virtual void Clear();
    // Drains in (at most kMaxFileSize bytes), then parses it. Raises read_error with the
    // reason on any fault, leaving the container empty. Bytes after the end mark are ignored.
    virtual void Read(std::istream& in);
    // The file format, records in the order their nodes were created.
    virtual void Write(std::ostream& out) const;
    // Read over bytes already in memory.
    void ReadBytes(const unsigned char* data, std::size_t size);
    // The bytes Write gives.
    std::uint64_t GetFileSize() const;

    // A new, empty node; null, with nothing changed, for a key present already or an empty
    // name (which the file could not tell from its end mark).
    DataNode* CreateNode(const CSaveDataKey& key);
    // Raises read_error when the key has no node.
    void GetReader(const CSaveDataKey& key, save_istream& out) const;
    DataNode* FindNode(const CSaveDataKey& key) const;
    // Every key, in the order its node was created (for a read container, file order).
    const std::vector<CSaveDataKey>& GetKeys() const { return m_order; }

    void SetVersion(std::int32_t version) { m_version = version; }
    std::int32_t GetVersion() const { return m_version; }

private:
    boost::unordered_map<CSaveDataKey, std::unique_ptr<DataNode>, CSaveDataKeyHash> m_nodes;
    std::vector<CSaveDataKey> m_order;
    std::int32_t m_version = 0;
};

} // namespace SaveDataLoader3

// The container, scrambled, as the whole new contents of name (a content-style name under the
// application folder: code page 932, '\' separators) through the replacing write. False, with
// one log line and the old file untouched, on any failure, and for a container larger than a
// read accepts.
bool WriteSaveDataFile(const char* name, const SaveDataLoader3::SaveData& data,
                       unsigned char mask = kScrambleMask);
// Reads name into data (at most SaveData::kMaxFileSize bytes). Raises read_error naming the
// file and the reason, a file that cannot be opened included.
void ReadSaveDataFile(const char* name, SaveDataLoader3::SaveData& data,
                      unsigned char mask = kScrambleMask);
// The same on host paths, for the tools.
bool WriteSaveDataHostFile(const std::string& path, const SaveDataLoader3::SaveData& data,
                           unsigned char mask = kScrambleMask);
void ReadSaveDataHostFile(const std::string& path, SaveDataLoader3::SaveData& data,
                          unsigned char mask = kScrambleMask);
// The container's file bytes, scrambled.
std::vector<char> ScrambleSaveData(const SaveDataLoader3::SaveData& data,
                                   unsigned char mask = kScrambleMask);
